#!/usr/bin/env bash
# Installs the Debian packages that building Tessarion needs, when they are
# missing, then configures and builds into build/ (Release; another folder:
# TESSARION_BUILD_DIR).
#   scripts/setup.sh [extra cmake options...]
#       everything: the programs, the Python module, the tests (GoogleTest,
#       pytest), the benchmarks, and the page in WebAssembly (scripts/web.sh)
#       with the browser its test drives
#   scripts/setup.sh --programs
#       only the window and the command-line tool, with the window's desktop
#       integration (the Wayland platform, the GTK theme); an already configured
#       folder keeps its options, so a rerun with nothing changed only asks
#       Ninja, which finds nothing to do
set -euo pipefail
cd "$(dirname "$0")/.."

programs_only=false
if [ "${1:-}" = --programs ]; then
  programs_only=true
  shift
fi

source scripts/packages.sh
packages=("${build_packages[@]}" "${window_packages[@]}" fonts-dejavu-core)
if $programs_only; then
  packages+=(qt6-wayland qt6-gtk-platformtheme)
else
  packages+=(libgtest-dev libgmock-dev "${python_packages[@]}" "${python_test_packages[@]}")
fi
install_missing "${packages[@]}"

build_dir=${TESSARION_BUILD_DIR:-build}
# The table files the tests read: build/table-cache unless
# TESSARION_TABLE_CACHE names a folder that outlives the build (CI keeps one).
if [ -n "${TESSARION_TABLE_CACHE:-}" ]; then
  mkdir -p "$TESSARION_TABLE_CACHE"
  set -- -DTESSARION_TABLE_CACHE="$(realpath "$TESSARION_TABLE_CACHE")" "$@"
fi
if $programs_only; then
  # No Python module in a folder of its own (pybind11 may be installed all
  # the same); a folder configured by test.sh has it, and it is built too,
  # so that `cmake --install` finds everything it installs.
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTESSARION_BUILD_TESTS=OFF -DTESSARION_BUILD_BENCH=OFF -DTESSARION_BUILD_PYTHON=OFF \
      "$@" >/dev/null
  fi
  targets=(tessarion tessarion-cli)
  if [[ $'\n'$(cmake --build "$build_dir" --target help) == *$'\n'tessarion_python:* ]]; then
    targets+=(tessarion_python)
  fi
  cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
else
  # The Python module as soon as its packages are there, also in a folder
  # that run.sh made without it.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESSARION_BUILD_TESTS=ON -DTESSARION_BUILD_BENCH=ON -DTESSARION_BUILD_PYTHON=AUTO \
    "$@" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)"
  # The page and the browser its tests drive; where they cannot be
  # installed, the web tests say so and are skipped.
  if install_missing "${web_packages[@]}" "${web_test_packages[@]}"; then
    bash scripts/web.sh --no-serve >/dev/null ||
      echo "The page could not be built (above: why); the web tests say so."
  else
    echo "The page is not built: emscripten or Chromium could not be installed (the web tests are skipped)."
  fi
fi
