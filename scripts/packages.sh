#!/usr/bin/env bash
# Sourced by the other scripts: install_missing PACKAGE... installs with
# apt-get those of the Debian packages that are not installed yet. It runs
# apt-get directly as root, through sudo otherwise; with neither it names the
# missing packages and the command that installs them, and fails.

# What every build of the engine and the tool needs, and what the window adds.
build_packages=(build-essential cmake ninja-build pkg-config libxxhash-dev ccache)
window_packages=(qt6-base-dev libgl-dev)
# The Python module (for Debian's python3), and what its tests add: pytest,
# Dask's distributed scheduler for the test of a batch on a local cluster, and
# pandas for Batch.to_pandas(), and mypy for the type check of the package.
python_packages=(python3-dev pybind11-dev python3-numpy)
python_test_packages=(python3-pytest python3-distributed python3-pandas mypy)
# The page: the engine in WebAssembly (scripts/web.sh), and the browser that
# its test drives.
web_packages=(emscripten)
web_test_packages=(chromium chromium-driver python3-selenium)

install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      cat >&2 <<MESSAGE
These Debian packages are missing: ${missing[*]}
Installing them needs root, and sudo is not installed. Install them as root,
for example with
  su -c 'apt-get update && apt-get install ${missing[*]}'
then run this command again.
MESSAGE
      return 1
    fi
    as_root=(sudo)
  fi
  # Progress as it goes: apt's summary (how much to download and to store),
  # then a line at every tenth of the packages downloaded, unpacked and set
  # up, with the seconds since the start. apt's and dpkg's own lines go to a
  # log, shown when something fails. Another apt-get or dpkg (an unattended
  # upgrade, a second build) may hold apt's locks: it is waited for, up to
  # ten minutes, rather than taken for a failure.
  echo "Installing with apt-get: ${missing[*]} (and what they need)"
  local log status start=$SECONDS waited=0
  log=$(mktemp)
  local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60)
  while :; do
    status=0
    echo "  [$((SECONDS - start)) s] reading the package lists (apt-get update)"
    "${apt[@]}" update -q >"$log" 2>&1 || status=$?
    if ((status == 0)); then
      {
        "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}" 2>&1
        echo "apt-get status $?"
      } | tee -a "$log" | _install_progress "$start"
      status=$(sed -n 's/^apt-get status //p' "$log" | tail -n 1)
    fi
    if ((status == 0 || waited >= 600)) || ! grep -qE "Could not get lock|Unable to (acquire|lock)" "$log"; then
      break
    fi
    ((waited == 0)) && echo "Another apt-get or dpkg holds apt's lock; waiting for it..." >&2
    sleep 10
    waited=$((waited + 10))
  done
  if ((status != 0)); then
    tail -n 30 "$log" >&2
    echo "Installing ${missing[*]} failed (apt-get's last lines above)." >&2
  else
    echo "  [$((SECONDS - start)) s] installed"
  fi
  rm -f "$log"
  return "$status"
}

# Reads apt-get install -q from standard input and prints its progress (see
# install_missing); START is the value of SECONDS when the work began.
_install_progress() {
  local start=$1 line total=0 phase upgraded installed
  local -A count=() next=()
  while IFS= read -r line; do
    phase=
    case $line in
      "Need to get "* | "After this operation"*) echo "  [$((SECONDS - start)) s] $line" ;;
      *" newly installed, "*)
        # "N upgraded, M newly installed, ...": every one is downloaded,
        # unpacked and set up.
        read -r upgraded _ installed _ <<<"${line//,/}"
        total=$((upgraded + installed))
        echo "  [$((SECONDS - start)) s] $total packages to download and set up"
        ;;
      Get:*) phase=downloaded ;;
      "Unpacking "*) phase=unpacked ;;
      "Setting up "*) phase="set up" ;;
    esac
    [ -n "$phase" ] && ((total > 0)) || continue
    count[$phase]=$((${count[$phase]:-0} + 1))
    if ((count[$phase] * 10 >= ${next[$phase]:-0} * total)); then
      echo "  [$((SECONDS - start)) s] $phase ${count[$phase]} of $total"
      next[$phase]=$((count[$phase] * 10 / total + 1))
    fi
  done
}

# The compiler cache keys paths relative to the top folder, so that another
# clone of the same sources (CI's, a second work tree) finds what this one
# compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

# The page's npm packages (web/package.json, at the versions of
# web/package-lock.json) in BUILD_DIR/npm, when they are not there yet:
# idb-keyval, which the page runs, and axe-core, which its test runs.
install_page_npm_packages() {
  local npm_dir=$1/npm
  if [ -d "$npm_dir/node_modules" ] && cmp -s web/package-lock.json "$npm_dir/package-lock.json"; then
    return 0
  fi
  command -v npm >/dev/null 2>&1 || install_missing npm || return 1
  mkdir -p "$npm_dir"
  cp web/package.json web/package-lock.json "$npm_dir/"
  echo "Installing the page's npm packages into $npm_dir"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
}
