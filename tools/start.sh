#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Tessaly's window.
#   bash tools/start.sh
# The terminal front end is built alongside: build/release/console/tessaly-console HOST
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target tessaly tessaly-console

# A raw ICMP socket needs root or cap_net_raw, as ping does.
for bin in build/release/app/tessaly build/release/console/tessaly-console; do
  if [ "$(id -u)" -ne 0 ] && ! getcap "$bin" | grep -q cap_net_raw; then
    echo "Granting cap_net_raw to $bin (sudo)"
    sudo setcap cap_net_raw+ep "$bin"
  fi
done
echo "From a terminal: build/release/console/tessaly-console HOST"
exec build/release/app/tessaly
