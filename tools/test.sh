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
# bounds the parallel jobs (default: the number of processors). After each
# suite, the tests it skipped are listed with their reasons; at the end,
# everything that failed is listed again with the end of each failed test's
# output (also kept in SUMMARY, build/test-summary.txt by default).
#
#   test.sh --busy
# runs the tests' build alone (preset "tests") on a loaded machine instead:
# as many busy loops as there are processors (BUSY=N for another number)
# run beside it, and each test must pass three times over
# (ctest --repeat until-fail:3). A test that fails only there depends on
# the machine's speed.
set -euo pipefail
cd "$(dirname "$0")/.."

busy=false
case ${1:-} in
  --busy) busy=true ;;
  "") ;;
  *) echo "usage: tools/test.sh [--busy]" >&2; exit 2 ;;
esac

bash tools/deps.sh

jobs=${JOBS:-$(nproc)}
status=0
summary=${SUMMARY:-build/test-summary.txt}
mkdir -p "$(dirname "$summary")"
: > "$summary"

# What failed, told again once the run is over, however it ended.
failed() { echo "$*" >> "$summary"; status=1; }
stop_busy() { :; }
at_exit() {
  local rc=$1
  stop_busy
  if [ $rc -ne 0 ] && [ ! -s "$summary" ]; then
    echo "a step stopped the run with status $rc (its error is above)" >> "$summary"
  fi
  if [ -s "$summary" ]; then
    echo "== what failed"
    cat "$summary"
  fi
}
trap 'at_exit $?' EXIT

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

# ctest, isolated, for a preset; then the reasons of the tests it skipped,
# which ctest itself keeps in its log only.
run_ctest() {
  local preset=$1 out rc=0
  shift
  out=$(mktemp)
  isolated ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$out" || rc=1
  bash tools/skip-reasons.sh "build/$preset" "$out" || true
  if [ $rc -ne 0 ]; then
    local told
    told=$(bash tools/failure-summary.sh "$preset" "build/$preset" "$out" || true)
    echo "${told:-preset $preset: ctest failed}" >> "$summary"
  fi
  rm -f "$out"
  return $rc
}

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  run_ctest "$preset" || failed "(preset $preset)"
}

if $busy; then
  loops=${BUSY:-$(nproc)}
  cmake --preset tests >/dev/null
  cmake --build --preset tests -j "$jobs"
  busy_pids=()
  stop_busy() {
    local pid
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait "${busy_pids[@]}" 2>/dev/null || true
  }
  trap 'exit 1' HUP INT TERM
  # Each loop also ends by itself once this script is gone, however it went.
  for _ in $(seq "$loops"); do
    bash -c 'while kill -0 "$1" 2>/dev/null; do for _ in {1..20000}; do :; done; done' busy $$ &
    busy_pids+=("$!")
  done
  echo "== the tests' build (preset tests) beside $loops busy loops, each test three times"
  run_ctest tests --repeat until-fail:3 || failed "(the busy run of preset tests)"
  exit $status
fi

echo "== build and test (preset tests)"
run_suite tests
echo "== the release build with its tests (preset release-tests)"
run_suite release-tests
echo "== the packages of the last commit, built twice, are the same bytes"
JOBS=$jobs bash tools/reproducible.sh || failed "the Linux packages are not the same bytes twice"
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
  run_ctest windows || failed "(preset windows)"
  echo "== the Windows zip and installer of the last commit, built twice, are the same bytes"
  JOBS=$jobs bash tools/reproducible.sh --windows || failed "the Windows packages are not the same bytes twice"
}
windows_suite
if [ -f tools/fuzz.sh ]; then
  echo "== fuzz targets, ${FUZZ_SECONDS:-30} s each"
  isolated bash tools/fuzz.sh "${FUZZ_SECONDS:-30}" || failed "a fuzz target failed"
fi

exit $status
