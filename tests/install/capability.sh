#!/usr/bin/env bash
# The right to raw sockets, as the package leaves it: cap_net_raw on the
# probe alone. An ordinary user pings through the probe where ping sockets
# are closed, and is refused without its capability. The running probe holds
# no capability, may gain none, and gives no other process of the user its
# descriptors; the front ends hold no right and no raw socket, so that code
# the environment makes them load (a preloaded library in the console, a
# toolkit plugin in the window) can neither forge a datagram nor open a raw
# socket: a capture in the peer's namespace sees none of what it tried.
# Everything runs in two network namespaces of the test's own joined by a
# veth pair, their ping sockets closed as in any new namespace. Needs root
# (to set the capability, make namespaces and switch users).
#   capability.sh BUILD_DIR PRELOAD CAPTURE THIEF [PLUGIN_DIR]
. "$(dirname "$0")/common.sh"
build=$1 preload=$2 capture=$3 thief=$4
plugins=${5:-}

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to set cap_net_raw, make namespaces and run as another user"
  exit $SKIP
fi
for tool in setcap getcap setpriv ip readelf; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit $SKIP; }
done

ns=tessaly-cap-$$
client=$ns-c peer=$ns-p
peer_addr=10.77.5.2
cleanup() {
  ip netns del "$client" 2>/dev/null
  ip netns del "$peer" 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}

# nobody has to reach the copy, and writes only into its own directory.
chmod 755 "$scratch"
mkdir -m 777 "$scratch/nobody"
# The build tree may be closed to other users (a clone in a folder of mode
# 700): nobody loads the attack plugin from a copy of its own.
if [ -n "$plugins" ]; then
  cp -r "$plugins" "$scratch/plugins"
  chmod -R a+rX "$scratch/plugins"
  plugins=$scratch/plugins
fi
cmake --install "$build" --prefix "$scratch/usr" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cmake --install failed"
  exit 1
}
console=$scratch/usr/bin/tessaly-console
window=$scratch/usr/bin/tessaly
probe=$scratch/usr/lib/tessaly/tessaly-probe
mkdir -m 755 "$scratch/tools"
cp "$preload" "$capture" "$thief" "$scratch/tools/"
chmod 755 "$scratch/tools"/*
preload=$scratch/tools/$(basename "$preload")
capture=$scratch/tools/$(basename "$capture")
thief=$scratch/tools/$(basename "$thief")

# The probe needs the C library and nothing else.
[ -x "$probe" ] || { fail "no probe at $probe"; exit 1; }
needed=$(readelf -d "$probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "the probe needs more than the C library: $needed"

# The right on the probe alone, as the postinst grants it.
setcap cap_net_raw+ep "$probe" || { fail "setcap failed"; exit 1; }
caps=$(getcap -r "$scratch/usr" 2>/dev/null)
[ "$caps" = "$probe cap_net_raw=ep" ] || fail "getcap shows more or less than the probe: $caps"

ip netns add "$client" && ip netns add "$peer" || { fail "could not make namespaces"; exit 1; }
ip -n "$client" link add tc type veth peer name tp netns "$peer"
ip -n "$client" addr add 10.77.5.1/24 dev tc
ip -n "$peer" addr add "$peer_addr/24" dev tp
for n in "$client" "$peer"; do
  ip -n "$n" link set lo up
done
ip -n "$client" link set tc up
ip -n "$peer" link set tp up

# "$@" as nobody in the client namespace, without inherited capabilities.
as_nobody() {
  ip netns exec "$client" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@"
}
caps_of() { grep -E '^(Cap(Inh|Prm|Eff|Amb)|NoNewPrivs):' "/proc/$1/status"; }
holds_none() {
  local field
  for field in CapInh CapPrm CapEff CapAmb; do
    echo "$1" | grep -Eq "^$field:[[:space:]]+0+\$" || return 1
  done
}
# Waits (10 s at most) until file $1 holds a line matching $2.
wait_for() {
  local i
  for i in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# An ordinary user pings the peer through the probe.
as_nobody "$console" -c 2 -W 1000 --no-date "$peer_addr" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 0 ] || fail "through the probe: exit status $status; $(cat "$scratch/err")"
[ "$(grep -c "^Reply from $peer_addr: " "$scratch/out")" -eq 2 ] || fail "through the probe: not two replies: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "through the probe: alerts: $(cat "$scratch/err")"

# A long run: the probe under it and the console itself.
(exec ip netns exec "$client" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
  "$console" -c 3000 -W 1000 --no-date "$peer_addr" >"$scratch/nobody/run.out" 2>&1) &
run=$!
if ! wait_for "$scratch/nobody/run.out" '^Reply from'; then
  fail "the long run got no reply: $(cat "$scratch/nobody/run.out")"
else
  probe_pid=$(ps -o pid= --ppid "$run" | tr -d ' ' | head -n 1)
  if [ -z "$probe_pid" ]; then
    fail "no probe runs under the console"
  else
    [ "$(cat "/proc/$probe_pid/comm")" = tessaly-probe ] || fail "the console's child is $(cat "/proc/$probe_pid/comm")"
    probe_caps=$(caps_of "$probe_pid")
    holds_none "$probe_caps" || fail "the running probe holds capabilities: $probe_caps"
    echo "$probe_caps" | grep -Eq '^NoNewPrivs:[[:space:]]+1$' || fail "the running probe may gain privileges: $probe_caps"
    # Not dumpable: its descriptors stay its own, against the same user...
    as_nobody "$thief" "$probe_pid" >"$scratch/thief.probe" 2>&1 && fail "took descriptors from the probe: $(cat "$scratch/thief.probe")"
    grep -q '^refused: Operation not permitted' "$scratch/thief.probe" || fail "the thief was not refused by the probe: $(cat "$scratch/thief.probe")"
    # ...who takes what it likes from the console, which holds nothing worth
    # it (where Yama lets a process trace only its own children, not even that).
    if [ "$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)" -eq 0 ]; then
      as_nobody "$thief" "$run" >"$scratch/thief.console" 2>&1 || fail "the thief took nothing from the console: $(cat "$scratch/thief.console")"
    fi
  fi
  console_caps=$(caps_of "$run")
  holds_none "$console_caps" || fail "the running console holds capabilities: $console_caps"
  # The probe never outlives its client.
  kill -KILL "$run"
  wait "$run" 2>/dev/null
  if [ -n "${probe_pid:-}" ]; then
    for i in $(seq 50); do [ -d "/proc/$probe_pid" ] || break; sleep 0.1; done
    [ ! -d "/proc/$probe_pid" ] || fail "the probe outlived its killed console"
  fi
fi

# A front end started with cap_net_raw all the same (ambient, as a service
# manager may hand it on) gives it up before anything else runs, and pings
# through the probe like any user.
if command -v capsh >/dev/null; then
  (exec ip netns exec "$client" capsh --keep=1 --user=nobody --inh=cap_net_raw --addamb=cap_net_raw -- \
    -c "exec '$console' -c 3000 -W 1000 --no-date $peer_addr" >"$scratch/nobody/ambient.out" 2>&1) &
  run=$!
  if wait_for "$scratch/nobody/ambient.out" '^Reply from'; then
    ambient_caps=$(caps_of "$run")
    holds_none "$ambient_caps" || fail "a console given cap_net_raw kept it: $ambient_caps"
    [ -n "$(ps -o pid= --ppid "$run")" ] || fail "a console given cap_net_raw pings without the probe"
  else
    fail "a console given cap_net_raw got no reply: $(cat "$scratch/nobody/ambient.out")"
  fi
  kill -KILL "$run" 2>/dev/null
  wait "$run" 2>/dev/null
fi

# Code loaded into a front end tries every socket it finds while the peer's
# namespace captures what arrives. $1 names the front end; the rest runs it.
attack() {
  local who=$1
  shift
  local report=$scratch/nobody/attack.$who
  ip netns exec "$peer" "$capture" 12000 >"$scratch/capture.$who" 2>&1 &
  local cap=$!
  wait_for "$scratch/capture.$who" '^ready' || fail "the capture did not start: $(cat "$scratch/capture.$who")"
  # The capture sees what does reach the peer: a run of the console's own.
  as_nobody "$console" -c 1 -W 1000 --no-date "$peer_addr" >/dev/null 2>&1
  as_nobody env TESSALY_ATTACK_OUT="$report" TESSALY_ATTACK_DEST="$peer_addr" TESSALY_ATTACK_MS=4000 "$@" \
    >"$scratch/attack.$who.out" 2>&1
  kill "$cap" 2>/dev/null
  wait "$cap" 2>/dev/null
  if [ ! -s "$report" ]; then
    fail "$who: the attack never ran: $(cat "$scratch/attack.$who.out")"
    return
  fi
  grep -q '^raw=Operation not permitted$' "$report" || fail "$who: a raw socket for the attack: $(grep '^raw=' "$report")"
  ! grep -q 'hdrincl=ok' "$report" || fail "$who: IP_HDRINCL was set on a socket: $(cat "$report")"
  ! grep -q 'forged=ok' "$report" || fail "$who: a forged datagram was sent: $(cat "$report")"
  ! grep -q '^forged ' "$scratch/capture.$who" || fail "$who: a forged datagram reached the peer: $(cat "$scratch/capture.$who")"
  grep -q "^echo 10.77.5.1$" "$scratch/capture.$who" || fail "$who: the capture saw no request at all"
}

# The console during a run: a preloaded library (the console holds no right,
# so the loader takes it) sees the channel to the probe and uses it.
attack console env LD_PRELOAD="$preload" ASAN_OPTIONS=verify_asan_link_order=0 "$console" -c 1500 -W 1000 --no-date "$peer_addr"
grep -q 'socket domain=1 type=5' "$scratch/nobody/attack.console" ||
  fail "console: the attack never saw the probe's channel: $(cat "$scratch/nobody/attack.console")"
grep -q 'channel request=ok' "$scratch/nobody/attack.console" || fail "console: the attack sent the probe nothing"
grep -q 'packet pipe' "$scratch/nobody/attack.console" ||
  fail "console: the attack never saw the pipe of the probe's requests: $(cat "$scratch/nobody/attack.console")"

# The window: a toolkit plugin named by the environment.
# It types a host and Enter into the window as a user would, so that the
# attack meets a run too; the peer answers nothing, so each request waits.
if [ -n "$plugins" ] && [ -x "$window" ]; then
  ip netns exec "$peer" sysctl -q net.ipv4.icmp_echo_ignore_all=1
  attack window timeout -s KILL 6 env HOME="$scratch/nobody" QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" \
    QT_QPA_GENERIC_PLUGINS=tessalyattack TESSALY_ATTACK_PING="$peer_addr" "$window"
  grep -q 'socket domain=1 type=5' "$scratch/nobody/attack.window" ||
    fail "window: the attack never met a run: $(cat "$scratch/nobody/attack.window")"
fi

setcap -r "$probe" || { fail "setcap -r failed"; exit 1; }
as_nobody "$console" -c 2 -W 100 --no-date "$peer_addr" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 2 ] || fail "without cap_net_raw: exit status $status, not 2"
grep -q 'WSASocket() failed!' "$scratch/err" || fail "without cap_net_raw: no WSASocket() alert: $(cat "$scratch/err")"
grep -q "net.ipv4.ping_group_range.*setcap cap_net_raw+ep $probe\`" "$scratch/err" || fail "without cap_net_raw: no advice: $(cat "$scratch/err")"
! grep -q '^Reply from' "$scratch/out" || fail "without cap_net_raw: replies anyway"
exit $((failures > 0))
