#!/usr/bin/env bash
# Takes pictures of the program on a virtual display of its own: the main
# window after a Ping of localhost, the options dialog, the About box and
# the reply-time graph beside the main window, into docs/screenshots/.
#   bash tools/screenshot.sh            (builds the release preset if needed)
#   BUILD_DIR=build-mine bash tools/screenshot.sh
#   JOBS=N bash tools/screenshot.sh     (at most N parallel jobs in the build)
#   bash tools/screenshot.sh --windows  (the Windows program under Wine, in
#                                        build/windows, into
#                                        docs/screenshots/windows/)
#   bash tools/screenshot.sh --dark     (the main window in a dark theme,
#                                        GTK's Adwaita:dark, into dark.png)
#   bash tools/screenshot.sh --openbox  (under openbox, the window's menu
#                                        opened by Shift+F10, into
#                                        openbox-menu.png)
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
  # The reply-time graph beside the main window (the screen is wide enough
  # for both), showing the Ping above.
  xdotool key ctrl+g
  graph=$(timeout 20 xdotool search --sync --onlyvisible --name '^响应时间图 - Tessaly$' | head -n1)
  [ -n "$graph" ] || { echo "the graph did not open" >&2; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$graph" | sed 's/^/G_/')"
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/M_/')"
  left=$((M_X < G_X ? M_X : G_X))
  top=$((M_Y < G_Y ? M_Y : G_Y))
  right=$((G_X + G_WIDTH > M_X + M_WIDTH ? G_X + G_WIDTH : M_X + M_WIDTH))
  bottom=$((G_Y + G_HEIGHT > M_Y + M_HEIGHT ? G_Y + G_HEIGHT : M_Y + M_HEIGHT))
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$shots/graph.png"
  echo "wrote $shots/graph.png"
  exit 0
fi

if [ "${1:-}" = --windows ]; then
  build_dir=${BUILD_DIR:-build/windows}
  shots=docs/screenshots/windows
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then cmake --preset windows >/dev/null; fi
  cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tessaly
  # A Chinese Windows: code page 936, its fonts standing in as on Linux.
  export TESSALY_WINE_LOCALE=${TESSALY_WINE_LOCALE:-zh_CN.UTF-8}
  # Room for the graph beside the centred main window.
  export TESSALY_XVFB_SCREEN=${TESSALY_XVFB_SCREEN:-2200x900x24}
  exec tools/wine-window-run.sh "$build_dir/wine" --driver "bash tools/screenshot.sh --windows-driver $shots" \
    "$build_dir/app/tessaly.exe"
fi


mode=${1:-}
case $mode in
  ""|--dark|--openbox) ;;
  *) echo "usage: $0 [--windows | --dark | --openbox]" >&2; exit 2 ;;
esac
build_dir=${BUILD_DIR:-build/release}
shots=docs/screenshots
if [ "$mode" = --dark ]; then
  # The toolkit takes the desktop's colours from GTK's theme, as on GNOME.
  if ! ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1 ||
     [ ! -d /usr/share/themes/Adwaita-dark ]; then
    echo "--dark needs the GTK platform theme and Adwaita-dark; as root:" >&2
    echo "  apt-get install --no-install-recommends qt6-gtk-platformtheme gnome-themes-extra" >&2
    exit 1
  fi
  export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
fi

# What the pictures need, and no more: an ordinary user may run this.
bash tools/deps.sh --screenshot
if [ ! -x "$build_dir/app/tessaly" ]; then
  cmake --preset release -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tessaly tessaly-probe
bin=$build_dir/app/tessaly
# The main picture shows a Ping that works: without the right to ping, say
# what root must run, and stop.
source tools/ping_right.sh
ping_right_hint "$build_dir/lib/tessaly/tessaly-probe" || exit 1

xvfb_pid=
app_pid=
wm_pid=
scratch=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of its own, on a number that the X server picks itself.
Xvfb -displayfd 3 -screen 0 1600x900x24 -dpi 96 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if [ "$mode" = --openbox ]; then
  HOME=$scratch openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi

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
if [ "$mode" = --dark ]; then
  import -window "$window" "$shots/dark.png"
  echo "wrote $shots/dark.png"
  exit 0
fi
if [ "$mode" = --openbox ]; then
  # Openbox keeps Alt+Space for its own menu; Shift+F10 on a button opens
  # the window's.
  xdotool key Tab shift+F10
  sleep 0.5
  import -window root -crop 640x420+240+190 "$shots/openbox-menu.png"
  echo "wrote $shots/openbox-menu.png"
  exit 0
fi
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

# The reply-time graph beside the main window: the window to the screen's
# left edge, Ctrl+G, then a second Ping that the graph follows; one picture
# of the part of the screen that holds both.
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key ctrl+g
graph=$(timeout 20 xdotool search --sync --onlyvisible --name '^响应时间图 - Tessaly$' | head -n1)
[ -n "$graph" ] || { echo "the graph did not open" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.3
# Settings has had the keyboard since its click: back two tab stops to Ping,
# and press it.
xdotool key shift+Tab shift+Tab space
sleep 3
eval "$(xdotool getwindowgeometry --shell "$graph" | sed 's/^/G_/')"
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/M_/')"
right=$((G_X + G_WIDTH > M_X + M_WIDTH ? G_X + G_WIDTH : M_X + M_WIDTH))
bottom=$((G_Y + G_HEIGHT > M_Y + M_HEIGHT ? G_Y + G_HEIGHT : M_Y + M_HEIGHT))
import -window root -crop "${right}x${bottom}+0+0" +repage "$shots/graph.png"
echo "wrote $shots/graph.png"
