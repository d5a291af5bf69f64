# Sourced by the tools that start the programs they build: says in one line
# what to run as root where this user could not ping with them.
#   ping_right_hint PROGRAM...
# Prints nothing and succeeds where the user needs no right: root, ping
# sockets open to one of the user's groups, or every PROGRAM holding
# cap_net_raw. Otherwise prints the line and fails.
ping_right_hint() {
  [ "$(id -u)" -eq 0 ] && return 0
  local low=1 high=0 g
  read -r low high </proc/sys/net/ipv4/ping_group_range || { low=1; high=0; }
  for g in $(id -G); do
    if [ "$g" -ge "$low" ] && [ "$g" -le "$high" ]; then return 0; fi
  done
  # getcap lives in /usr/sbin, which is not on an ordinary user's PATH.
  local getcap setcap_args="" prog have_cap=true
  getcap=$(command -v getcap || echo /usr/sbin/getcap)
  for prog in "$@"; do
    if ! { [ -x "$getcap" ] && "$getcap" "$prog" 2>/dev/null | grep -q cap_net_raw; }; then
      have_cap=false
    fi
    case $prog in
      /*) setcap_args+=" cap_net_raw+ep $prog" ;;
      *) setcap_args+=" cap_net_raw+ep $PWD/$prog" ;;
    esac
  done
  $have_cap && return 0
  echo "To ping, run as root: setcap$setcap_args (or open ping sockets to all: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\")"
  return 1
}
