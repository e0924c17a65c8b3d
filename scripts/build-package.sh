#!/usr/bin/env bash
# Builds the Debian package with CPack: build-package/tavelo_VERSION_ARCH.deb, with the
# window; with -DTAVELO_GUI=OFF the batch-only package, without Qt, in build-package-batch/.
# The compiler and linker flags are Debian's (dpkg-buildflags, every hardening feature).
# Usage: scripts/build-package.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package
for arg in "$@"; do [ "$arg" != -DTAVELO_GUI=OFF ] || dir=build-package-batch; done
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVELO_TESTS=OFF "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tavelo_*.deb
