#!/usr/bin/env bash
# Says why each test that CTest skipped did not run, from the test's own
# output: a line "skipped: WHY" (the page's tests, which exit with 77), the
# line after "...: Skipped" (GoogleTest's GTEST_SKIP), or pytest's
# "SKIPPED [n] FILE:LINE: WHY" (with -rs). CTest's summary names the
# skipped tests only.
# Usage: scripts/skipped-tests.sh BUILD_DIR CTEST_OUTPUT
#   CTEST_OUTPUT: what ctest printed (ctest --output-log FILE)
set -euo pipefail
build_dir=$1
ctest_output=$2
log=$build_dir/Testing/Temporary/LastTest.log
[ -f "$ctest_output" ] && [ -f "$log" ] || exit 0
mapfile -t skipped < <(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped.*/\1/p' "$ctest_output")
((${#skipped[@]})) || exit 0
echo "Why the ${#skipped[@]} skipped test(s) did not run:"
awk -v names="$(printf '%s\n' "${skipped[@]}")" '
  BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; out = 0; after = 0; next }
  /^Output:$/ { out = 1; next }
  /^<end of output>$/ {
    if (name in wanted) { print "  " name ": " (why[name] == "" ? "(it gave no reason)" : why[name]) }
    out = 0; next
  }
  !out { next }
  after { add($0); after = 0; next }
  /^skipped: / { add(substr($0, 10)); next }
  /: Skipped$/ { after = 1; next }
  /^SKIPPED \[[0-9]+\] / { sub(/^SKIPPED \[[0-9]+\] /, ""); add($0); next }
  function add(text) {
    if (text == "" || index(why[name], text)) return
    why[name] = why[name] == "" ? text : why[name] "; " text
  }
' "$log"
