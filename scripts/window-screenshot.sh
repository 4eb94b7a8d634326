#!/usr/bin/env bash
# Takes the README's pictures of the window: opens it on a virtual X server,
# pastes a position and solves it (docs/window.png), then plays the solution
# back and grabs it halfway (docs/window-playback.png). Installs the Debian
# packages it needs when they are missing; needs a build in build/ (or
# $TESSARION_BUILD_DIR).
# Usage: scripts/window-screenshot.sh [output-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing xvfb xauth xdotool xclip imagemagick

out=$(realpath -m "${1:-docs}")
program=$(realpath "${TESSARION_BUILD_DIR:-build}/bin/tessarion")
position="15 7 8 13 1 2 5 0 3 6 9 14 10 4 12 11"

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The X server takes the first free display and names it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "window-screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
mkdir -m 700 "$work/runtime"
# An empty table folder: no pattern database is loaded.
(cd "$work" && TESSARION_TABLES="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  exec "$program") &
app=$!
sleep 2

# No window manager: the window's client area stands at 0,0, so the layout's
# positions are screen positions.
grab() {
  /usr/bin/import -window root "$work/screen.png"
  mkdir -p "$out"
  /usr/bin/convert "$work/screen.png" -crop 767x511+0+0 +repage "$out/$1"
  echo "$out/$1"
}

echo -n "$position" | xclip -selection clipboard 2>/dev/null
xdotool mousemove 243 239 click 1 # the blank cell: focus without a change
sleep 0.3
xdotool key ctrl+v
sleep 0.5
xdotool mousemove 578 273 click 1 # Solve!
sleep 2
xdotool mousemove 760 504
sleep 0.3
grab window.png

xdotool mousemove 462 273 click 1 # Apply Solution
sleep 2.1 # about a dozen moves, one on its way
xdotool mousemove 760 504
grab window-playback.png
