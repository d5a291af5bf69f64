#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints a short summary:
# the engine against the bare socket loop in microseconds per request, their
# ratio, iputils ping -f as a point of comparison, and the cost of one
# transcript write at 1 KB and at 1 MB.
#
# Needs root for the raw ICMP socket; all traffic goes to 127.0.0.1.
#
#   bench/run.sh [ROUNDS]      ROUNDS runs of the whole benchmark (default 3)
#   BUILD_DIR=... bench/run.sh  build somewhere other than build/bench
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
rounds=${1:-3}
case $rounds in '' | *[!0-9]* | 0) echo "usage: $0 [ROUNDS]" >&2; exit 2 ;; esac

echo "== building engine_bench (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSALY_WITH_WINDOW=OFF \
  -DTESSALY_WITH_TESTS=OFF -DTESSALY_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target engine_bench >/dev/null
bench=$build/bench/engine_bench

if [ "$(id -u)" -ne 0 ]; then
  "$bench"  # says why it measures nothing
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT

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
