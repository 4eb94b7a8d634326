#!/usr/bin/env bash
# The node counts of the WebAssembly build are the native ones: the search
# benchmark of bench/ compiled by emscripten (build-web/bench/search_bench.js,
# run by Node.js) and the native one solve the same positions, one thread
# each, and must print the same signature. Parts of the Manhattan and
# walking-distance sets, and of the 100 random positions with WD + 5-5-5 and
# WD + 6-3-6 (the whole sets: bench/web_bench.sh).
#   signatures_test.sh WASM_BENCH_JS NATIVE_BENCH TABLE_FOLDER
set -euo pipefail
wasm_bench=$1
native_bench=$2
tables=$3

if ! command -v node >/dev/null 2>&1; then
  echo "skipped: Node.js is not installed"
  exit 77
fi
if [ ! -f "$wasm_bench" ]; then
  echo "skipped: the WebAssembly build is missing ($wasm_bench; bash scripts/web.sh --no-serve makes it)"
  exit 77
fi

signature() {
  "$@" --threads 1 --layout private --tables "$tables" | sed -n 's/^signature *//p'
}

failed=0
for set in "manhattan --heuristic manhattan --count 6" "wd --heuristic wd --count 2" \
  "random --heuristic wd555 --count 25" "random --heuristic wd636 --count 25"; do
  # shellcheck disable=SC2086
  native=$(signature "$native_bench" --set $set)
  # shellcheck disable=SC2086
  wasm=$(signature node --no-experimental-fetch "$wasm_bench" --set $set)
  if [ -n "$native" ] && [ "$native" = "$wasm" ]; then
    echo "ok   --set $set: $native nodes in both"
  else
    echo "FAIL --set $set: native ${native:-nothing}, WebAssembly ${wasm:-nothing}"
    failed=1
  fi
done
exit "$failed"
