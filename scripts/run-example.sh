#!/usr/bin/env bash
# Tavelo's main job on the bundled example data: the spectrum of the strain column of
# examples/bridge.dat, sampled at 100 Hz, written to bridge-spectrum.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building and running needs: no test, fuzz or Windows tools.
scripts/install-packages.sh build
scripts/build.sh -DTAVELO_TESTS=OFF >/dev/null
./build/app/tavelo examples/bridge.dat bridge-spectrum.txt 2 100 x
echo "Spectrum of examples/bridge.dat, column 2 (strain), written to bridge-spectrum.txt:"
head -n 10 bridge-spectrum.txt
echo "... ($(wc -l < bridge-spectrum.txt) lines)"
