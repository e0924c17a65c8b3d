#!/usr/bin/env bash
# Installs the Debian packages that a job needs, when they are missing, in groups:
#   build    compiler, CMake, Qt and libsndfile: building Tavelo with its window and running it
#   test     GoogleTest and what the tests compare with or check files by
#   fuzz     clang and its runtime libraries (libFuzzer, the sanitizers)
#   windows  the mingw-w64 cross compilers, and for their tests Wine on a virtual display
#   package  the Debian package tools, the checks of the installed package (here and in a
#            fresh Debian made by debootstrap), and what takes the README's picture of the
#            window (a virtual display, xdotool, ImageMagick)
#   all      every group
# Any other argument is taken as the name of one more package.
# Usage: scripts/install-packages.sh [group|package...]   (no argument: build)
set -euo pipefail

group_packages() {
  case "$1" in
    # zlib, liblzma and libzstd read compressed text, libsndfile audio files; pkg-config
    # finds libzstd and libsndfile.
    build) echo cmake g++ make pkg-config qt6-base-dev fonts-dejavu-core zlib1g-dev liblzma-dev libzstd-dev \
      libsndfile1-dev ;;
    # numpy and scipy are the references of the numeric tests; xmllint, rsvg-convert,
    # desktop-file-validate and man check the files Tavelo writes and installs.
    # clang-format checks the layout of the code.
    test) echo libgtest-dev python3 python3-numpy python3-scipy libxml2-utils librsvg2-bin \
      desktop-file-utils man-db groff-base clang-format ;;
    fuzz) echo clang libclang-rt-14-dev ;;
    # A 64-bit Wine with its fonts on a virtual X display, xdotool to click and ImageMagick
    # to look.
    windows) echo g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 fonts-wine \
      xvfb xauth xdotool imagemagick ;;
    # dpkg-shlibdeps (dpkg-dev) and file find the package's dependencies for CPack.
    package) echo dpkg-dev file lintian man-db desktop-file-utils debootstrap xvfb xauth xdotool \
      imagemagick ;;
    *) return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- build
packages=()
for arg in "$@"; do
  if [ "$arg" = all ]; then
    for g in build test fuzz windows package; do
      read -ra more <<<"$(group_packages "$g")"
      packages+=("${more[@]}")
    done
  elif list=$(group_packages "$arg"); then
    read -ra more <<<"$list"
    packages+=("${more[@]}")
  else
    packages+=("$arg")
  fi
done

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
