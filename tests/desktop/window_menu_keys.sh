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
# Its own configuration only: the default bindings, whatever the user's.
HOME=$scratch XDG_CONFIG_HOME=$scratch/config openbox --sm-disable >/dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$program" 2>"$scratch/err" &
app=$!
pids+=("$app")
window=$(find_window)
[ -n "$window" ] || { echo "FAIL: the window did not open: $(cat "$scratch/err")" >&2; exit 1; }

# Whether the About box opens from what the keys opened, by its entry's A.
about_opens() {
  xdotool key a
  local box
  box=$(timeout 3 xdotool search --sync --onlyvisible --name '^关于 Tessaly$' 2>/dev/null | head -n1)
  [ -n "$box" ] || return 1
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 30); do
    [ -z "$(xdotool search --onlyvisible --name '^关于 Tessaly$' 2>/dev/null)" ] && break
    sleep 0.1
  done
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
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool windowfocus --sync "$window" 2>/dev/null
  # A click in the host box, the first tab stop (43, 15 in dialog units of
  # 6 x 12 pixels per 4 x 8), then Tab to the control.
  xdotool mousemove --window "$window" 100 28 click 1
  tabs=${place%% *}
  for _ in $(seq "$tabs"); do xdotool key Tab; done
  xdotool key "$key"
  sleep 0.3
  if about_opens; then
    echo "$key on tab stop $place: the window's menu, and the About box from it"
  else
    fail "$key on tab stop $place: no About box from the window's menu"
    xdotool key Escape Escape
  fi
  kill -0 "$app" 2>/dev/null || { fail "the window ended: $(cat "$scratch/err")"; break; }
done

# Alt+Space is openbox's: its menu opens, not the window's.
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+space
sleep 0.3
if about_opens; then
  fail "alt+space reached the window: the test does not run with openbox's bindings"
else
  echo "alt+space: openbox's own menu"
fi
xdotool key Escape
kill -0 "$app" 2>/dev/null || fail "the window ended: $(cat "$scratch/err")"
exit $((failures > 0))
