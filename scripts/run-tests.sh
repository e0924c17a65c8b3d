#!/usr/bin/env bash
# Builds Tavelo with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
scripts/build.sh -DTAVELO_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
