#!/bin/sh
# Runs a command without the right to a raw socket, in a network namespace
# of its own with only loopback up and ping sockets open to every group:
#   without_raw_right.sh [--none-skipped] COMMAND [ARGUMENTS...]
# With --none-skipped a GoogleTest program fails when any of its tests
# skipped (there, a skip means the stand-in for the raw socket was missing).
# Needs root to make the namespace; skips (77) otherwise.
set -eu
none_skipped=
if [ "${1:-}" = --none-skipped ]; then
  none_skipped=1
  shift
fi
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
  echo "skipped: needs root, unshare and setpriv to take the raw right away in a namespace of its own"
  exit 77
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
unshare --net -- sh -c '
  ip link set lo up
  sysctl -q -w net.ipv4.ping_group_range="0 2147483647"
  exec setpriv --inh-caps=-net_raw --bounding-set=-net_raw -- "$@"' sh "$@" >"$out" 2>&1 || status=$?
cat "$out"
if [ -n "$none_skipped" ] && grep -q '^\[  SKIPPED \]' "$out"; then
  echo "FAIL: tests skipped without the raw right"
  exit 1
fi
exit $status
