#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tavelo need, when missing.
# Usage: scripts/install-packages.sh [extra-package...]
set -euo pipefail

# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets.
packages=(cmake g++ make libgtest-dev qt6-base-dev fonts-dejavu-core python3 clang libclang-rt-14-dev "$@")
# numpy is the reference of the accurate transform's tests, scipy.signal that of the
# analysis numbers (windows, detrending, periodogram, Welch).
packages+=(python3-numpy python3-scipy)
# The plot tests check the SVG with xmllint and rasterise it with rsvg-convert.
packages+=(libxml2-utils librsvg2-bin)
# The Windows program: the mingw-w64 cross compilers, and for its tests a 64-bit Wine with
# its fonts on a virtual X display, xdotool to click and ImageMagick to look.
packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
  xvfb xauth xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
