#!/usr/bin/env bash
# Builds the window and the command-line tool into build/ (installing what is
# missing, with the window's desktop integration: the Wayland platform and
# the GTK theme) and opens the window. No tests, no benchmarks: see
# scripts/test.sh for those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --programs
exec "${TESSARION_BUILD_DIR:-build}/bin/tessarion"
