#!/usr/bin/env bash
# Builds Tavelo with its tests and runs them all; then runs them again in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target for a short
# bounded time (TAVELO_FUZZ_SECONDS, default 25 s each).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
scripts/build.sh -DTAVELO_TESTS=ON -DTAVELO_WERROR=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/run-sanitized-tests.sh
scripts/run-fuzzers.sh "${TAVELO_FUZZ_SECONDS:-25}"
# The Windows program: cross-built with mingw-w64, then tested under Wine.
scripts/build-windows.sh -DTAVELO_WERROR=ON
tests/win32/run-wine-tests.sh build-win64
