#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, then prints every figure
# with its target: the engine against the bare socket loop in microseconds
# per request (engine_bench: pairs of runs, engine then bare, four pairs
# a round, at least 15 pairs), the engine through
# tessaly-probe against the bare loop on a raw socket with the share of its
# loopback replies that show time=0ms (root flooding, which no user does:
# a figure without a target), iputils ping -f as a
# point of comparison, the cost of one transcript write at 1 KB and at 1 MB;
# how late a receive time-out ends, how soon a time-out of zero returns,
# how soon SIGINT ends the console's wait, and root's 100 requests against
# an ordinary user's paced ones (timing_bench);
# the console as an ordinary user on a ping socket and through the probe,
# paced, against its paced time and iputils ping -i 0.002, with the share of
# loopback replies at time=0ms on each path (root's raw socket beside them;
# the probe's row holds the probe's target);
# then the main window against the console front end on the same
# 5000-request run with the window's own work taken apart, the same run with
# the reply-time graph open beside the window, a 1000- against a
# 5000-request run in the window, the window's peak memory and start-up time
# next to a bare Qt dialog's with the same fonts and text (window_bench; left
# out where Qt 6 is missing); then, where mingw-w64 and Wine are there, the
# Windows window against the Windows console, both under Wine, taking turns
# on the same 5000 requests at a time-out of 0 (the median of the pairs'
# ratios), the same with the reply-time graph open beside the window (its
# pairs taking turns with those), Esc to the statistics in the window, and
# the window's Clear of 5000 and of 20,000 lines with its answer to WM_NULL
# meanwhile, timed apart from the runs (win32_window_bench, preset
# bench-windows).
#
# Needs root for the raw ICMP socket; all traffic goes to 127.0.0.1.
#
#   bench/run.sh [--busy N] [ROUNDS]
#       ROUNDS     rounds of each benchmark (default 15); each figure is the
#                  median of the rounds, shown with the lowest and highest;
#                  each ratio is the median of its pairs' own, each pair two
#                  runs back to back, the pairs taking turns A B A B ...,
#                  at least 15 pairs whatever ROUNDS says (the window
#                  against the console: at least 45)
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
rounds=15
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
targets=(engine_bench timing_bench window_bench tessaly-console tessaly-probe)
echo "== building ${targets[*]} (preset bench, Release) in $build"
configure_log=$(mktemp)
if ! cmake --preset bench -B "$build" >"$configure_log" 2>&1; then
  if grep -q 'package configuration file provided by "Qt6"' "$configure_log"; then
    echo "== no Qt 6 to build the window with: window_bench is left out"
    cmake --preset bench-console -B "$build" >/dev/null
    targets=(engine_bench timing_bench tessaly-console tessaly-probe)
  else
    cat "$configure_log" >&2
    rm -f "$configure_log"
    exit 1
  fi
fi
rm -f "$configure_log"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
bench=$build/bench/engine_bench
timing_bench=$build/bench/timing_bench
window_bench=$build/bench/window_bench
[ -x "$window_bench" ] && [ "${targets[2]}" = window_bench ] || window_bench=
console=$build/console/tessaly-console
probe=$build/lib/tessaly/tessaly-probe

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
grep -E '^(round |== |engine|bare loop|bare raw|probe |ratio|note:|the relay|replies through|on the processor|  (engine|bare|ratio)|TranscriptWrite/[0-9]+ )' "$log"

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

# The paths users get: the console as user nobody on a ping socket and
# through the probe (its copy holding cap_net_raw), each in a namespace of
# its own, 1000 requests to 127.0.0.1 paced 2 ms apart, against the paced
# time and against iputils ping -i 0.002 as the same user on the same path
# where that runs (through the probe's path it needs a right of its own);
# and root's raw socket, unpaced. For each, the share of replies that show
# time=0ms and how many show 2 ms or more.
users_dir=$(mktemp -d)
chmod 755 "$users_dir"
mkdir -p "$users_dir/console" "$users_dir/lib/tessaly"
cp "$console" "$users_dir/console/"
cp "$probe" "$users_dir/lib/tessaly/"
chmod -R a+rX "$users_dir"
setcap cap_net_raw+ep "$users_dir/lib/tessaly/tessaly-probe"
trap 'stop_busy; rm -f "$log"; rm -rf "$users_dir"' EXIT
echo
echo "== the console on each path, 1000 requests to 127.0.0.1, $rounds rounds ($load)"
for path in ping probe raw; do
  unshare --net -- bash -c '
    ip link set lo up
    case $1 in
      ping) sysctl -q net.ipv4.ping_group_range="0 2147483647"; as=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all) ;;
      probe) sysctl -q net.ipv4.ping_group_range="1 0"; as=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all) ;;
      raw) as=() ;;
    esac
    now() { date +%s%N; }
    for ((i = 1; i <= $3; i++)); do
      t0=$(now)
      out=$("${as[@]}" "$2/console/tessaly-console" -c 1000 --no-date 127.0.0.1)
      t1=$(now)
      zero=$(grep -c "time=0ms" <<<"$out" || true)
      late=$(grep -Ec "time=([2-9]|[0-9]{2,})ms" <<<"$out" || true)
      ping_ms=-
      if [ "$1" != raw ] && command -v ping >/dev/null && ping -V 2>&1 | grep -q iputils; then
        ping_ms=$("${as[@]}" ping -i 0.002 -c 1000 -q 127.0.0.1 2>/dev/null |
          sed -n "s/.*, time \([0-9]*\)ms.*/\1/p")
        [ -n "$ping_ms" ] || ping_ms=-
      fi
      echo "$1 $(( (t1 - t0) / 1000000 )) $zero $late $ping_ms"
    done' sh "$path" "$users_dir" "$rounds"
done >"$log" 2>&1 || { cat "$log"; exit 1; }
for path in ping probe raw; do
  awk -v p="$path" -v n="$rounds" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return a[int((k + 1) / 2)]
    }
    $1 == p { k++; ms[k] = $2; mss[k] = $2; zero[k] = $3; zs[k] = $3; lt += $4; if ($4 > ml) ml = $4; if ($5 != "-") { pk++; pm[pk] = $5 } }
    END {
      if (k == 0) exit
      lo = hi = zs[1]; for (i = 2; i <= k; i++) { if (zs[i] < lo) lo = zs[i]; if (zs[i] > hi) hi = zs[i] }
      mlo = mhi = mss[1]; for (i = 2; i <= k; i++) { if (mss[i] < mlo) mlo = mss[i]; if (mss[i] > mhi) mhi = mss[i] }
      name = p == "ping" ? "user, ping socket" : p == "probe" ? "user, probe      " : "root, raw socket "
      if (p == "raw") printf "%s %d ms for 1000 requests, not paced (median)", name, median(ms, k)
      else {
        # 999 gaps of 2 ms between the first request and the last
        paced = 1998
        mt = median(ms, k)
        printf "%s %d ms [%d-%d] for 1000 requests paced 2 ms apart (median; paced time %d ms", name, mt, mlo, mhi, paced
        if (pk > 0) printf ", iputils ping -i 0.002 as the same user %d ms)", median(pm, pk)
        else printf ", iputils ping -i 0.002 does not run as that user here)"
      }
      share = median(zero, k) / 10
      printf "\n                  %.1f%% of replies at time=0ms [%.1f-%.1f], %d at 2 ms or more in all %d rounds (%d at most in one)",
             share, lo / 10, hi / 10, lt, k, ml
      printf "\n"
      if (p == "probe")
        printf "                  %.3f x the paced time (target: at least 90%% at time=0ms, at most 5 a round at 2 ms or more, at most 1.02 x the paced time: %s)\n",
               mt / paced, ((share >= 90 && ml <= 5 && mt <= 1.02 * paced) ? "ok" : "MISSED")
    }' "$log"
done
echo
echo "== timing_bench, $rounds rounds ($load): time-outs, a stop, root's pace against a user's"
unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$timing_bench" --rounds "$rounds" >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
cat "$log"

if [ -n "$window_bench" ]; then
  echo
  echo "== window_bench, $rounds rounds ($load)"
  "$window_bench" --rounds "$rounds" >"$log" 2>&1 || { cat "$log"; exit 1; }
  grep -v '^figures:' "$log"
fi

command -v i686-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null || exit 0
echo
# At least 15 pairs, as every ratio here, whatever ROUNDS says.
wine_rounds=$((rounds < 15 ? 15 : rounds))
echo "== the Windows window and console under Wine, $wine_rounds rounds ($load)"
wbuild=build/bench-windows
cmake --preset bench-windows >/dev/null
cmake --build --preset bench-windows -j "${JOBS:-$(nproc)}" --target win32_window_bench tessaly-console >/dev/null
# A network namespace of its own for each program: only loopback, and
# 127.0.0.2 silent (its echo requests dropped), for the run that Esc stops.
in_net() {
  unshare --net -- sh -c '
    ip link set lo up
    printf "table ip tessaly_bench {\n chain in {\n  type filter hook input priority 0;\n  ip daddr 127.0.0.2 icmp type echo-request drop\n }\n}\n" | nft -f -
    exec "$@"' sh "$@"
}
# The console and the window take turns (console, window, console, ...),
# both under the one Wine server of the namespace's prefix: a machine whose
# pace drifts weighs on both alike, and each pair gives a ratio. The
# console's time is its 5000-request run less a 1-request run just before
# it (the program's own start); the benchmark program starts the console
# itself.
console_exe="Z:$(realpath "$wbuild/console/tessaly-console.exe" | tr / '\\')"
in_net tools/wine-window-run.sh "$wbuild/wine" "$wbuild/bench/win32/win32_window_bench.exe" "$wine_rounds" "$console_exe" \
  >"$log" 2>&1 || { cat "$log"; exit 1; }
grep '^round ' "$log"
figures=$(sed -n 's/^figures: //p' "$log")
figure() { printf '%s\n' "$figures" | sed -n "s/.*\(^\| \)$1=\([0-9.]*\).*/\2/p"; }
echo "console (Wine)    $(figure console_5000_ms) ms for 5000 requests at time-out 0 (median; Wine's start taken out), $(figure console_lost) lost in all"
# "ok" when each figure given is within its limit, "MISSED" otherwise (a
# figure missing from the benchmark's output counts as missed).
holds() {
  awk -v limit="$1" 'BEGIN { ok = 1; n = 0 } { for (i = 1; i <= NF; i++) { n++; if ($i == "" || $i + 0 > limit + 0) ok = 0 } }
    END { print (ok && n > 0) ? "ok" : "MISSED" }' <<<"${*:2}"
}
echo "window (Wine)     $(figure window_5000_ms) ms for the same run (median), $(figure lost) lost in all (target: none: $(holds 0 "$(figure lost)"))"
echo "ratio             $(figure pair_ratio) [$(figure pair_ratio_min)-$(figure pair_ratio_max)] window / console (median of the $wine_rounds pairs' ratios; target: at most 1.2: $(holds 1.2 "$(figure pair_ratio)"))"
echo "with the graph    $(figure graph_5000_ms) ms for the same run with the reply-time graph open beside the window (median), $(figure graph_lost) lost in all (target: none: $(holds 0 "$(figure graph_lost)"))"
echo "ratio (graph)     $(figure graph_pair_ratio) [$(figure graph_pair_ratio_min)-$(figure graph_pair_ratio_max)] window with the graph open / console (median of the $wine_rounds pairs' ratios; target: at most 1.2: $(holds 1.2 "$(figure graph_pair_ratio)"))"
echo "Esc to statistics $(figure esc_ms) ms in the window, 5000 lines above (median; target: at most 100: $(holds 100 "$(figure esc_ms)"))"
echo "Clear             $(figure clear5000_ms) ms in the window with 5000 lines, $(figure clear20000_ms) ms with 20000 (medians; target: at most 500: $(holds 500 "$(figure clear5000_ms) $(figure clear20000_ms)"))"
echo "Clear's WM_NULL   $(figure clear20000_null_ms) ms at worst for the window to answer during the Clear of 20000 lines (median; target: at most 250: $(holds 250 "$(figure clear20000_null_ms)"))"
