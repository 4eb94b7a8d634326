#!/usr/bin/env bash
# The web tests' fixture: builds the page into build-web/ (scripts/web.sh,
# which finds nothing to do after scripts/setup.sh), or says why it cannot.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v em++ >/dev/null 2>&1; then
  echo "skipped: emscripten is not installed (scripts/setup.sh installs it where Debian's archive is reachable)"
  exit 77
fi
source scripts/packages.sh
if ! install_page_npm_packages "${TESSARION_WEB_BUILD_DIR:-build-web}"; then
  echo "skipped: the page's npm packages (web/package.json) could not be installed from the npm registry"
  exit 77
fi
bash scripts/web.sh --no-serve
