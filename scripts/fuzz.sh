#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, and runs each for a bounded
# time, starting from the inputs kept in tests/fuzz/corpus/<target>/.
# Inputs that reach new code gather in build-fuzz/corpus/<target>/. An input
# that fails a check or crashes is written to build-fuzz/findings/<target>/
# and fails the run; once the fault is mended, copy it into
# tests/fuzz/corpus/<target>/ so that the normal tests replay it.
#
# Usage: scripts/fuzz.sh [TARGET...]   (position_text, table_file; default all)
#   FUZZ_SECONDS   time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${build_packages[@]}" libgtest-dev libgmock-dev clang-14 libclang-rt-14-dev

seconds=${FUZZ_SECONDS:-60}
targets=("$@")
((${#targets[@]})) || targets=(position_text table_file)
build_dir=build-fuzz

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DTESSARION_SANITIZE=ON -DTESSARION_FUZZ=ON \
  -DTESSARION_BUILD_APP=OFF -DTESSARION_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
summary=()
for target in "${targets[@]}"; do
  corpus=$build_dir/corpus/$target
  findings=$build_dir/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$build_dir/$target.log
  echo "== $target: $seconds s"
  # The table target needs room for a whole 3360-entry table and its first byte.
  result=0
  "$build_dir/bin/${target}_fuzzer" "$corpus" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1 || result=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  kept=$(find "$corpus" -type f | wc -l)
  if ((result != 0)); then
    status=1
    grep -E "check failed|ERROR: |runtime error|SUMMARY" "$log" | head -20 || true
    summary+=("$target: FAULT after ${runs:-?} runs, see $log and $findings/")
  else
    summary+=("$target: ${runs:-?} runs in $seconds s, no fault; $kept inputs in $corpus")
  fi
done
printf '%s\n' "${summary[@]}"
exit "$status"
