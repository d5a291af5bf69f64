#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Tessaly's window.
#   bash tools/start.sh
# The terminal front end is built alongside: build/release/console/tessaly-console HOST
# JOBS=N bounds the build's parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh --build
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target tessaly tessaly-console tessaly-probe

# Ping sockets need no right where the system opens them to this user's
# group; otherwise the probe that the programs start needs cap_net_raw,
# which only root can give (the programs themselves never hold it). Either
# way the window starts.
source tools/ping_right.sh
ping_right_hint build/release/lib/tessaly/tessaly-probe || true
echo "From a terminal: build/release/console/tessaly-console HOST"
exec build/release/app/tessaly
