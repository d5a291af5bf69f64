#!/bin/bash
# Runs a Windows program under Wine, in Wine prefixes of the build's own:
#   wine-run.sh DIR PROGRAM.exe [ARGUMENTS...]
#
# DIR/base is a full prefix, made on first use (about ten seconds, 600 MB)
# and then reused; nothing lives in the user's home. Wine's socket calls are
# carried out by its wineserver, in the network namespace where that server
# was started. So each network namespace gets a prefix of its own,
# DIR/ns-<namespace inode>: its own registry and devices, the base's drive C
# by link, and so its own wineserver, started inside that namespace. Making
# one costs a few milliseconds. Several runs may start at once: one of them
# makes a prefix, the others wait for it.
set -eu
dir=$(realpath -m "$1")
shift
. "$(dirname "$(realpath "$0")")/wine-base.sh"

ns=$(stat -L -c %i /proc/self/ns/net)
prefix="$dir/ns-$ns"
if [ ! -f "$prefix/.tessaly-ready" ]; then
  (
    flock -w 60 9
    if [ ! -f "$prefix/.tessaly-ready" ]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      cp -a "$base/dosdevices" "$base"/*.reg "$base/.update-timestamp" "$prefix/"
      ln -s "$base/drive_c" "$prefix/drive_c"
      touch "$prefix/.tessaly-ready"
    fi
  ) 9>"$dir/ns-$ns.lock"
fi
export WINEPREFIX="$prefix"
# Start the prefix's wineserver and Wine's own background processes
# (services, devices) ourselves, on /dev/null: started by the program,
# they would hold its output pipes open until the server ends, and the
# caller (ctest) would wait for that. The server stays 10 s after its last
# program; when one is running already, this start just fails. Every
# descriptor beyond the standard three is closed for them too: a caller's
# pipe may sit there as well.
(
  for fd in $(ls /proc/$$/fd); do
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  if wineserver -p10 </dev/null >/dev/null 2>&1; then
    wine wineboot.exe </dev/null >/dev/null 2>&1 || true
  fi
)
exec wine "$@"
