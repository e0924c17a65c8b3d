#!/usr/bin/env bash
# Installs the Debian package on a clean machine: a minimal Debian 12 made by debootstrap
# in a scratch folder (or ROOT, made once and reused), where apt-get has to fetch every
# dependency the package declares. There `tavelo` must be on PATH with its version, find
# every shared library (and none of the toolkit's: only the window's module needs those),
# write the same spectrum of the bridge example as this machine's TAVELO, show its manual
# page, and leave no file after removal. Needs root and the
# Debian mirror, so it runs only when TAVELO_CLEAN_INSTALL_TESTS=1.
# Usage: tests/package/check-clean-install.sh DEB|BUILD_DIR TAVELO [ROOT]
set -euo pipefail
if [ "${TAVELO_CLEAN_INSTALL_TESTS:-0}" != 1 ]; then
  echo "skipped: set TAVELO_CLEAN_INSTALL_TESTS=1 to install the package in a fresh Debian"
  exit 77
fi
[ "$(id -u)" -eq 0 ] || { echo "FAILED: needs root for debootstrap and chroot"; exit 1; }
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
tavelo="$(realpath "$2")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

deb="$1"
if [ -d "$deb" ]; then
  (cd "$deb" && cpack -G DEB -B "$scratch/package" >/dev/null) || fail "cpack could not make the package"
  deb=$(ls "$scratch"/package/tavelo_*.deb)
fi
root="${3:-$scratch/root}"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "--- debootstrap a minimal Debian 12 in $root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$scratch/debootstrap.log" 2>&1 ||
    { tail -n 20 "$scratch/debootstrap.log"; fail "debootstrap failed"; }
fi
! chroot "$root" dpkg-query -W -f='${Status}' tavelo 2>/dev/null | grep -q "ok installed" ||
  fail "the clean root has tavelo already"
mkdir -p "$root/tmp/tavelo-check"
cp "$deb" "$source_dir/examples/bridge.dat" "$root/tmp/tavelo-check/"
"$tavelo" "$source_dir/examples/bridge.dat" "$scratch/here.txt" 2 100 x || fail "the run here failed"

echo "--- install $(basename "$deb") and check it there"
chroot "$root" /bin/bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  cd /tmp/tavelo-check
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends ./tavelo_*.deb man-db >apt.log 2>&1 ||
    { tail -n 20 apt.log; exit 1; }
  [ "$(command -v tavelo)" = /usr/bin/tavelo ]
  [ "$(tavelo --version)" = "Tavelo 1.01" ]
  ! ldd /usr/bin/tavelo | grep "not found"
  ! ldd /usr/bin/tavelo | grep -E "libQt6|libicu"
  [ ! -e /usr/lib/tavelo/modules/tavelo-window.so ] || ! ldd /usr/lib/tavelo/modules/tavelo-window.so | grep "not found"
  tavelo bridge.dat there.txt 2 100 x
  [ -z "$(MANWIDTH=80 man --warnings tavelo 2>&1 >/dev/null)" ]
  man tavelo | grep -q "^TAVELO(1)"
  dpkg -L tavelo >files
  apt-get remove -y -q tavelo >/dev/null
  while read -r path; do [ -d "$path" ] || [ ! -e "$path" ] || { echo "left: $path"; exit 1; }; done <files
' || fail "the package does not work on the clean machine"
cmp "$scratch/here.txt" "$root/tmp/tavelo-check/there.txt" || fail "the spectra here and there differ"
rm -rf "$root/tmp/tavelo-check"
echo "clean install checked"
