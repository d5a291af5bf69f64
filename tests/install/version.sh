#!/usr/bin/env bash
# PROGRAM --version prints "NAME (Tessaly) VERSION" and nothing else, exits 0,
# and needs no display, even for the window program.
#   version.sh PROGRAM NAME VERSION
. "$(dirname "$0")/common.sh"
program=$1 name=$2 version=$3

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>"$scratch/err")
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$out" = "$name (Tessaly) $version" ] || fail "printed '$out'"
[ ! -s "$scratch/err" ] || fail "wrote to standard error: $(cat "$scratch/err")"
exit $((failures > 0))
