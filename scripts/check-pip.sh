#!/usr/bin/env bash
# Installs the Python package the README's way, offline, into a scratch
# virtual environment that sees Debian's packages, then imports it from
# elsewhere and solves a position: `pip install --no-build-isolation .`
# builds the module through CMake (several minutes: the whole engine is
# compiled afresh). Not part of the test suite, for its time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${build_packages[@]}" "${python_packages[@]}" python3-venv python3-pip \
  python3-setuptools python3-wheel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git archive HEAD | tar -x -C "$work"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
(cd "$work" && venv/bin/pip install --no-build-isolation --no-index .)
cd /
"$work/venv/bin/python" - <<'PYTHON'
import os, tessarion
folder = os.path.dirname(tessarion.__file__)
assert {"py.typed", "_tessarion.pyi", "dask.py"} <= set(os.listdir(folder)), os.listdir(folder)
assert tessarion.solve("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").length == 20
print("pip install: tessarion", tessarion.__version__, "in", folder)
PYTHON
