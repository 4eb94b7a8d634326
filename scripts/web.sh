#!/usr/bin/env bash
# Builds the page, the engine compiled to WebAssembly with its static files,
# into build-web/ (installing what is missing), then serves it on 127.0.0.1.
#   scripts/web.sh [--port N]   build and serve (port 8015 by default), print the address
#   scripts/web.sh --no-serve   only build; print the folder that holds index.html
# Another build folder: TESSARION_WEB_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=true
port=8015
while (($#)); do
  case "$1" in
    --no-serve) serve=false ;;
    --port)
      port=${2:?--port needs a number}
      shift
      ;;
    *)
      echo "usage: scripts/web.sh [--no-serve] [--port N]" >&2
      exit 2
      ;;
  esac
  shift
done

source scripts/packages.sh
install_missing "${build_packages[@]}" "${web_packages[@]}" >&2
# Debian's emscripten runs its optimiser on a Node.js that must find
# Debian's modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

build_dir=${TESSARION_WEB_BUILD_DIR:-build-web}
install_page_npm_packages "$build_dir" >&2
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESSARION_HARDENING=OFF -DTESSARION_BUILD_APP=OFF -DTESSARION_BUILD_TESTS=OFF \
    -DTESSARION_BUILD_BENCH=OFF >&2
fi
cmake --build "$build_dir" --parallel "$(nproc)" >&2
page=$(cd "$build_dir/web" && pwd)
if ! $serve; then
  echo "$page"
  exit 0
fi
exec python3 scripts/web_server.py "$page" --port "$port"
