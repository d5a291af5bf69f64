#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints every figure
# with its target: the engine against the bare socket loop in microseconds
# per request (engine_bench, ROUNDS paired rounds), iputils ping -f as a
# point of comparison, the cost of one transcript write at 1 KB and at 1 MB;
# then the main window against the console front end on the same
# 5000-request run with the window's own work taken apart, a 1000- against a
# 5000-request run in the window, the window's peak memory and start-up time
# next to a bare Qt dialog's with the same fonts and text (window_bench; left
# out where Qt 6 is missing).
#
# Needs root for the raw ICMP socket; all traffic goes to 127.0.0.1.
#
#   bench/run.sh [--busy N] [ROUNDS]
#       ROUNDS     rounds of each benchmark (default 9); each figure is the
#                  median of the rounds, shown with the lowest and highest
#       --busy N   N busy loops run beside the benchmarks, started before the
#                  first and stopped after the last (or when the script ends
#                  in any way), to show what a loaded machine does to the
#                  figures
#   BUILD_DIR=... bench/run.sh  build somewhere other than build/bench
#   JOBS=N bench/run.sh         at most N parallel jobs in the build (default:
#                               the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--busy N] [ROUNDS]" >&2; exit 2; }
number() { case $1 in '' | *[!0-9]*) return 1 ;; esac; }

busy=0
rounds=9
while [ $# -gt 0 ]; do
  case $1 in
    --busy) [ $# -ge 2 ] && number "$2" || usage; busy=$2; shift 2 ;;
    --busy=*) busy=${1#--busy=}; number "$busy" || usage; shift ;;
    *) number "$1" && [ "$1" -gt 0 ] || usage; rounds=$1; shift ;;
  esac
done

build=${BUILD_DIR:-build/bench}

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
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
bench=$build/bench/engine_bench
window_bench=$build/bench/window_bench
[ -x "$window_bench" ] && [ ${#targets[@]} -gt 1 ] || window_bench=

if [ "$(id -u)" -ne 0 ]; then
  "$bench"  # says why it measures nothing
  [ -z "$window_bench" ] || "$window_bench"
  exit 0
fi

log=$(mktemp)
busy_pids=()
stop_busy() {
  [ ${#busy_pids[@]} -eq 0 ] || kill "${busy_pids[@]}" 2>/dev/null || true
  busy_pids=()
}
trap 'stop_busy; rm -f "$log"' EXIT
trap 'exit 130' INT TERM

if [ "$busy" -gt 0 ]; then
  for ((i = 0; i < busy; i++)); do
    bash -c 'while :; do :; done' &
    busy_pids+=($!)
  done
  echo "== $busy busy loops running beside the benchmarks (pids ${busy_pids[*]})"
fi
load="quiet"
[ "$busy" -eq 0 ] || load="$busy busy loops beside"

echo "== engine_bench, $rounds rounds ($load)"
"$bench" --rounds "$rounds" --benchmark_color=false >"$log" 2>&1 || { cat "$log"; exit 1; }
grep -E '^(round |== |engine|bare loop|ratio|note:|on the processor|  (engine|bare|ratio)|TranscriptWrite/[0-9]+ )' "$log"

if command -v ping >/dev/null && ping -V 2>&1 | grep -q iputils; then
  pings=()
  for ((i = 1; i <= rounds; i++)); do
    # "... packets transmitted, ... received, ... time 41ms"
    pings+=("$(ping -f -c 5000 -q 127.0.0.1 | sed -n 's/.*, time \([0-9]*\)ms.*/\1/p' |
      awk '{ printf "%.3f", $1 * 1000 / 5000 }')")
  done
  printf '%s\n' "${pings[@]}" | sort -g | awk -v n="$rounds" '
    { v[NR] = $1 }
    END { printf "iputils ping -f   %s [%s-%s] us/request (its own elapsed time / 5000, %d rounds)\n",
          v[int((NR + 1) / 2)], v[1], v[NR], n }'
fi

[ -n "$window_bench" ] || exit 0
echo
echo "== window_bench, $rounds rounds ($load)"
"$window_bench" --rounds "$rounds" >"$log" 2>&1 || { cat "$log"; exit 1; }
grep -v '^figures:' "$log"
