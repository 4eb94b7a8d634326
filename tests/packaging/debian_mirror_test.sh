#!/usr/bin/env bash
# The mirror that scripts/check-package.sh takes from the apt sources: the
# first active Debian archive, in one-line and deb822 files alike, past
# comments, disabled entries, source-only entries, the security archive and
# other vendors' archives.
set -uo pipefail
source "$(dirname "$0")/../../scripts/apt-sources.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME EXPECTED FILE...: the files are given as NAME=CONTENT pairs.
expect() {
  local name=$1 expected=$2 files=() pair got
  shift 2
  rm -rf "${work:?}"/*
  for pair in "$@"; do
    printf '%b' "${pair#*=}" >"$work/${pair%%=*}"
    files+=("$work/${pair%%=*}")
  done
  got=$(debian_mirror "${files[@]}")
  if [ "$got" = "$expected" ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

expect "a commented-out line first" http://mirror.example/debian \
  "a.list=# deb http://old.example/debian bookworm main\ndeb http://mirror.example/debian bookworm main\n"
expect "a line commented out after blanks, and a trailing comment" http://b.example/debian \
  "a.list=   #deb http://old.example/debian bookworm main\ndeb http://b.example/debian bookworm main # the mirror\n"
expect "deb-src before deb" http://bin.example/debian \
  "a.list=deb-src http://src.example/debian bookworm main\ndeb http://bin.example/debian bookworm main\n"
expect "options in brackets" http://opt.example/debian \
  "a.list=deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://opt.example/debian bookworm main contrib\n"
expect "options in brackets with blanks" http://opt2.example/debian \
  "a.list=deb [ arch=amd64 ] http://opt2.example/debian bookworm main\n"
expect "the security archive and a vendor's first" http://deb.example/debian \
  "a.list=deb http://security.debian.org/debian-security bookworm-security main\ndeb https://download.docker.com/linux/debian bookworm stable\ndeb http://deb.example/debian bookworm main\n"
expect "a deb822 file: commented, disabled, source-only, security, then the one" \
  http://good.example/debian \
  "a.sources=# URIs: http://commented.example/debian\nTypes: deb\nURIs: http://disabled.example/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n\nTypes: deb-src\nURIs: http://src.example/debian\nSuites: bookworm\nComponents: main\n\nTypes: deb\nURIs: http://security.example/debian-security\nSuites: bookworm-security\nComponents: main\n\ntypes: deb deb-src\nuris: http://good.example/debian\n http://second.example/debian\nsuites: bookworm bookworm-updates\ncomponents: main contrib\n"
expect "a deb822 stanza ending the file without a blank line" http://last.example/debian \
  "a.sources=Types: deb\nURIs: http://last.example/debian\nSuites: bookworm\nComponents: main"
expect "nothing in the first file, the second has it" http://second.example/debian \
  "a.list=# deb http://old.example/debian bookworm main\n" \
  "b.sources=Types: deb\nURIs: http://second.example/debian\nSuites: bookworm\nComponents: main\n"
expect "no Debian archive at all" "" \
  "a.list=deb https://download.docker.com/linux/debian bookworm stable\n" \
  "b.sources=Types: deb\nURIs: cdrom:[Debian]/\nSuites: bookworm\nComponents: main\n"

((failures == 0))
