#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Tessaly's window.
#   bash tools/start.sh
# The terminal front end is built alongside: build/release/console/tessaly-console HOST
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh --build
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tessaly tessaly-console

# Ping sockets need no right where the system opens them to this user's
# group; otherwise the programs need cap_net_raw, which only root can give.
# Either way the window starts.
if [ "$(id -u)" -ne 0 ]; then
  read -r low high </proc/sys/net/ipv4/ping_group_range || { low=1; high=0; }
  allowed=false
  for g in $(id -G); do
    if [ "$g" -ge "$low" ] && [ "$g" -le "$high" ]; then allowed=true; fi
  done
  if ! $allowed; then
    setcap=$(command -v setcap || echo /usr/sbin/setcap)
    have_cap=false
    if [ -x "$setcap" ]; then
      getcap=$(dirname "$setcap")/getcap
      if "$getcap" build/release/app/tessaly 2>/dev/null | grep -q cap_net_raw &&
         "$getcap" build/release/console/tessaly-console 2>/dev/null | grep -q cap_net_raw; then
        have_cap=true
      fi
    fi
    if ! $have_cap; then
      echo "To ping, run as root: setcap cap_net_raw+ep $PWD/build/release/app/tessaly cap_net_raw+ep $PWD/build/release/console/tessaly-console (or open ping sockets to all: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\")"
    fi
  fi
fi
echo "From a terminal: build/release/console/tessaly-console HOST"
exec build/release/app/tessaly
