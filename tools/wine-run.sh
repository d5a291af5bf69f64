#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of the build's own:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is made on first use (about ten seconds) and then reused; it
# never lives in the user's home. Several tests may start at once: one of
# them makes the prefix, the others wait for it.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$prefix/.tessaly-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock -w 300 9
    if [ ! -f "$prefix/.tessaly-ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      touch "$prefix/.tessaly-ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
