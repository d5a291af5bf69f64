#!/usr/bin/env bash
# A run's end is said to a screen reader: on a session bus and an
# accessibility bus of the test's own, the window's run of 127.0.0.1 ends
# with an AT-SPI Object:Announcement of its figures, sent from the window's
# own accessible object, and the keyboard stays where it was.
#   announce.sh PROGRAM        (runs itself again inside dbus-run-session)
. "$(dirname "$0")/common.sh"
program=$1
need Xvfb xdotool dbus-run-session dbus-monitor dbus-send /usr/libexec/at-spi-bus-launcher
if [ -z "${TESSALY_IN_SESSION:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
    echo "skipped: needs root for a network namespace of its own to ping 127.0.0.1 in"
    exit $SKIP
  fi
  exec unshare --net -- sh -c 'ip link set lo up && TESSALY_IN_SESSION=1 exec dbus-run-session -- "$0" "$1"' "$0" "$program"
fi

start_xvfb
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
pids+=("$launcher")
addr=
for _ in $(seq 50); do
  addr=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
  [ -n "$addr" ] && break
  sleep 0.1
done
# The launcher's bus daemon goes too: killed outright, the launcher leaves it
# running.
for daemon in $(pgrep -P "$launcher"); do pids+=("$daemon"); done
[ -n "$addr" ] || { echo "FAIL: no accessibility bus" >&2; exit 1; }
log=$scratch/monitor
dbus-monitor --address "$addr" "type='signal',interface='org.a11y.atspi.Event.Object',member='Announcement'" >"$log" 2>&1 &
pids+=("$!")
# As when a screen reader runs: the toolkit's bridge on.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" 2>"$scratch/err" &
pids+=("$!")
window=$(find_window)
[ -n "$window" ] || { echo "FAIL: the window did not open: $(cat "$scratch/err")" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 20 127.0.0.1
xdotool key Return
figures='Packets: Sent = 4, Received = 4, Lost = 0 (0% loss), Minimum = [0-9]*ms, Maximum = [0-9]*ms, Average = [0-9]*ms'
for _ in $(seq 200); do
  grep -q "string \"$figures\"" "$log" && break
  sleep 0.1
done
grep -q "string \"$figures\"" "$log" || fail "no announcement of the run's figures: $(cat "$log")"
[ "$(grep -c 'member=Announcement' "$log")" -eq 1 ] || fail "not one announcement: $(cat "$log")"
# From the window's own object on the bridge's connection: its role is the
# window's, so that the screen reader takes the words for the window's.
read -r sender path < <(sed -n 's/.*sender=\([^ ]*\) .*path=\([^;]*\);.*member=Announcement.*/\1 \2/p' "$log" | head -n1)
if [ -n "${sender:-}" ]; then
  role=$(dbus-send --bus="$addr" --print-reply=literal --dest="$sender" "$path" org.a11y.atspi.Accessible.GetRoleName 2>&1)
  case $role in
    *dialog*) ;;
    *) fail "the announcement's source $path is not the window: $role" ;;
  esac
fi
echo "announced: $(grep -o "string \"$figures\"" "$log")"
exit $((failures > 0))
