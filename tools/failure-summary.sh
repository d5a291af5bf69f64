#!/usr/bin/env bash
# Says which tests a ctest run failed, each with the end of what it printed:
# with many jobs at once ctest's own output interleaves, and a long run is
# often read from its end only.
#   failure-summary.sh PRESET BUILD_DIR CTEST_OUTPUT
set -eu
preset=$1 log=$2/Testing/Temporary/LastTest.log
[ -f "$3" ] || exit 0
failed=$(sed -n '/tests FAILED:$/,$ s/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$3")
[ -n "$failed" ] || exit 0
echo "preset $preset: $(printf '%s\n' "$failed" | wc -l) tests failed"
[ -f "$log" ] || { printf '  %s\n' "$failed"; exit 0; }
awk -v names="$failed" -v keep=12 '
  BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Output:$/ { inout = 1; count = 0; getline; next }
  /^<end of output>$/ {
    # The last run of each test counts (ctest --repeat runs a test again).
    if (inout && (name in wanted)) {
      text = ""
      for (i = (count > keep ? count - keep + 1 : 1); i <= count; i++) text = text "    | " line[i] "\n"
      tail[name] = text
    }
    inout = 0; next
  }
  inout { line[++count] = substr($0, 1, 200) }
  END {
    for (i = 1; i <= n; i++) {
      printf "  %s\n", list[i]
      printf "%s", tail[list[i]]
    }
  }' "$log"
