#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64: the 32-bit product in build-win32/
# (build-win32/app/tavelo.exe) and a 64-bit build with the Wine tests' probe in
# build-win64/, which a 64-bit Wine can run.
# Usage: scripts/build-windows.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake "$@" >/dev/null
cmake --build build-win32 -j "$(nproc)"
cmake -S . -B build-win64 -DCMAKE_BUILD_TYPE=Release -DTAVELO_WINDOWS_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake "$@" >/dev/null
cmake --build build-win64 -j "$(nproc)"
