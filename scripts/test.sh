#!/usr/bin/env bash
# Builds everything into build/ (installing what is missing) and runs the
# whole test suite. Extra arguments go to ctest, e.g. -R solve or -E pattern.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${TESSARION_BUILD_DIR:-build}
status=0
ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 1800 \
  --output-log "$build_dir/ctest-output.txt" "$@" || status=$?
bash scripts/skipped-tests.sh "$build_dir" "$build_dir/ctest-output.txt"
exit "$status"
