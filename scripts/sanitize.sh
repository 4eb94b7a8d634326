#!/usr/bin/env bash
# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, assertions
# on (build-asan/). Any report fails the run (see scripts/sanitizer.sh).
#   1. Every unit test: the engine's (engine_tests, pattern_search_tests),
#      the window's (app.*), the fuzz targets' kept inputs, built and run in
#      build-asan/ with the sanitizers.
#   2. A representative part of the command-line tool's end-to-end tests:
#      the test programs of the Release build (build/, built here when
#      missing) run the sanitized tool (TESSARION_CLI names it). The part:
#      solving (one position, batches, jobs, interrupts, bad input and
#      output), read-outs, random positions, the tables (builds, status,
#      file faults, tables changed while mapped) and the benchmark. Left to
#      the Release run alone: the texts of help, usage, the README's
#      examples and documented names, the position forms (whose parser the
#      fuzz inputs cover) and the folder rule.
# The pattern-database tests read the table files of TESSARION_TABLE_CACHE
# (default build/table-cache, which scripts/test.sh fills); missing ones are
# built there first.
# Usage: scripts/sanitize.sh [extra ctest options for step 1...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer.sh
sanitizer_build
sanitizer_options "$sanitizer_build_dir/sanitizer-reports"
status=0
ctest --test-dir "$sanitizer_build_dir" --output-on-failure --parallel 2 --timeout 3600 \
  --output-log "$sanitizer_build_dir/ctest-output.txt" "$@" || status=$?
bash scripts/skipped-tests.sh "$sanitizer_build_dir" "$sanitizer_build_dir/ctest-output.txt"

release_dir=${TESSARION_BUILD_DIR:-build}
end_to_end='^(SolveCli|SolveCliWithTables|SolveCliJobs|Interrupts|InputFaults|OutputFaults|ReadoutCli|ReadoutCliWithTables|RandomCli|TablesCliTest|TablesCliMemory|MappedTablesCliWithTables|BenchCli)\.'
release_build "$release_dir" cli_tests
echo "The tool's end-to-end tests, from $release_dir/, against $sanitizer_build_dir/bin/tessarion-cli:"
TESSARION_CLI=$(realpath "$sanitizer_build_dir/bin/tessarion-cli") \
  ctest --test-dir "$release_dir" -R "$end_to_end" --output-on-failure --parallel 2 \
  --timeout 3600 --output-log "$sanitizer_build_dir/ctest-output-cli.txt" || status=$?
bash scripts/skipped-tests.sh "$release_dir" "$sanitizer_build_dir/ctest-output-cli.txt"
report_sanitizer_findings || status=1
exit "$status"
