#!/usr/bin/env bash
# Takes pictures of the program on a virtual display of its own: the main
# window after a Ping of localhost, the options dialog, the About box and
# the reply-time graph where it opens by the main window, into
# docs/screenshots/. The graph shows a run of 60 requests to a peer that
# answers after fixed delays, changing half-way, and drops a few: a
# network namespace of this script's own (root only; as anyone else the
# graph shows a Ping of localhost).
#   bash tools/screenshot.sh            (builds the release preset if needed)
#   BUILD_DIR=build-mine bash tools/screenshot.sh
#   JOBS=N bash tools/screenshot.sh     (at most N parallel jobs in the build)
#   bash tools/screenshot.sh --windows  (the Windows program under Wine, in
#                                        build/windows, into
#                                        docs/screenshots/windows/)
#   bash tools/screenshot.sh --dark     (the main window in a dark theme,
#                                        GTK's Adwaita:dark, into dark.png,
#                                        and the graph by it, graph-dark.png)
#   bash tools/screenshot.sh --openbox  (under openbox, the window's menu
#                                        opened by Shift+F10, into
#                                        openbox-menu.png)
set -euo pipefail
cd "$(dirname "$0")/.."

# The graph's peer: tessaly-crafted-peer in a namespace of its own over a
# veth pair, answering each request after a fixed delay or not at all.
peer_ns=
peer_pid=
peer_host=
peer_script() {
  local i entries=()
  for i in $(seq 0 59); do
    if [ $((i % 13)) = 5 ] || [ "$i" = 50 ]; then
      entries+=(none)
    elif [ "$i" -lt 30 ]; then
      entries+=("reply:late=$((8 + (i * 7) % 17))")
    else
      entries+=("reply:late=$((28 + (i * 11) % 23))")
    fi
  done
  (IFS=,; echo "${entries[*]}")
}
peer_up() {
  [ "$(id -u)" = 0 ] || return 1
  command -v ip >/dev/null || return 1
  local dir=$1
  c++ -O2 -std=c++20 -o "$dir/peer" tests/support/net/CraftedPeer.cpp || return 1
  peer_ns=tessaly-shot-$$
  ip netns add "$peer_ns" || { peer_ns=; return 1; }
  ip link add "tsh$$a" type veth peer name "tsh$$b" netns "$peer_ns"
  ip addr add 10.231.0.1/30 dev "tsh$$a"
  ip link set "tsh$$a" up
  ip -n "$peer_ns" addr add 10.231.0.2/30 dev "tsh$$b"
  ip -n "$peer_ns" link set "tsh$$b" up
  ip -n "$peer_ns" link set lo up
  ip netns exec "$peer_ns" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
  ip netns exec "$peer_ns" "$dir/peer" --script "$(peer_script)" --lifetime 300000 --linger 1000 \
    >"$dir/peer.log" 2>&1 &
  peer_pid=$!
  peer_host=10.231.0.2
}
peer_down() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
  [ -n "$peer_ns" ] && ip netns del "$peer_ns" 2>/dev/null || true
  peer_pid=
  peer_ns=
}

# Both windows where the program put them, in the part of the screen that
# holds them.
shot_both() {
  local graph=$1 window=$2 file=$3
  eval "$(xdotool getwindowgeometry --shell "$graph" | sed 's/^/G_/')"
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/M_/')"
  local left=$((M_X < G_X ? M_X : G_X)) top=$((M_Y < G_Y ? M_Y : G_Y))
  local right=$((G_X + G_WIDTH > M_X + M_WIDTH ? G_X + G_WIDTH : M_X + M_WIDTH))
  local bottom=$((G_Y + G_HEIGHT > M_Y + M_HEIGHT ? G_Y + G_HEIGHT : M_Y + M_HEIGHT))
  # Frames drawn by Wine or a window manager lie outside the geometry.
  left=$((left > 8 ? left - 8 : 0))
  top=$((top > 32 ? top - 32 : 0))
  import -window root -crop "$((right - left + 8))x$((bottom - top + 8))+$left+$top" +repage "$file"
  echo "wrote $file"
}

# A dialog that the main window opens, found by its caption, into
# $shots/FILE once it has had SETTLE seconds to paint; then Esc closes it.
grab_dialog() {
  local caption=$1 file=$2 settle=$3 dialog
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n1)
  [ -n "$dialog" ] || { echo "the dialog '$caption' did not open" >&2; exit 1; }
  sleep "$settle"
  import -window "$dialog" "$shots/$file"
  echo "wrote $shots/$file"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key Escape
  sleep 0.5
}

# Ctrl+G in the main window, and the graph's window once it opens.
open_graph() {
  xdotool key ctrl+g
  local graph
  graph=$(timeout 20 xdotool search --sync --onlyvisible --name '^响应时间图 - Tessaly$' | head -n1)
  [ -n "$graph" ] || { echo "the graph did not open" >&2; return 1; }
  echo "$graph"
}

# The graph beside the main window once its run is over, the peer (its pid,
# or none) having answered its script and gone; the pointer over the plot,
# where the line under it tells of the requests there.
shot_graph_after_run() {
  local graph=$1 window=$2 peer=$3 file=$4
  for _ in $(seq 120); do
    [ -n "$peer" ] && kill -0 "$peer" 2>/dev/null || break
    sleep 1
  done
  sleep 2
  xdotool mousemove --window "$graph" 400 140
  sleep 0.5
  shot_both "$graph" "$window" "$file"
}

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
    grab_dialog "$1" "$2" 1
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
  # The reply-time graph where it opens by the main window, following a
  # run of 60 requests to the peer (or a Ping of localhost without one).
  host=${TESSALY_SHOT_HOST:-localhost}
  if [ "$host" != localhost ]; then
    # Settings has kept the keyboard since the options' picture.
    xdotool key space
    options=$(timeout 20 xdotool search --sync --onlyvisible --name '^对话$' | head -n1)
    [ -n "$options" ] || { echo "the options did not open" >&2; exit 1; }
    sleep 0.5
    # "允许循环" (33, 111 dialog units) unlocks the count (114, 125); the
    # client area of 243 x 190 units lies inside Wine's frame.
    eval "$(xdotool getwindowgeometry --shell "$options" | sed 's/^/O_/')"
    fx=$(((O_WIDTH - 243 * 3 / 2) / 2))
    fy=$((O_HEIGHT - 190 * 3 / 2 - fx))
    xdotool mousemove --window "$options" $((33 * 3 / 2 + 8 + fx)) $((111 * 3 / 2 + 8 + fy)) click 1
    sleep 0.5
    xdotool mousemove --window "$options" $((114 * 3 / 2 + 20 + fx)) $((125 * 3 / 2 + 8 + fy)) click 1
    sleep 0.3
    xdotool key End BackSpace BackSpace BackSpace BackSpace
    xdotool type 60
    xdotool key Return
    sleep 0.5
    xdotool windowfocus --sync "$window" 2>/dev/null || true
  fi
  graph=$(open_graph) || exit 1
  sleep 1
  # A click in the host box (43, 15 dialog units, under Wine's own frame)
  # brings the main window back, the host typed over what is there.
  xdotool mousemove --window "$window" $((43 * 3 / 2 + 40)) $((15 * 3 / 2 + 32)) click 1
  sleep 0.5
  xdotool key End
  for _ in $(seq 12); do xdotool key BackSpace; done
  xdotool type --delay 30 "$host"
  xdotool key Return
  shot_graph_after_run "$graph" "$window" "${TESSALY_SHOT_PEER_PID:-}" "$shots/graph.png"
  exit 0
fi

if [ "${1:-}" = --windows ]; then
  build_dir=${BUILD_DIR:-build/windows}
  shots=docs/screenshots/windows
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then cmake --preset windows >/dev/null; fi
  cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" --target tessaly
  # A Chinese Windows: code page 936, its fonts standing in as on Linux.
  export TESSALY_WINE_LOCALE=${TESSALY_WINE_LOCALE:-zh_CN.UTF-8}
  # A screen as users have: the graph opens where the program puts it.
  export TESSALY_XVFB_SCREEN=${TESSALY_XVFB_SCREEN:-1600x900x24}
  scratch=$(mktemp -d)
  trap 'peer_down; rm -rf "$scratch"' EXIT
  if peer_up "$scratch"; then
    export TESSALY_SHOT_HOST=$peer_host TESSALY_SHOT_PEER_PID=$peer_pid
  else
    echo "no peer (it needs root): the graph shows a Ping of localhost" >&2
  fi
  tools/wine-window-run.sh "$build_dir/wine" --driver "bash tools/screenshot.sh --windows-driver $shots" \
    "$build_dir/app/tessaly.exe"
  exit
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
  peer_down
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
graph_file=graph.png
if [ "$mode" = --dark ]; then
  import -window "$window" "$shots/dark.png"
  echo "wrote $shots/dark.png"
  graph_file=graph-dark.png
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
if [ "$mode" != --dark ]; then
  import -window "$window" "$shots/main.png"
  echo "wrote $shots/main.png"

  # The Settings button ("设置"), by its place in the template: 233, 15,
  # 47 x 13 dialog units at 6 x 12 pixels per 4 x 8 units.
  xdotool mousemove --window "$window" $((233 * 6 / 4 + 35)) $((15 * 12 / 8 + 10)) click 1
  grab_dialog "对话" options.png 0.5

  # The system menu on Alt+Space, then its About entry by its mnemonic.
  xdotool windowfocus --sync "$window"
  xdotool key alt+space
  sleep 0.5
  xdotool key a
  grab_dialog "关于 Tessaly" about.png 0.5
fi

# The reply-time graph where it opens by the main window, following a run of
# 60 requests to the peer (or a second Ping of localhost without one).
host=localhost
if peer_up "$scratch"; then
  host=$peer_host
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" $((233 * 6 / 4 + 35)) $((15 * 12 / 8 + 10)) click 1
  options=$(timeout 20 xdotool search --sync --onlyvisible --name '^对话$' | head -n1)
  sleep 0.5
  # "允许循环" (33, 111 dialog units) unlocks the count (114, 125).
  xdotool mousemove --window "$options" $((33 * 3 / 2 + 8)) $((111 * 3 / 2 + 8)) click 1
  xdotool mousemove --window "$options" $((114 * 3 / 2 + 20)) $((125 * 3 / 2 + 8)) click 1
  xdotool key ctrl+a
  xdotool type 60
  xdotool key Return
  sleep 0.5
else
  echo "no peer (it needs root): the graph shows a Ping of localhost" >&2
fi
xdotool windowfocus --sync "$window"
sleep 0.3
graph=$(open_graph) || exit 1
xdotool windowfocus --sync "$window"
sleep 0.3
# The host box, by its place (43, 15 dialog units), the host typed over it.
xdotool mousemove --window "$window" $((43 * 3 / 2 + 40)) $((15 * 3 / 2 + 8)) click 1
xdotool key ctrl+a
xdotool type --delay 30 "$host"
xdotool key Return
shot_graph_after_run "$graph" "$window" "$peer_pid" "$shots/$graph_file"
