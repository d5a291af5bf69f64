# Sourced by the tools that start the programs they build: says in one line
# what to run as root where this user could not ping with them.
#   ping_right_hint PROBE
# PROBE is the built tessaly-probe, the one program that may hold
# cap_net_raw (the window and the console never do). Prints nothing and
# succeeds where the user needs no right: root, ping sockets open to one of
# the user's groups, or PROBE holding cap_net_raw. Otherwise prints the line
# and fails.
ping_right_hint() {
  [ "$(id -u)" -eq 0 ] && return 0
  local low=1 high=0 g
  read -r low high </proc/sys/net/ipv4/ping_group_range || { low=1; high=0; }
  for g in $(id -G); do
    if [ "$g" -ge "$low" ] && [ "$g" -le "$high" ]; then return 0; fi
  done
  # getcap lives in /usr/sbin, which is not on an ordinary user's PATH.
  local getcap probe=$1
  getcap=$(command -v getcap || echo /usr/sbin/getcap)
  if [ -x "$getcap" ] && "$getcap" "$probe" 2>/dev/null | grep -q cap_net_raw; then return 0; fi
  case $probe in
    /*) ;;
    *) probe=$PWD/$probe ;;
  esac
  echo "To ping, run as root: setcap cap_net_raw+ep $probe (or open ping sockets to all: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\")"
  return 1
}
