#!/usr/bin/env bash
# Checks the layout of the code (.clang-format), builds Tavelo with its tests and runs them
# all; then runs them again in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target for a short bounded time (TAVELO_FUZZ_SECONDS, default 25 s each).
# Run as root (a CI machine), it also builds the Debian package, installs it, checks it and
# removes it again, unless TAVELO_PACKAGE_TESTS is set to something else than 1; and it
# runs the job array script on a one-node cluster of this machine (installing slurm-wlm and
# munge when missing), unless TAVELO_CLUSTER_TESTS is set to something else than 1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh all
scripts/check-format.sh
package_tests=0 cluster_tests=0
[ "$(id -u)" -ne 0 ] || package_tests=1 cluster_tests=1
scripts/build.sh -DTAVELO_TESTS=ON -DTAVELO_WERROR=ON
TAVELO_PACKAGE_TESTS="${TAVELO_PACKAGE_TESTS:-$package_tests}" \
  TAVELO_CLUSTER_TESTS="${TAVELO_CLUSTER_TESTS:-$cluster_tests}" \
  ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/run-sanitized-tests.sh
scripts/run-fuzzers.sh "${TAVELO_FUZZ_SECONDS:-25}"
# The Windows program: cross-built with mingw-w64, then tested under Wine.
scripts/build-windows.sh -DTAVELO_WERROR=ON
tests/win32/run-wine-tests.sh build-win64
