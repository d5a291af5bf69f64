#!/bin/bash
# What tessaly-console.exe writes, byte for byte, as Windows programs write
# text: CR LF line ends; and arguments that the ANSI code page cannot hold
# (Chinese, under Wine's code page 1252) come through whole, in UTF-8.
#   console_output_test.sh WINE_RUN WINE_DIR CONSOLE_EXE
set -uo pipefail
wine_run=$1
wine_dir=$2
console=$3
export LC_ALL=C.UTF-8  # Wine reads the Unix arguments in this locale
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$wine_run" "$wine_dir" "$console" --version | od -An -c | tr -s ' \n' ' ')
expected=$(printf 'tessaly-console (Tessaly) 1.0.0.1\r\n' | od -An -c | tr -s ' \n' ' ')
[ "$out" = "$expected" ] || fail "--version wrote:$out"

help=$("$wine_run" "$wine_dir" "$console" --help)
lines=$(printf '%s' "$help" | grep -c '')
crlf=$(printf '%s' "$help" | grep -c $'\r$')
[ "$lines" -gt 3 ] && [ "$lines" -eq "$crlf" ] || fail "--help: $crlf of $lines lines end with CR LF"

err=$("$wine_run" "$wine_dir" "$console" --主机 2>&1 >/dev/null)
status=$?
expected=$(printf "tessaly-console: unknown option '--主机'\r\nTry 'tessaly-console --help' for more information.\r")
[ "$status" -eq 2 ] || fail "a bad option gave status $status"
[ "$err" = "$expected" ] || fail "a bad option in Chinese wrote: $(printf '%s' "$err" | od -An -c)"

[ "$failures" -eq 0 ] && echo "console output: CR LF line ends, UTF-8 arguments"
exit $((failures > 0))
