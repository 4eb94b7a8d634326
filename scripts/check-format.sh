#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as clang-format
# 14 formats it with the repository's .clang-format (a few seconds).
#
# Usage: scripts/check-format.sh          lists the places to reformat; fails when any
#        scripts/check-format.sh --fix    reformats the files in the working tree
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing clang-format-14 git

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format-14 -i "${files[@]}"
  exit 0
fi
if ! clang-format-14 --dry-run -Werror "${files[@]}"; then
  echo "check-format: the places above are not formatted as clang-format 14 wants;" \
    "run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: ${#files[@]} C++ files, formatted."
