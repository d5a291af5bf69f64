#!/usr/bin/env bash
# Runs one command line of the console under valgrind's memcheck. Fails on
# any invalid read or write, use of uninitialised memory, bad free, or a
# definite or indirect leak, and when the console's own exit status is not
# one of those expected.
#
#   memcheck.sh VALGRIND CONSOLE root|any EXPECTED -- ARGS...
#
# EXPECTED is a comma-separated list of exit statuses. "root" marks a case
# that opens the raw socket: without root it is skipped (status 77).
set -u

skip=77
valgrind_error=99

[ $# -ge 5 ] && [ "$5" = "--" ] || { echo "usage: $0 VALGRIND CONSOLE root|any EXPECTED -- ARGS..." >&2; exit 2; }
valgrind=$1 console=$2 needs=$3 expected=$4
shift 5

if [ "$needs" = root ] && [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to open a raw ICMP socket"
  exit $skip
fi

run=("$valgrind" --tool=memcheck -q --error-exitcode=$valgrind_error
     --leak-check=full --errors-for-leak-kinds=definite,indirect
     --show-leak-kinds=definite,indirect --track-origins=yes
     "$console" "$@")

echo "+ tessaly-console $*"
# In a network namespace of its own the run reaches nothing but its own
# loopback, whatever the program might try (a name look-up, for one).
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
  unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${run[@]}"
else
  "${run[@]}"
fi
status=$?

if [ $status -eq $valgrind_error ]; then
  echo "FAIL: memcheck reported errors (above)"
  exit 1
fi
case ",$expected," in
  *",$status,"*) echo "ok: exit status $status, no memcheck errors"; exit 0 ;;
esac
echo "FAIL: exit status $status, expected one of $expected"
exit 1
