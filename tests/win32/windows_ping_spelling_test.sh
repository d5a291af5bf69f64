#!/bin/bash
# tessaly-console.exe under Wine, as Windows ping's users type it: the slash
# forms in either case run the Ping, and another ping's options are refused
# with a line that names them and why, status 2.
#   windows_ping_spelling_test.sh WINE_RUN WINE_DIR CONSOLE.exe
# Root, in a network namespace of its own (its runs go to 127.0.0.1 over
# the raw socket).
set -u
run=$1
dir=$2
console=$3
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: needs root for a network namespace of its own"
  exit 77
fi
[ "${TESSALY_IN_OWN_NET:-}" = 1 ] ||
  TESSALY_IN_OWN_NET=1 exec unshare --net -- sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"

fail=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
console() { "$run" "$dir" "$console" "$@" >"$out" 2>"$err"; }

# Each slash form runs the Ping it stands for.
for args in "/n 2" "/N 2" "/n 2 /w 500" "/N 2 /W 0" "-n 2 /w 250"; do
  # shellcheck disable=SC2086
  console $args --no-date 127.0.0.1
  status=$?
  sent=$(tr -d '\r' <"$out" | sed -n 's/.*Sent = \([0-9]*\),.*/\1/p')
  if [ "$status" -ne 0 ] || [ "$sent" != 2 ]; then
    echo "FAIL: '$args': status $status, Sent = '$sent' (0 and 2 expected)"; cat "$out" "$err"; fail=1
  fi
done
console /?
if [ $? -ne 0 ] || ! grep -q '/n, /w and /t' "$out"; then echo "FAIL: /? gave no help"; cat "$out" "$err"; fail=1; fi

# Another ping's options: named, with why, on standard error; nothing sent.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  console $args 127.0.0.1
  status=$?
  first=$(tr -d '\r' <"$err" | head -n1)
  if [ "$status" -ne 2 ] || [ "$first" != "tessaly-console: $message" ] || [ -s "$out" ]; then
    echo "FAIL: '$args': status $status, said '$first'"; cat "$out"; fail=1
  fi
done <<'TABLE'
-l 64|-l is not supported: Tessaly sends 32 bytes of data
/l 64|/l is not supported: Tessaly sends 32 bytes of data
-i 9|-i is not supported: Tessaly sends with the system's default TTL
-a|-a is not supported: Tessaly shows addresses as they are and looks no name up for them
-f|-f is not supported: Tessaly leaves the Don't Fragment flag to the system
-v 8|-v is not supported: Tessaly sends with the system's default type of service
-r 9|-r is not supported: Tessaly sends no record-route option
-s 4|-s is not supported: Tessaly sends no timestamp option
-j 10.0.0.1|-j is not supported: Tessaly sends no source route
-k 10.0.0.1|-k is not supported: Tessaly sends no source route
-S 10.0.0.1|-S is not supported: Tessaly sends from the address the system chooses
-R|-R is not supported: Tessaly pings IPv4 addresses only
-p|-p is not supported: Tessaly pings hosts, not Hyper-V provider addresses
-4|-4 is not supported: Tessaly pings over IPv4 always, and needs no option for it
-6|-6 is not supported: Tessaly pings IPv4 addresses only
/6|/6 is not supported: Tessaly pings IPv4 addresses only
TABLE
[ "$fail" -eq 0 ] && echo "every slash form and unsupported option as expected"
exit $fail
