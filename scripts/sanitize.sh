#!/usr/bin/env bash
# Builds the whole test suite (engine, command-line tool, window) with
# AddressSanitizer and UndefinedBehaviorSanitizer, assertions on, into
# build-asan/, and runs it. Any report fails the run (see
# scripts/sanitizer.sh). The pattern-database tests read the table files of
# the Release build (build/table-cache, filled by scripts/test.sh); missing
# ones are built there first, which takes much longer under the sanitizers.
# Another folder: TESSARION_TABLE_CACHE=DIR.
# Usage: scripts/sanitize.sh [extra ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer.sh
sanitizer_build
sanitizer_options "$sanitizer_build_dir/sanitizer-reports"
status=0
ctest --test-dir "$sanitizer_build_dir" --output-on-failure --parallel 2 --timeout 3600 \
  --output-log "$sanitizer_build_dir/ctest-output.txt" "$@" || status=$?
bash scripts/skipped-tests.sh "$sanitizer_build_dir" "$sanitizer_build_dir/ctest-output.txt"
report_sanitizer_findings || status=1
exit "$status"
