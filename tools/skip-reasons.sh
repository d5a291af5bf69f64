#!/usr/bin/env bash
# Says why the tests that a ctest run skipped were skipped: ctest itself
# only marks them "(Skipped)", and the reasons stay in its LastTest.log.
#   skip-reasons.sh BUILD_DIR CTEST_OUTPUT
# CTEST_OUTPUT is what ctest printed (its list of tests that did not run);
# each reason is printed once, with how many tests gave it and a few of
# their names.
set -eu
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] && [ -f "$2" ] || exit 0
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$2")
[ -n "$skipped" ] || exit 0
echo "Skipped tests, and why:"
awk -v names="$skipped" '
  BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
  # The last run of each test counts (ctest --repeat runs a test again).
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inout = 0; next }
  /^Output:$/ { inout = 1; text = ""; gtest = 0; script = ""; last = ""; getline; next }
  /^<end of output>$/ {
    if (inout && (name in wanted)) {
      why = text != "" ? text : (script != "" ? script : last)
      if (why == "") why = "(the test gave no reason)"
      reason[name] = why
    }
    inout = 0; next
  }
  inout {
    if (gtest && /^\[/) gtest = 0
    if (gtest) { text = text (text == "" ? "" : " ") $0; next }
    if (/: Skipped$/) { gtest = 1; next }
    if (script == "" && /^(SKIP|skip)/) script = $0
    if ($0 != "") last = $0
  }
  END {
    for (t in reason) { count[reason[t]]++; if (count[reason[t]] <= 3) some[reason[t]] = some[reason[t]] (count[reason[t]] > 1 ? ", " : "") t }
    for (r in count) {
      more = count[r] > 3 ? ", ..." : ""
      printf "%5d  %s  (%s%s)\n", count[r], r, some[r], more
    }
  }
' "$log" | sort -k1,1nr
