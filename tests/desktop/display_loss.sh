#!/usr/bin/env bash
# The window when its display goes away (a logout, a dropped X forwarding):
# the X server is killed while the window is idle, in a run, under the
# options dialog and under an alert. Each time the program ends with status
# 1 and one line on standard error, never by a signal (so no core dump and
# no crash report either).
#   display_loss.sh PROGRAM
. "$(dirname "$0")/common.sh"
program=$1
need Xvfb xdotool

# A run that lasts: in a network namespace of its own where loopback does
# not answer, four requests wait their whole second each.
silent_run() {
  no_leak_check unshare --net -- sh -c 'ip link set lo up && echo 1 >/proc/sys/net/ipv4/icmp_echo_ignore_all && exec "$0"' "$program"
}

# case | how the program starts | what the user does before the display goes
cases=(
  "idle|plain|"
  "in a run|silent|127.0.0.1 Return"
  "under the options dialog|plain|Tab Tab Tab space =对话"
  "under an alert|plain|Return =tessaly"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name how keys <<<"$row"
  if [ "$how" = silent ] && { [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; }; then
    echo "skipped: $name (needs root for a network namespace where nothing answers)"
    continue
  fi
  start_xvfb
  err=$scratch/err.$RANDOM
  if [ "$how" = silent ]; then silent_run 2>"$err" & else no_leak_check "$program" 2>"$err" & fi
  app=$!
  pids+=("$app")
  window=$(find_window)
  if [ -z "$window" ]; then
    fail "$name: the window did not open: $(cat "$err")"
    kill_now "$xvfb_pid" "$app"
    continue
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  for key in $keys; do
    case $key in
      =*) [ -n "$(find_window "^${key#=}\$")" ] || fail "$name: no window '${key#=}' came up" ;;
      [0-9]*) xdotool type --delay 20 "$key" ;;
      *) xdotool key "$key" ;;
    esac
  done
  # Into the run's second wait: the second request has gone out (its own
  # loopback sees it, and answers nothing).
  if [ "$how" = silent ]; then
    for _ in $(seq 300); do
      [ "$(echo_requests_seen "$app")" -ge 2 ] 2>/dev/null && break
      sleep 0.1
    done
    [ "$(echo_requests_seen "$app")" -ge 2 ] 2>/dev/null || fail "$name: the second request never went out"
  fi
  kill_now "$xvfb_pid"
  wait_for_exit "$app" 20
  lines=$(grep -c '' "$err")
  case $status in
    1) ;;
    255) fail "$name: still running 20 s after the display went"; kill_now "$app" ;;
    *) fail "$name: exit status $status (128 + n is signal n), not 1" ;;
  esac
  [ "$lines" -eq 1 ] || fail "$name: $lines lines on standard error, not one: $(cat "$err")"
  case $(head -n1 "$err") in
    "$(basename "$program"): "*) ;;
    *) fail "$name: the line does not start with the program's name: $(head -n1 "$err")" ;;
  esac
  echo "$name: status $status; $(head -n1 "$err")"
done
exit $((failures > 0))
