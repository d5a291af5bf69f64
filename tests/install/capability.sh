#!/usr/bin/env bash
# An ordinary user pings with an installed console that holds cap_net_raw, as
# the package's postinst leaves it, and is refused without it. A program that
# holds the capability keeps none once it has started: neither it nor a
# plugin that the environment makes the window load can open a raw or a
# packet socket. Each run has a network namespace of its own with only
# loopback up (its ping sockets closed, as in any new namespace), so the raw
# socket is the one used and nothing leaves the machine. Needs root (to set
# the capability and to switch users).
#   capability.sh BUILD_DIR [PROBE_PLUGIN_DIR]
. "$(dirname "$0")/common.sh"
build=$1
probe_dir=${2:-}

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: needs root to set cap_net_raw and to run as another user"
  exit $SKIP
fi
for tool in setcap setpriv unshare ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit $SKIP; }
done

# nobody has to reach the copy, and writes only into its own directory.
chmod 755 "$scratch"
mkdir -m 777 "$scratch/nobody"
# The build tree may be closed to other users (a clone in a folder of mode
# 700): nobody loads the probe plugin from a copy of its own.
if [ -n "$probe_dir" ]; then
  cp -r "$probe_dir" "$scratch/probe"
  chmod -R a+rX "$scratch/probe"
  probe_dir=$scratch/probe
fi
cmake --install "$build" --prefix "$scratch/usr" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cmake --install failed"
  exit 1
}
console=$scratch/usr/bin/tessaly-console
window=$scratch/usr/bin/tessaly

# Runs "$@" as nobody without any inherited capability, in a namespace of
# its own; prints its output to $scratch/out and err, then the status.
as_nobody() {
  unshare --net -- sh -c 'ip link set lo up && exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@"' \
    sh "$@" >"$scratch/out" 2>"$scratch/err"
  echo $?
}

# Starts "$@" as nobody in the background, waits (10 s at most) until
# $scratch/nobody/ready exists or the output holds a reply, and prints the
# capability lines of its /proc status, then ends it.
status_while_running() {
  unshare --net -- sh -c '
    ip link set lo up
    setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@" >"$0/nobody/run.out" 2>&1 &
    pid=$!
    for i in $(seq 100); do
      if grep -q "^Reply from" "$0/nobody/run.out" 2>/dev/null || [ -e "$0/nobody/ready" ]; then break; fi
      sleep 0.1
    done
    grep -E "^(Cap(Inh|Prm|Eff|Amb)|NoNewPrivs):" /proc/$pid/status
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    exit 0' "$scratch" "$@"
}

setcap cap_net_raw+ep "$console" || { fail "setcap failed"; exit 1; }
status=$(as_nobody "$console" -c 2 -W 1000 --no-date 127.0.0.1)
[ "$status" -eq 0 ] || fail "with cap_net_raw: exit status $status; $(cat "$scratch/err")"
[ "$(grep -c '^Reply from 127.0.0.1: ' "$scratch/out")" -eq 2 ] || fail "with cap_net_raw: not two replies: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "with cap_net_raw: alerts: $(cat "$scratch/err")"

# Every capability gone for good once the console runs.
caps=$(status_while_running "$console" -c 3000 -W 1000 --no-date 127.0.0.1)
grep -q '^Reply from 127.0.0.1' "$scratch/nobody/run.out" || fail "the long run got no reply: $(cat "$scratch/nobody/run.out")"
for field in CapInh CapPrm CapEff CapAmb; do
  echo "$caps" | grep -Eq "^$field:[[:space:]]+0+\$" || fail "the running console still holds $field: $caps"
done
echo "$caps" | grep -Eq '^NoNewPrivs:[[:space:]]+1$' || fail "the running console may gain privileges again: $caps"

# A plugin named by the environment, loaded into the window that holds
# cap_net_raw, opens neither a raw nor a packet socket.
if [ -n "$probe_dir" ] && [ -x "$window" ]; then
  setcap cap_net_raw+ep "$window" || fail "setcap on the window failed"
  probe_out=$scratch/nobody/ready
  status_while_running env HOME="$scratch/nobody" QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$probe_dir" \
    QT_QPA_GENERIC_PLUGINS=tessalyprobe TESSALY_PROBE_OUT="$probe_out" "$window" >"$scratch/window.caps"
  if [ ! -s "$probe_out" ]; then
    fail "the window never loaded the probe plugin: $(cat "$scratch/nobody/run.out")"
  else
    grep -q '^raw=ok$' "$probe_out" && fail "a plugin opened a raw socket"
    grep -q '^packet=ok$' "$probe_out" && fail "a plugin opened a packet socket"
    grep -q '^raw=Operation not permitted$' "$probe_out" || fail "raw socket probe: $(cat "$probe_out")"
  fi
  grep -Eq '^CapEff:[[:space:]]+0+$' "$scratch/window.caps" || fail "the running window holds capabilities: $(cat "$scratch/window.caps")"
fi

setcap -r "$console" || { fail "setcap -r failed"; exit 1; }
status=$(as_nobody "$console" -c 2 -W 100 --no-date 127.0.0.1)
[ "$status" -eq 2 ] || fail "without cap_net_raw: exit status $status, not 2"
grep -q 'WSASocket() failed!' "$scratch/err" || fail "without cap_net_raw: no WSASocket() alert: $(cat "$scratch/err")"
grep -q 'net.ipv4.ping_group_range.*setcap cap_net_raw+ep' "$scratch/err" || fail "without cap_net_raw: no advice: $(cat "$scratch/err")"
! grep -q '^Reply from' "$scratch/out" || fail "without cap_net_raw: replies anyway"
exit $((failures > 0))
