#!/usr/bin/env bash
# Sourced by sanitize.sh and soak.sh: the build with AddressSanitizer and
# UndefinedBehaviorSanitizer and the options its programs run with.
#
# sanitizer_build [cmake options...]
#   Installs what is missing and builds build-asan/: Release tuning without
#   NDEBUG, so that the engine's invariants are checked too; no benchmarks.
#   The pattern-database tests read the table files of TESSARION_TABLE_CACHE
#   (default build/table-cache, which scripts/test.sh fills).
# release_build FOLDER TARGET...
#   Brings the given targets of the Release build in FOLDER up to date,
#   configuring it first as scripts/setup.sh does when it is not yet.
# sanitizer_options FOLDER
#   Exports the options for the programs started afterwards: the first error
#   ends the process with a failure, leaks are checked at every exit, and
#   the address and leak reports of every process, also of child processes
#   whose output a test may not show, are written into FOLDER (emptied
#   here). Reports of undefined behaviour go to the standard error of their
#   process, which then fails.
# report_sanitizer_findings
#   Shows the reports in that folder; fails when there are any.
sanitizer_build_dir=build-asan

sanitizer_build() {
  local cache=${TESSARION_TABLE_CACHE:-build/table-cache}
  mkdir -p "$cache"
  TESSARION_BUILD_DIR=$sanitizer_build_dir bash scripts/setup.sh \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" \
    -DTESSARION_SANITIZE=ON -DTESSARION_BUILD_BENCH=OFF \
    -DTESSARION_TABLE_CACHE="$(realpath "$cache")" "$@"
}

release_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTESSARION_TABLE_CACHE="$(realpath "${TESSARION_TABLE_CACHE:-build/table-cache}")" >/dev/null
  fi
  cmake --build "$dir" --parallel "$(nproc)" --target "$@"
}

sanitizer_options() {
  sanitizer_reports=$(realpath -m "$1")
  rm -rf "$sanitizer_reports"
  mkdir -p "$sanitizer_reports"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:log_path=$sanitizer_reports/asan"
  export LSAN_OPTIONS="log_path=$sanitizer_reports/lsan"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
}

report_sanitizer_findings() {
  local reports
  reports=$(find "$sanitizer_reports" -type f | sort)
  if [ -z "$reports" ]; then
    echo "Sanitizers: no reports."
    return 0
  fi
  echo "Sanitizers: $(echo "$reports" | wc -l) report(s):"
  local f
  for f in $reports; do
    echo "==== $f"
    cat "$f"
  done
  return 1
}
