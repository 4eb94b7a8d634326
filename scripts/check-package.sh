#!/usr/bin/env bash
# Proves the Debian package on a clean system: makes a minimal Debian 12 root
# with debootstrap (from the first active Debian archive of this machine's
# apt sources, or the mirror given), installs the package there with apt,
# which pulls in what it depends on (nothing that it only recommends), and
# runs inside the root, as a user with a home folder:
#   tessarion-cli --version
#   tessarion-cli solve (a short position, and an unsolvable one)
#   tessarion-cli readout of the sample positions that the package installs
#   tessarion-cli tables build wd555, and where its files went
#   tessarion-cli tables status wd555 and a solve with those tables, which
#   the tool finds in the per-user folder without being told
#   tessarion --version (no display), then the window with the offscreen
#   platform for 5 s (ended by the timeout: it started), then on a virtual X
#   server with the xcb platform, on a free display
# It takes several minutes (the root alone is a few hundred MB of downloads),
# far too long for CI. Root or sudo needed (debootstrap, chroot).
#
# Usage: scripts/check-package.sh [--mirror URL] [PACKAGE.deb]
#   PACKAGE.deb   default: build one with scripts/package.sh
#   --mirror URL  the Debian archive to make the root from; default: the
#                 first active Debian source of this machine's apt sources
#                 (one-line or deb822; see scripts/apt-sources.sh), else
#                 http://deb.debian.org/debian
#   KEEP_ROOT=1   leave the root in place and print its folder
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '/^# Usage:/,/^[^#]/s/^# \{0,1\}//p' "$0"; }

mirror=
deb=
while (($#)); do
  case $1 in
    --mirror)
      [ $# -ge 2 ] || { echo "check-package.sh: --mirror needs a URL" >&2; exit 2; }
      mirror=$2
      shift 2
      ;;
    --mirror=*) mirror=${1#--mirror=}; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "check-package.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$deb" ] || { echo "check-package.sh: one package at a time" >&2; exit 2; }
      deb=$1
      shift
      ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "check-package.sh needs root (debootstrap, chroot)" >&2; exit 1; }
  exec sudo --preserve-env=KEEP_ROOT bash "$0" ${mirror:+--mirror "$mirror"} ${deb:+"$deb"}
fi
source scripts/packages.sh
source scripts/apt-sources.sh
install_missing debootstrap xvfb

if [ -z "$deb" ]; then
  bash scripts/package.sh
  deb=$(ls -t tessarion_*_amd64.deb | head -1)
fi
deb=$(realpath "$deb")

mirror=${mirror:-$(debian_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

root=$(mktemp -d -t tessarion-root.XXXXXX)
chmod 755 "$root"  # the root's / must be open to its users
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  local m
  for m in dev/pts proc; do
    if mountpoint -q "$root/$m"; then umount "$root/$m"; fi
  done
  if [ "${KEEP_ROOT:-}" = 1 ]; then
    echo "root kept in $root"
  elif ! findmnt -rn -o TARGET | grep -q "^$root/"; then
    rm -rf --one-file-system "$root"
  else
    echo "something is still mounted under $root: not removed" >&2
  fi
}
trap cleanup EXIT

step() { echo; echo "== $*"; }
step "debootstrap bookworm from $mirror"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
echo "minimal root in $((SECONDS - start)) s: $(du -sm --one-file-system "$root" | cut -f1) MB"
mount -t proc proc "$root/proc"
mount -t devpts -o newinstance devpts "$root/dev/pts"
in_root() { chroot "$root" "$@"; }

step "apt-get install ./$(basename "$deb") (dependencies only, no recommended packages)"
cp "$deb" "$root/root/"
DEBIAN_FRONTEND=noninteractive in_root apt-get update -qq
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
start=$SECONDS
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -qq --no-install-recommends \
  "/root/$(basename "$deb")" >/dev/null
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "installed with $((after - before - 1)) dependencies in $((SECONDS - start)) s"
in_root dpkg-query -W -f='${Package} ${Version}\nDepends: ${Depends}\nRecommends: ${Recommends}\n' tessarion
in_root dpkg -L tessarion | grep -v '/$' | sort | while read -r f; do [ -f "$root$f" ] && echo "  $f"; done

in_root useradd --create-home --shell /bin/bash player
as_player() {  # COMMAND...: run in the root as the user, in the home folder
  chroot "$root" runuser -u player -- env -i HOME=/home/player USER=player LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=/home/player/.runtime "$@"
}
as_player mkdir -m 700 /home/player/.runtime
status=0
run() {  # EXPECTED-STATUSES COMMAND...: shows the command, its output and status
  local expected=$1 result=0
  shift
  echo "\$ $*"
  as_player bash -c 'cd && "$@"' bash "$@" >"$root/root/output" 2>&1 || result=$?
  sed 's/^/  /' "$root/root/output"
  echo "  (exit status $result)"
  [[ " $expected " == *" $result "* ]] || { echo "  FAILED: expected $expected"; status=1; }
}

step "the command-line tool"
run 0 tessarion-cli --version
run 0 tessarion-cli solve 5 1 2 3 9 6 7 4 13 10 11 8 0 14 15 12
run 0 tessarion-cli solve 1 2 3 4 5 6 7 8 9 10 11 12 13 15 14 0
run 0 tessarion-cli readout --json /usr/share/doc/tessarion/examples/positions.txt
run 0 tessarion-cli tables build wd555
run 0 find /home/player -name 'p*' -type f -newer /home/player/.runtime
run 0 tessarion-cli tables status wd555
run 0 tessarion-cli solve --heuristic wd555 15 1 3 6 8 0 9 12 10 2 4 5 14 11 7 13

step "the window, offscreen"
run 0 tessarion --version
run 124 env QT_QPA_PLATFORM=offscreen timeout 5 tessarion

step "the window on a virtual X server (xcb)"
# The X server takes the first free display itself and names it once it
# accepts connections. It listens on an abstract socket too, which reaches
# into the root.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root.display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$root.display" ] && break; sleep 0.1; done
display=:$(head -1 "$root.display")
rm -f "$root.display"
if [ "$display" = : ]; then
  echo "  FAILED: the virtual X server did not start"
  status=1
else
  echo "display $display"
  run 124 env DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 5 tessarion
fi

echo
if ((status == 0)); then echo "check-package: all passed"; else echo "check-package: FAILED"; fi
exit "$status"
