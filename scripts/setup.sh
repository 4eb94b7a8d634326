#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tessarion need, when
# they are missing, then configures and builds into build/ (Release).
# Usage: scripts/setup.sh [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_missing \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev libgl-dev libxxhash-dev \
  libgtest-dev libgmock-dev \
  fonts-dejavu-core

build_dir=${TESSARION_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
