#!/usr/bin/env bash
# Runs the main window's memory check in a network namespace of its own, with
# only loopback up, so that its long runs meet no other program's echo traffic
# and reach nothing but 127.0.0.1.
#
#   memcheck_window.sh PROGRAM
#
# Without root the check is skipped (status 77): the runs need a raw socket.
set -u

skip=77
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
program=$1

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to open a raw ICMP socket"
  exit $skip
fi

if command -v ip >/dev/null && unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$0"' "$program"
fi
echo "note: no network namespace of its own; running in the machine's (loopback only)"
exec "$program"
