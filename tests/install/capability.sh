#!/usr/bin/env bash
# An ordinary user pings with an installed console that holds cap_net_raw, as
# the package's postinst leaves it, and is refused without it. Each run has a
# network namespace of its own with only loopback up, so nothing leaves the
# machine. Needs root (to set the capability and to switch users).
#   capability.sh BUILD_DIR
. "$(dirname "$0")/common.sh"
build=$1

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to set cap_net_raw and to run as another user"
  exit $SKIP
fi
for tool in setcap setpriv unshare ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit $SKIP; }
done

# nobody has to reach the copy.
chmod 755 "$scratch"
cmake --install "$build" --prefix "$scratch/usr" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cmake --install failed"
  exit 1
}
console=$scratch/usr/bin/tessaly-console

# As nobody, in a namespace of its own; prints the output, then the status.
as_nobody() {
  unshare --net -- sh -c 'ip link set lo up && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"' \
    sh "$console" -c 2 -W 1000 --no-date 127.0.0.1 >"$scratch/out" 2>"$scratch/err"
  echo $?
}

setcap cap_net_raw+ep "$console" || { fail "setcap failed"; exit 1; }
status=$(as_nobody)
[ "$status" -eq 0 ] || fail "with cap_net_raw: exit status $status; $(cat "$scratch/err")"
[ "$(grep -c '^Reply from 127.0.0.1: ' "$scratch/out")" -eq 2 ] || fail "with cap_net_raw: not two replies: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "with cap_net_raw: alerts: $(cat "$scratch/err")"

setcap -r "$console" || { fail "setcap -r failed"; exit 1; }
status=$(as_nobody)
[ "$status" -eq 2 ] || fail "without cap_net_raw: exit status $status, not 2"
grep -q 'WSASocket() failed!' "$scratch/err" || fail "without cap_net_raw: no WSASocket() alert: $(cat "$scratch/err")"
! grep -q '^Reply from' "$scratch/out" || fail "without cap_net_raw: replies anyway"
exit $((failures > 0))
