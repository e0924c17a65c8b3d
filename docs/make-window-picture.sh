#!/usr/bin/env bash
# Takes docs/window.png, README's picture of the window: Tavelo on a virtual X display,
# opened on examples/bridge.dat (column 2, 100 Hz), Input Data and Compute PSD clicked,
# then the window alone captured. Needs the package group of scripts/install-packages.sh.
# Usage: docs/make-window-picture.sh [TAVELO]   (default: build/app/tavelo)
set -euo pipefail
cd "$(dirname "$0")/.."
tavelo="$(realpath "${1:-build/app/tavelo}")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/bridge.dat "$scratch/"
picture="$PWD/docs/window.png"

cat >"$scratch/take.sh" <<'TAKE'
set -euo pipefail
"$1" bridge.dat bridge-spectrum.txt 2 100 &
pid=$!
window=$(xdotool search --sync --name '^Tavelo$' | head -n 1)
sleep 1
# The buttons' centres in the window, from the dialog template at the dialog font's units.
xdotool mousemove --window "$window" 301 182 click 1   # Input Data
sleep 1
xdotool mousemove --window "$window" 301 214 click 1   # Compute PSD
sleep 1
xdotool mousemove --window "$window" 440 300           # the pointer off the buttons
sleep 1
import -window "$window" "$2"
kill "$pid"
TAKE
(cd "$scratch" && xvfb-run -a -s "-screen 0 800x600x24" bash take.sh "$tavelo" "$scratch/window.png")
convert "$scratch/window.png" -strip PNG8:"$picture"
echo "$picture: $(stat -c %s "$picture") bytes"
