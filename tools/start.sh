#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Tessaly.
#   bash tools/start.sh [HOST]
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target tessaly-console

bin=build/release/console/tessaly-console
# A raw ICMP socket needs root or cap_net_raw, as ping does.
if [ "$(id -u)" -ne 0 ] && ! getcap "$bin" | grep -q cap_net_raw; then
  echo "Granting cap_net_raw to $bin (sudo)"
  sudo setcap cap_net_raw+ep "$bin"
fi
exec "$bin" "${1:-127.0.0.1}"
