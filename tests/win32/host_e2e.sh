#!/bin/sh
# Runs the Linux end-to-end test program against the Windows console:
#   host_e2e.sh TESSALY_E2E_TESTS WINE_CONSOLE --gtest_filter=...
# Skips (77) when the Linux build's test program is not there, and fails
# when the filter picks no test at all (a renamed test must not go unseen).
set -eu
tests=$1
console=$2
shift 2
if [ ! -x "$tests" ]; then
  echo "skipped: no Linux end-to-end test program at $tests (build the Linux tree first)"
  exit 77
fi
if ! "$tests" --gtest_list_tests "$@" | grep -q '^  '; then
  echo "FAIL: no test matches $*"
  exit 1
fi
TESSALY_E2E_CONSOLE="$console" exec "$tests" "$@"
