#!/usr/bin/env bash
# The window on a Wayland-only session: weston's headless back end, no X
# server, DISPLAY unset. The window test opens the main window there, pings
# 127.0.0.1, stops a run with Esc and closes it; then the program itself
# starts with nothing but WAYLAND_DISPLAY, which the toolkit must take for
# its platform, and ends with status 1 when the compositor goes away.
#   wayland.sh WINDOW_TEST PROGRAM
. "$(dirname "$0")/common.sh"
window_test=$1
program=$2
need weston
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
  ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "SKIP: the toolkit's Wayland platform (qt6-wayland) is not installed (bash tools/deps.sh)"; exit $SKIP; }
if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
  echo "SKIP: needs root for a network namespace of the test's own and a raw socket"
  exit $SKIP
fi

unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE
socket=tessaly-wayland-$$
start_weston() {
  weston --backend=headless-backend.so --no-config --socket="$socket" --idle-time=0 \
    >"$scratch/weston.log" 2>&1 </dev/null &
  weston_pid=$!
  pids+=("$weston_pid")
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && return 0
    sleep 0.1
  done
  echo "FAIL: weston did not start: $(tail -5 "$scratch/weston.log")" >&2
  exit 1
}
in_namespace() {
  unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
}

start_weston
export WAYLAND_DISPLAY=$socket
# A headless compositor has no seat, and the toolkit's Wayland input method
# then fails on the first key the test sends; the test uses none. The
# toolkit unloads its Wayland plugins before a leak check at exit could name
# what they keep, so there is none here: the same window's code is checked
# for leaks offscreen.
QT_QPA_PLATFORM=wayland QT_IM_MODULE=none no_leak_check in_namespace timeout 120 "$window_test" </dev/null >"$scratch/test.log" 2>&1 &
test_pid=$!
pids+=("$test_pid")
wait_for_exit "$test_pid" 120
if [ "$status" -ne 0 ]; then
  cat "$scratch/test.log" >&2
  fail "the window test on Wayland: status $status"
else
  grep -E "OK|ended" "$scratch/test.log"
fi

# The program itself, told of nothing but the compositor.
no_leak_check unshare --net -- sh -c 'ip link set lo up && exec "$0"' "$program" </dev/null 2>"$scratch/err" &
app=$!
pids+=("$app")
# Up on the compositor: the toolkit's Wayland plugin loaded, and the
# program's main thread waiting in its event loop for what comes next.
idle_on_wayland() {
  local pid
  for pid in $(pgrep -P "$app"); do
    grep -q libqwayland "/proc/$pid/maps" 2>/dev/null || continue
    case $(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null) in 7 | 271) return 0 ;; esac
  done
  return 1
}
# Once seen idle it counts: the program leaves its wait again for whatever
# comes, and a second look may meet it busy.
up=false
for _ in $(seq 300); do
  idle_on_wayland && { up=true; break; }
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$app" 2>/dev/null; then
  wait_for_exit "$app" 1
  fail "the program ended by itself on Wayland (status $status): $(cat "$scratch/err")"
else
  $up || fail "the program was not up on the compositor within 30 s"
  kill_now "$weston_pid"
  wait_for_exit "$app" 20
  [ "$status" -eq 1 ] || fail "when the compositor went: exit status $status (128 + n is signal n), not 1"
  grep -q "Wayland" "$scratch/err" || fail "it did not run on Wayland: $(cat "$scratch/err")"
  lines=$(grep -c '' "$scratch/err")
  [ "$lines" -eq 1 ] || fail "$lines lines on standard error when the compositor went, not one: $(cat "$scratch/err")"
  echo "the program on Wayland alone: ran, and ended with status $status when the compositor went"
fi
exit $((failures > 0))
