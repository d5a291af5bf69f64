#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the normal build,
# then a second build under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets for a bounded time (FUZZ_SECONDS, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=$(nproc)
status=0

# As root the tests run in a network namespace of their own with only
# loopback up: whatever a test does, nothing it sends can leave the machine,
# and a name look-up that would ask a name server fails at once.
isolated() {
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
  else
    "$@"
  fi
}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  isolated ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
}

echo "== build and test"
run_suite build/release
echo "== build and test under ASan and UBSan"
run_suite build/asan -DTESSALY_SANITIZE=ON
if [ -f tools/fuzz.sh ]; then
  echo "== fuzz targets, ${FUZZ_SECONDS:-30} s each"
  isolated bash tools/fuzz.sh "${FUZZ_SECONDS:-30}" || status=1
fi

exit $status
