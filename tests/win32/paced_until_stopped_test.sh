#!/bin/bash
# tessaly-console -t under Wine sends one request a second, as Windows ping
# does, until Ctrl+C, and then writes the statistics of what it sent:
#   paced_until_stopped_test.sh CONSOLE_WRAPPER
# The wrapper runs the console under Wine (tests/win32's tessaly-console-wine
# or the helper's). Root, in a network namespace of its own; the counts are
# held against the time the run took, loosely, so that a busy machine
# passes.
set -u
console=$1
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: needs root for a network namespace of its own"
  exit 77
fi
[ "${TESSALY_IN_OWN_NET:-}" = 1 ] ||
  TESSALY_IN_OWN_NET=1 exec unshare --net -- sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"

out=$(mktemp)
trap 'rm -f "$out"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null' EXIT
ms() { echo $(( $(date +%s%N) / 1000000 )); }
replies() { grep -c '^Reply from' "$out"; }

# Started in the background, the console would ignore SIGINT as a shell's
# background job does; it takes it as the terminal would give it.
perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$console" -t 127.0.0.1 >"$out" 2>&1 &
pid=$!
start=$(ms)
first=
while [ "$(replies)" -lt 3 ]; do
  [ -z "$first" ] && [ "$(replies)" -ge 1 ] && first=$(ms)
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the console ended before its third reply"; cat "$out"; exit 1; }
  [ $(( $(ms) - start )) -lt 60000 ] || { echo "FAIL: no third reply within a minute"; cat "$out"; exit 1; }
  sleep 0.02
done
third=$(ms)
[ -n "$first" ] || first=$third
kill -INT "$pid"
for _ in $(seq 500); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: Ctrl+C did not end the run"; cat "$out"; exit 1; fi
wait "$pid"
status=$?
end=$(ms)
pid=
cat "$out"
sent=$(sed -n 's/.*Sent = \([0-9]*\), Received = \([0-9]*\).*/\1/p' "$out")
received=$(sed -n 's/.*Sent = \([0-9]*\), Received = \([0-9]*\).*/\2/p' "$out")
echo "first to third reply: $(( third - first )) ms; sent $sent in $(( end - start )) ms; status $status"
fail=0
[ -n "$sent" ] || { echo "FAIL: no statistics after Ctrl+C"; exit 1; }
[ "$status" -eq 0 ] || { echo "FAIL: status $status, 0 expected (replies came)"; fail=1; }
# Two intervals lie between the first reply and the third: at one request a
# second that is 2 s, less what the first reply's wait took.
[ $(( third - first )) -ge 1500 ] || { echo "FAIL: three replies in $(( third - first )) ms: not one a second"; fail=1; }
# One request a second, and the first at once: never more than the
# seconds the run lasted, and one.
[ "$sent" -le $(( (end - start) / 1000 + 1 )) ] || { echo "FAIL: $sent requests in $(( end - start )) ms"; fail=1; }
[ "$sent" -ge 3 ] || { echo "FAIL: fewer requests than replies"; fail=1; }
[ "$received" -ge 3 ] || { echo "FAIL: the replies seen are not all counted"; fail=1; }
grep -q -- "$(printf '%0.s-' $(seq 120))" "$out" || { echo "FAIL: no separator after the statistics"; fail=1; }
exit $fail
