#!/usr/bin/env bash
# Takes pictures of the program on a virtual display of its own: the main
# window after a Ping of localhost, the options dialog and the About box,
# into docs/screenshots/.
#   bash tools/screenshot.sh            (builds the release preset if needed)
#   BUILD_DIR=build-mine bash tools/screenshot.sh
#   JOBS=N bash tools/screenshot.sh     (at most N parallel jobs in the build)
#   bash tools/screenshot.sh --windows  (the Windows program under Wine, in
#                                        build/windows, into
#                                        docs/screenshots/windows/)
set -euo pipefail
cd "$(dirname "$0")/.."

# The Windows program's pictures, taken by the part below run as the driver
# of tools/wine-window-run.sh (which gives it the display and the prefix).
if [ "${1:-}" = --windows-driver ]; then
  shots=$2
  mkdir -p "$shots"
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tessaly ' | head -n1)
  [ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  # The host box has the keyboard: type a host and press Enter, a Ping.
  xdotool type --delay 30 localhost
  xdotool key Return
  sleep 3
  import -window "$window" "$shots/main.png"
  echo "wrote $shots/main.png"
  grab() {
    local caption=$1 file=$2 dialog
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n1)
    [ -n "$dialog" ] || { echo "the dialog '$caption' did not open" >&2; exit 1; }
    sleep 1
    import -window "$dialog" "$shots/$file"
    echo "wrote $shots/$file"
    xdotool key Escape
    sleep 0.5
    xdotool windowfocus --sync "$window" 2>/dev/null || true
  }
  # Settings ("设置") is the third tab stop after the host box.
  xdotool key Tab Tab Tab space
  grab "对话" options.png
  # The system menu on Alt+Space; its last entry is About (Wine puts an
  # entry of its own, also on A, before it).
  xdotool key alt+space
  sleep 0.5
  xdotool key Up Return
  grab "关于 Tessaly" about.png
  exit 0
fi

if [ "${1:-}" = --windows ]; then
  build_dir=${BUILD_DIR:-build/windows}
  shots=docs/screenshots/windows
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then cmake --preset windows >/dev/null; fi
  cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tessaly
  # A Chinese Windows: code page 936, its fonts standing in as on Linux.
  export TESSALY_WINE_LOCALE=${TESSALY_WINE_LOCALE:-zh_CN.UTF-8}
  exec tools/wine-window-run.sh "$build_dir/wine" --driver "bash tools/screenshot.sh --windows-driver $shots" \
    "$build_dir/app/tessaly.exe"
fi


build_dir=${BUILD_DIR:-build/release}
shots=docs/screenshots

# What the pictures need, and no more: an ordinary user may run this.
bash tools/deps.sh --screenshot
if [ ! -x "$build_dir/app/tessaly" ]; then
  cmake --preset release -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tessaly
bin=$build_dir/app/tessaly
# The main picture shows a Ping that works: without the right to ping, say
# what root must run, and stop.
source tools/ping_right.sh
ping_right_hint "$bin" || exit 1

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

mkdir -p "$shots"
import -window "$window" "$shots/main.png"
echo "wrote $shots/main.png"

# A dialog that the main window opens, found by its caption.
grab_dialog() {
  local caption=$1 file=$2 dialog
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n1)
  [ -n "$dialog" ] || { echo "the dialog '$caption' did not open" >&2; exit 1; }
  sleep 0.5
  import -window "$dialog" "$shots/$file"
  echo "wrote $shots/$file"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key Escape
  sleep 0.5
}

# The Settings button ("设置"), by its place in the template: 233, 15, 47 x 13
# dialog units at 6 x 12 pixels per 4 x 8 units.
xdotool mousemove --window "$window" $((233 * 6 / 4 + 35)) $((15 * 12 / 8 + 10)) click 1
grab_dialog "对话" options.png

# The system menu on Alt+Space, then its About entry by its mnemonic.
xdotool windowfocus --sync "$window"
xdotool key alt+space
sleep 0.5
xdotool key a
grab_dialog "关于 Tessaly" about.png
