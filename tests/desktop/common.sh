# Shared by the desktop tests: a scratch directory, a virtual display of the
# test's own, the window program started on it, and clean-up of everything
# the test started, however it ends.
set -u
SKIP=77
failures=0
pids=()

# A UTF-8 locale, whatever the caller's: xdotool matches the window's
# Chinese captions only in one, and the POSIX locale (what `su -` gives)
# is none.
export LC_ALL=C.UTF-8

scratch=$(mktemp -d /tmp/tessaly-desktop.XXXXXX)
# The toolkit wants a runtime directory of the user's own; CI has none.
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# What the programs keep for the user (settings, caches) stays in the
# scratch directory, not in the home of whoever runs the tests.
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
# Without a session bus, a program on X starts one of its own (D-Bus's
# autolaunch), which outlives the test and leaves its address in the home's
# ~/.dbus: a test that needs a bus brings its own.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$scratch/no-session-bus}
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# A program that its display leaves is ended by the toolkit with exit()
# from inside its event loop: everything it made is still in use then, so a
# leak check at that exit reports the whole program. Used for such runs.
no_leak_check() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (bash tools/deps.sh)"; exit $SKIP; }
  done
}

# Starts Xvfb on a display number that it picks itself; sets DISPLAY and
# xvfb_pid.
start_xvfb() {
  local file=$scratch/display.$RANDOM
  Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local _
  for _ in $(seq 100); do
    [ -s "$file" ] && grep -q '^[0-9]' "$file" && break
    sleep 0.1
  done
  [ -s "$file" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$file")
}

# Starts openbox with its own configuration only (the default bindings,
# whatever the user's) and waits until it has started, which it tells by
# running its startup command: a window mapped a moment after openbox took
# the screen, but before that, may stay unmapped.
start_openbox() {
  HOME=$scratch XDG_CONFIG_HOME=$scratch/config \
    openbox --sm-disable --startup "touch $scratch/openbox-ready" >/dev/null 2>&1 &
  pids+=("$!")
  local _
  for _ in $(seq 300); do
    [ -e "$scratch/openbox-ready" ] && return 0
    sleep 0.1
  done
  echo "FAIL: openbox did not start within 30 s" >&2
  exit 1
}

# The window's X id once it shows, by its caption ("Tessaly "); empty when
# it did not come up within 20 s.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "${1:-^Tessaly }" 2>/dev/null | head -n1
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end and
# sets status to its exit status, or to 255 when it did not end.
wait_for_exit() {
  local pid=$1 limit=$2 _
  status=255
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null || [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ]; then
      status=0
      wait "$pid" 2>/dev/null || status=$?
      return
    fi
    sleep 0.1
  done
}

# Kills a process this shell started and reaps it quietly.
kill_now() {
  kill -9 "$@" 2>/dev/null
  wait "$@" 2>/dev/null || true
}

# The echo requests that the network namespace of process $1, or of a child
# of it (a background function's command), has received, once that is one
# other than ours (as unshare --net makes); empty before.
echo_requests_seen() {
  local pid
  for pid in "$1" $(pgrep -P "$1"); do
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] || continue
    awk '/^Icmp:/ { if (!n) { for (i = 1; i <= NF; i++) if ($i == "InEchos") col = i; n = 1 } else print $col }' \
      "/proc/$pid/net/snmp" 2>/dev/null
    return 0
  done
}
