#!/usr/bin/env bash
# Dialogs without a minimise box under a window manager that offers to
# minimise every window all the same (openbox, which takes the owner with
# a dialog): minimised, the options dialog and the About box come back, and
# their main window with them. The main window itself, which has the box,
# stays minimised.
#   no_minimise.sh PROGRAM
. "$(dirname "$0")/common.sh"
program=$1
need Xvfb xdotool xprop openbox

start_xvfb
start_openbox
"$program" 2>"$scratch/err" &
app=$!
pids+=("$app")
window=$(find_window)
[ -n "$window" ] || { echo "FAIL: the window did not open: $(cat "$scratch/err")" >&2; exit 1; }

wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }

# Waits up to 10 s for window $1 to be in state $2.
wait_state() {
  local _
  for _ in $(seq 100); do
    [ "$(wm_state "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# dialog's caption | the keys that open it from the main window
cases=(
  "对话|Tab Tab Tab space"
  "关于 Tessaly|shift+F10 a"
)
for row in "${cases[@]}"; do
  IFS='|' read -r caption keys <<<"$row"
  xdotool windowactivate --sync "$window" 2>/dev/null
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^$caption\$" 2>/dev/null | head -n1)
  [ -n "$dialog" ] || { fail "the dialog '$caption' did not open"; continue; }
  xdotool windowminimize "$dialog"
  # openbox minimises the dialog and its owner together; both come back.
  wait_state "$dialog" Normal && wait_state "$window" Normal ||
    fail "'$caption' minimised: it is $(wm_state "$dialog"), the main window $(wm_state "$window")"
  # Seen back on the screen, then closed.
  sleep 0.5
  [ "$(wm_state "$dialog")" = Normal ] || fail "'$caption' went again: $(wm_state "$dialog")"
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null)" ] && break
    sleep 0.1
  done
  echo "'$caption' minimised: $(wm_state "$dialog" || true) afterwards, main window $(wm_state "$window")"
done

# The main window has a minimise box: it stays minimised.
xdotool windowminimize "$window"
wait_state "$window" Iconic || fail "the main window did not minimise: $(wm_state "$window")"
sleep 0.5
[ "$(wm_state "$window")" = Iconic ] || fail "the main window came back by itself"
exit $((failures > 0))
