#!/usr/bin/env bash
# Builds Tessarion (installing what is missing) and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${TESSARION_BUILD_DIR:-build}
if [ -x "$build_dir/bin/tessarion" ]; then
  exec "$build_dir/bin/tessarion"
fi
exec "$build_dir/bin/tessarion-cli" --help
