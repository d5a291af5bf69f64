#!/usr/bin/env bash
# The window program's command line, with and without a display: --help and
# --version print and exit 0 and open no window; anything else is refused on
# one line of standard error with status 2, and no window opens either.
#   window_args.sh PROGRAM
. "$(dirname "$0")/common.sh"
program=$1

# With a display that would show a window, the program must still end by
# itself: a window would wait for the user and the time limit would end it.
for display in none offscreen; do
  run() {
    if [ "$display" = none ]; then
      timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"
    else
      timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" "$@"
    fi
  }
  for arg in --help -h; do
    out=$(run "$arg" 2>"$scratch/err"); status=$?
    [ "$status" -eq 0 ] || fail "$display: $arg: exit status $status"
    case $out in "Usage: tessaly "*) ;; *) fail "$display: $arg printed '$out'" ;; esac
    [ ! -s "$scratch/err" ] || fail "$display: $arg wrote to standard error"
  done
  out=$(run --version 2>"$scratch/err"); status=$?
  [ "$status" -eq 0 ] || fail "$display: --version: exit status $status"
  case $out in "tessaly (Tessaly) "*) ;; *) fail "$display: --version printed '$out'" ;; esac
  for arg in --bogus -x host; do
    out=$(run "$arg" 2>"$scratch/err"); status=$?
    [ "$status" -eq 2 ] || fail "$display: $arg: exit status $status"
    [ -z "$out" ] || fail "$display: $arg printed '$out'"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$display: $arg: not one line: $(cat "$scratch/err")"
  done
done
exit $((failures > 0))
