#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the normal build,
# then a second build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=$(nproc)
status=0

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
}

echo "== build and test"
run_suite build/release
echo "== build and test under ASan and UBSan"
run_suite build/asan -DTESSALY_SANITIZE=ON

exit $status
