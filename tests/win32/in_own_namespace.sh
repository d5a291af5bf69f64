#!/bin/sh
# Runs a command as root in a network namespace of its own with only
# loopback up; skips (77) without root.
set -eu
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: needs root for a raw socket in a namespace of its own"
  exit 77
fi
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
