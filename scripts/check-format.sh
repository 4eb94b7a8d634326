#!/usr/bin/env bash
# Checks that the C++ lines changed since the base commit named in
# .ci/format-base are formatted as clang-format 14 formats them with the
# repository's .clang-format. Lines that no change after the base touched are
# left as they are, so code written before the check came in need not be
# reformatted.
#
# Usage: scripts/check-format.sh          lists the lines to reformat; fails when any
#        scripts/check-format.sh --fix    reformats them in the working tree
#
# The base is a commit of main; the check compares the working tree with it,
# so it sees committed and uncommitted changes of tracked files alike. To start afresh after a
# wholesale change (a new clang-format version, a reformatting), write the
# commit to start from into .ci/format-base.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing clang-format-14 python3 git

fix=false
[ "${1:-}" = --fix ] && fix=true
base=$(grep -v '^#' .ci/format-base | head -1)
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format: the base commit $base of .ci/format-base is not in this clone" >&2
  echo "(a shallow clone? fetch the history with: git fetch --unshallow)" >&2
  exit 1
fi

changes=$(git diff -U0 --no-color --relative "$base" -- '*.cpp' '*.h')
if $fix; then
  echo "$changes" | clang-format-diff-14 -p1 -i -binary clang-format-14
  exit 0
fi
problems=$(echo "$changes" | clang-format-diff-14 -p1 -binary clang-format-14)
if [ -n "$problems" ]; then
  echo "$problems"
  echo "check-format: the lines above are not formatted as clang-format 14 wants;" \
    "run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: $(git diff --name-only "$base" -- '*.cpp' '*.h' | wc -l)" \
  "C++ file(s) changed since ${base:0:12}, formatted."
