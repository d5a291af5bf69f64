#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints a short summary:
# the engine against the bare socket loop in microseconds per request, their
# ratio, iputils ping -f as a point of comparison, and the cost of one
# transcript write at 1 KB and at 1 MB; then the main window against the
# console front end on the same 5000-request run, a 1000- against a
# 5000-request run in the window, and the window's peak memory next to a bare
# Qt dialog's (window_bench; left out where Qt 6 is missing).
#
# Needs root for the raw ICMP socket; all traffic goes to 127.0.0.1.
#
#   bench/run.sh [ROUNDS]      ROUNDS runs of the whole benchmark (default 3;
#                              the window benchmark takes at least 7 rounds)
#   BUILD_DIR=... bench/run.sh  build somewhere other than build/bench
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
rounds=${1:-3}
case $rounds in '' | *[!0-9]* | 0) echo "usage: $0 [ROUNDS]" >&2; exit 2 ;; esac

# The bench preset of CMakePresets.json; without Qt 6, bench-console, which
# leaves the window out. Any other configure failure is reported as it is.
targets=(engine_bench window_bench)
echo "== building ${targets[*]} (preset bench, Release) in $build"
configure_log=$(mktemp)
if ! cmake --preset bench -B "$build" >"$configure_log" 2>&1; then
  if grep -q 'package configuration file provided by "Qt6"' "$configure_log"; then
    echo "== no Qt 6 to build the window with: window_bench is left out"
    cmake --preset bench-console -B "$build" >/dev/null
    targets=(engine_bench)
  else
    cat "$configure_log" >&2
    rm -f "$configure_log"
    exit 1
  fi
fi
rm -f "$configure_log"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
bench=$build/bench/engine_bench
window_bench=$build/bench/window_bench
[ -x "$window_bench" ] && [ ${#targets[@]} -gt 1 ] || window_bench=

if [ "$(id -u)" -ne 0 ]; then
  "$bench"  # says why it measures nothing
  [ -z "$window_bench" ] || "$window_bench"
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log" "$log.out"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" "$log" | grep -v '^-$' | median; }

for ((i = 1; i <= rounds; i++)); do
  echo "== round $i of $rounds"
  "$bench" --benchmark_color=false >"$log.out" 2>&1 || { cat "$log.out"; exit 1; }
  sed -n '/^== summary/,/^figures:/p' "$log.out" | grep -v '^figures:' | sed 's/^/   /'
  grep '^figures:' "$log.out" >>"$log"
done
rm -f "$log.out"

ping_us=-
if command -v ping >/dev/null && ping -V 2>&1 | grep -q iputils; then
  echo "== iputils ping -f -c 5000 -q 127.0.0.1, $rounds times"
  for ((i = 1; i <= rounds; i++)); do
    # "... packets transmitted, ... received, ... time 41ms"
    ping -f -c 5000 -q 127.0.0.1 | sed -n 's/.*, time \([0-9]*\)ms.*/\1/p' |
      awk '{ printf "ping %.3f\n", $1 * 1000 / 5000 }' >>"$log"
  done
  ping_us=$(awk '$1 == "ping" { print $2 }' "$log" | median)
fi

echo
echo "== summary: medians over $rounds rounds (each round itself a median of 9 repetitions)"
printf 'engine            %s us/request\n' "$(field engine_us)"
printf 'bare loop         %s us/request\n' "$(field bare_us)"
printf 'ratio             %s engine/bare (target <= 1.10)\n' "$(field ratio)"
printf 'iputils ping -f   %s us/request (its own elapsed time / 5000)\n' "$ping_us"
printf 'write, 1 KB       %s ns\n' "$(field write_1k_ns)"
printf 'write, 1 MB       %s ns\n' "$(field write_1m_ns)"

[ -n "$window_bench" ] || exit 0
echo
# Its own summary follows its rounds: medians, ratios against their targets,
# peak memory.
"$window_bench" --rounds "$((rounds > 7 ? rounds : 7))" >"$log.out" 2>&1 || { cat "$log.out"; exit 1; }
grep -v '^figures:' "$log.out"
