#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the tests' build
# (preset "tests"), the release build with its tests ("release-tests", the
# package's configuration), the packages built twice from two clones and
# compared byte for byte (tools/reproducible.sh), a build under
# AddressSanitizer and UndefinedBehaviorSanitizer ("asan"), the 32-bit
# Windows build ("windows", mingw-w64) with its package and its tests under
# Wine, the Linux end-to-end tables included, and its package built twice,
# then the fuzz targets for a bounded time
# (FUZZ_SECONDS, 30 by default). The configurations are those of
# CMakePresets.json; a build that fails stops the run with its error. JOBS
# bounds the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=${JOBS:-$(nproc)}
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
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  isolated ctest --preset "$preset" -j "$jobs" || status=1
}

echo "== build and test (preset tests)"
run_suite tests
echo "== the release build with its tests (preset release-tests)"
run_suite release-tests
echo "== the packages of the last commit, built twice, are the same bytes"
JOBS=$jobs bash tools/reproducible.sh || status=1
echo "== build and test under ASan and UBSan (preset asan)"
run_suite asan
echo "== the Windows build and its package; its tests under Wine (preset windows)"
windows_suite() {
  # The Linux end-to-end program of the tests' build drives the Windows
  # console too.
  local e2e=$PWD/build/tests/tests/e2e/tessaly_e2e_tests
  cmake --preset windows -DTESSALY_HOST_E2E="$e2e" >/dev/null
  cmake --build --preset windows -j "$jobs"
  cmake --build --preset windows --target windows-package
  # Wine prefixes of network namespaces that earlier runs made.
  find build/windows/wine -maxdepth 1 -name 'ns-*' -mmin +5 -exec rm -rf {} + 2>/dev/null || true
  isolated ctest --preset windows -j "$jobs" || status=1
  echo "== the Windows zip and installer of the last commit, built twice, are the same bytes"
  JOBS=$jobs bash tools/reproducible.sh --windows || status=1
}
windows_suite
if [ -f tools/fuzz.sh ]; then
  echo "== fuzz targets, ${FUZZ_SECONDS:-30} s each"
  isolated bash tools/fuzz.sh "${FUZZ_SECONDS:-30}" || status=1
fi

exit $status
