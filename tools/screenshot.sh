#!/usr/bin/env bash
# Takes a picture of the main window after a Ping of localhost, on a virtual
# display of its own, into docs/screenshots/main.png.
#   bash tools/screenshot.sh            (builds in build/release if needed)
#   BUILD_DIR=build-mine bash tools/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/release}
out=docs/screenshots/main.png

bash tools/deps.sh
if [ ! -x "$build_dir/app/tessaly" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target tessaly
bin=$build_dir/app/tessaly
if [ "$(id -u)" -ne 0 ] && ! getcap "$bin" | grep -q cap_net_raw; then
  echo "Granting cap_net_raw to $bin (sudo)"
  sudo setcap cap_net_raw+ep "$bin"
fi

# A display number that nobody uses.
display=
for n in $(seq 99 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1280x800x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$bin" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tessaly' | head -n1)
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
# Type a host into the host box, which has the focus, and press Enter: Ping.
xdotool type --window "$window" --delay 30 localhost
xdotool key --window "$window" Return
# Four replies from loopback come at once; give the run and the repaint time.
sleep 3

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"
