#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset of CMakePresets.json: clang,
# every target instrumented) and runs each for SECONDS seconds
# (default 30), from a fresh copy of its committed seed corpus so that the
# repository is never written. Prints each target's executions; exits
# non-zero when any target finds a crash, a sanitizer report or a broken
# invariant (the reproducer is kept in the artifacts folder it names).
#
# The targets are those tests/fuzz/CMakeLists.txt registers (the build
# writes their names to fuzz_targets.txt); a new target only needs its
# tessaly_fuzz_target() line and a corpus folder tests/fuzz/corpus/<name>/.
#
#   FUZZ_BUILD_DIR    build folder (default build/fuzz)
#   FUZZ_CMAKE_ARGS   more configure arguments, e.g. -DTESSALY_WITH_WINDOW=ON
#   FUZZ_TARGETS      run only these targets (space-separated)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${JOBS:-$(nproc)}

# shellcheck disable=SC2086
cmake --preset fuzz -B "$build" ${FUZZ_CMAKE_ARGS:-} >/dev/null

mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt")
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$FUZZ_TARGETS"; fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

status=0
summary=()
for t in "${targets[@]}"; do
  exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "$t: not built" >&2; status=1; continue; }
  corpus="$work/$t"
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$t" ]; then cp -r "tests/fuzz/corpus/$t/." "$corpus/"; fi
  log="$work/$t.log"
  echo "== $t (${seconds}s)"
  rc=0
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" "$corpus" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  if [ $rc -ne 0 ]; then
    status=1
    summary+=("$t: FOUND A PROBLEM after ${runs:-?} executions (exit $rc)")
    grep -E 'ERROR|SUMMARY|invariant broken|Test unit written|runtime error' "$log" | head -n 20 || true
  else
    summary+=("$t: ${runs:-?} executions, no finding (${cov:-cov: ?})")
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $status
