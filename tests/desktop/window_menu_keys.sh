#!/usr/bin/env bash
# The window's menu from the keyboard under a real window manager that keeps
# Alt+Space for its own menu: openbox with its default key bindings. Shift+F10
# and the Menu key, on the buttons and on the transcript, open the window's
# menu, whose entry A opens the About box; Alt+Space opens openbox's menu.
#   window_menu_keys.sh PROGRAM
. "$(dirname "$0")/common.sh"
program=$1
need Xvfb xdotool openbox

start_xvfb
start_openbox
"$program" 2>"$scratch/err" &
app=$!
pids+=("$app")
window=$(find_window)
[ -n "$window" ] || { echo "FAIL: the window did not open: $(cat "$scratch/err")" >&2; exit 1; }
# Openbox grabs its keys before it manages any window: once it has framed
# ours (the frame's extents set), Alt+Space is its own.
for _ in $(seq 300); do
  xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
  sleep 0.1
done
xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' ||
  { echo "FAIL: openbox did not manage the window within 30 s" >&2; exit 1; }

# The program's windows that show: the main window, and a menu or a box
# while one is open.
shown() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -c .; }
# Waits up to 20 s until shown gives $1; false when it did not.
wait_shown() {
  local _
  for _ in $(seq 200); do
    [ "$(shown)" -eq "$1" ] && return 0
    kill -0 "$app" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Whether the About box opens from the menu that the keys opened, by its
# entry's A. The menu must show first: an A typed before it would go to
# the control.
about_opens() {
  wait_shown 2 || return 1
  xdotool key a
  local box
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^关于 Tessaly$' 2>/dev/null | head -n1)
  [ -n "$box" ] || return 1
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Escape
  wait_shown 1
  return 0
}

# key | the control with the focus, as Tabs from the host box
cases=(
  "shift+F10|1 (Ping)"
  "Menu|1 (Ping)"
  "shift+F10|2 (the transcript)"
  "Menu|2 (the transcript)"
  "shift+F10|3 (设置)"
  "Menu|4 (清空)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r key place <<<"$row"
  wait_shown 1 || { fail "before $key on tab stop $place: a menu or box is still open"; break; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowfocus --sync "$window" 2>/dev/null
  # A click in the host box, the first tab stop (43, 15 in dialog units of
  # 6 x 12 pixels per 4 x 8), then Tab to the control.
  xdotool mousemove --window "$window" 100 28 click 1
  tabs=${place%% *}
  for _ in $(seq "$tabs"); do xdotool key Tab; done
  xdotool key "$key"
  if about_opens; then
    echo "$key on tab stop $place: the window's menu, and the About box from it"
  else
    fail "$key on tab stop $place: no About box from the window's menu"
    # Only what is open goes: an Escape more would close the window.
    [ "$(shown)" -gt 1 ] && xdotool key Escape
    [ "$(shown)" -gt 1 ] && xdotool key Escape
  fi
  kill -0 "$app" 2>/dev/null || { fail "the window ended: $(cat "$scratch/err")"; break; }
done

# Alt+Space is openbox's: its menu opens, and the window's does not. Once
# openbox's menu shows, openbox has had the key, and the window never will.
top_level() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | sort; }
before=$(top_level)
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+space
opened=false
for _ in $(seq 200); do
  [ "$(top_level)" != "$before" ] && { opened=true; break; }
  sleep 0.1
done
if ! $opened; then
  fail "alt+space: no menu opened within 20 s"
elif [ "$(shown)" -gt 1 ]; then
  fail "alt+space reached the window: the test does not run with openbox's bindings"
  xdotool key Escape
else
  echo "alt+space: openbox's own menu"
  xdotool key Escape
fi
kill -0 "$app" 2>/dev/null || fail "the window ended: $(cat "$scratch/err")"
exit $((failures > 0))
