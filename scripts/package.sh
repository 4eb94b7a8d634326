#!/usr/bin/env bash
# Builds the Debian package tessarion_<version>_amd64.deb (installing what is
# missing): a portable Release build of the window and the command-line tool
# in build-package/, `cpack -G DEB` there, then the checks that the package
# must pass: appstreamcli on its AppStream data and lintian on the package
# (warnings are shown; an error fails). The package is left in the top
# folder, and its name is printed last. The library's package
# libtessarion-dev and the Python module's python3-tessarion are left beside
# it, checked by lintian alike. Where emscripten is installed, the page
# (scripts/web.sh) is built and packaged under /usr/share/tessarion/web.
#
# Usage: scripts/package.sh [extra cmake options...]
#   TESSARION_PACKAGE_DIR   the build folder (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${build_packages[@]}" "${window_packages[@]}" "${python_packages[@]}" \
  dpkg-dev file lintian appstream

# The page goes into the package (/usr/share/tessarion/web) where emscripten
# is installed to build it.
if command -v em++ >/dev/null 2>&1; then
  bash scripts/web.sh --no-serve >/dev/null
fi

build_dir=${TESSARION_PACKAGE_DIR:-build-package}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARION_NATIVE=OFF \
  -DTESSARION_BUILD_TESTS=OFF -DTESSARION_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build_dir"/tessarion_*_amd64.deb | head -1)
cp "$deb" .
deb=$(basename "$deb")

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | awk '{print $6}'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$work"/usr/share/metainfo/*.metainfo.xml
echo "== lintian"
# lintian exits non-zero on errors (its default --fail-on).
lintian --display-level '>=warning' "$deb" || {
  echo "package.sh: lintian found errors in $deb" >&2
  exit 1
}
echo "lintian: no errors"
for other in lib"$deb" python3-"$deb"; do
  other=${other/libtessarion_/libtessarion-dev_}
  [ -f "$build_dir/$other" ] || continue
  cp "$build_dir/$other" .
  echo "== $other"
  dpkg-deb --info "$other"
  dpkg-deb --contents "$other" | awk '{print $6}'
  lintian --display-level '>=warning' "$other" || {
    echo "package.sh: lintian found errors in $other" >&2
    exit 1
  }
  echo "lintian: no errors"
done
echo "$deb"
