#!/usr/bin/env bash
# Checks the Debian package as a user would meet it: lintian finds no error; installed,
# `tavelo` is on PATH and gives the version, a batch run of the bridge example writes the
# same bytes as the program it was built from, the program starts without the toolkit and
# paints a PNG picture through the window's module, the audio library is a dependency
# of the package rather than of the program's start, `man tavelo` shows the page without a
# warning, the desktop entry is valid and its icons are there; removed, no file of it is
# left. It installs and removes a system package, so it runs only when
# TAVELO_PACKAGE_TESTS=1, as root (or with sudo), and never over an installed tavelo.
# Usage: tests/package/check-package.sh DEB|BUILD_DIR [TAVELO]
#   BUILD_DIR: the package is made there first with cpack; TAVELO: the built program to
#   compare the batch run with (default: BUILD_DIR/app/tavelo).
set -euo pipefail
skip=77
if [ "${TAVELO_PACKAGE_TESTS:-0}" != 1 ]; then
  echo "skipped: set TAVELO_PACKAGE_TESTS=1 to install and remove the package"
  exit $skip
fi
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
if dpkg-query -W -f='${Status}' tavelo 2>/dev/null | grep -q "ok installed"; then
  echo "skipped: a tavelo package is installed on this machine already; it is left alone"
  exit $skip
fi

scratch=$(mktemp -d)
installed=0
cleanup() {
  [ "$installed" = 0 ] || "${as_root[@]}" dpkg -r tavelo >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

deb="$1"
built="${2:-}"
if [ -d "$deb" ]; then
  [ -n "$built" ] || built="$deb/app/tavelo"
  (cd "$deb" && cpack -G DEB -B "$scratch/package" >/dev/null) || fail "cpack could not make the package"
  deb=$(ls "$scratch"/package/tavelo_*.deb)
fi
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
[ -z "$built" ] || built="$(cd "$(dirname "$built")" && pwd)/$(basename "$built")"
echo "package: $(basename "$deb")"

echo "--- lintian"
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

echo "--- install"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get install -y --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; fail "apt-get could not install the package"; }
installed=1
dpkg -L tavelo >"$scratch/files"
[ "$(command -v tavelo)" = /usr/bin/tavelo ] || fail "tavelo is not /usr/bin/tavelo on PATH"
version=$(tavelo --version)
[ "$version" = "Tavelo 1.01" ] || fail "tavelo --version says \"$version\""

echo "--- batch run"
cp "$source_dir/examples/bridge.dat" "$scratch/"
(cd "$scratch" && tavelo bridge.dat installed.txt 2 100 x) || fail "the batch run failed"
[ "$(wc -l <"$scratch/installed.txt")" -eq 517 ] || fail "the spectrum has not 4 + 513 lines"
if [ -n "$built" ]; then
  (cd "$scratch" && "$built" bridge.dat built.txt 2 100 x) || fail "the built program's run failed"
  cmp "$scratch/installed.txt" "$scratch/built.txt" || fail "installed and built program differ"
fi

if [ -e /usr/lib/tavelo/modules/tavelo-window.so ]; then
  echo "--- window module"
  # The program starts without the toolkit; the module brings it for a PNG picture.
  ! ldd /usr/bin/tavelo | grep -E "libQt6|libicu" || fail "the program needs the toolkit to start"
  (cd "$scratch" && tavelo bridge.dat installed.csv 2 100 --plot=installed.png) || fail "the PNG picture failed"
  [ "$(head -c 4 "$scratch/installed.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "the picture is no PNG"
fi

if grep -qa "libsndfile.so.1" /usr/bin/tavelo; then
  echo "--- audio library"
  # Opened at the first audio input, not at the start: the package must name it.
  ! ldd /usr/bin/tavelo | grep -q libsndfile || fail "the program needs the audio library to start"
  dpkg-deb -f "$deb" Depends | grep -q "libsndfile1" || fail "the package does not depend on libsndfile1"
fi

echo "--- manual page"
[ "$(man -w tavelo)" = /usr/share/man/man1/tavelo.1.gz ] || fail "man finds no installed page"
MANWIDTH=80 man --warnings tavelo >"$scratch/man.txt" 2>"$scratch/man.err" || fail "man tavelo failed"
[ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "man tavelo warns"; }
grep -q "^TAVELO(1)" "$scratch/man.txt" || fail "man tavelo shows no TAVELO(1) page"

if grep -qx /usr/share/applications/tavelo.desktop "$scratch/files"; then
  echo "--- desktop entry and icons"
  desktop-file-validate /usr/share/applications/tavelo.desktop || fail "the desktop entry is not valid"
  # The entry starts the program on PATH and names the icon by the theme's file name.
  grep -qx 'Exec=tavelo %f' /usr/share/applications/tavelo.desktop || fail "the entry runs no tavelo"
  grep -qx 'Icon=tavelo' /usr/share/applications/tavelo.desktop || fail "the entry names another icon"
  for icon in 32x32/apps/tavelo.png 64x64/apps/tavelo.png 128x128/apps/tavelo.png scalable/apps/tavelo.svg; do
    [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
  done
fi

echo "--- remove"
"${as_root[@]}" dpkg -r tavelo >/dev/null || fail "dpkg -r tavelo failed"
installed=0
! dpkg-query -W -f='${Status}' tavelo 2>/dev/null | grep -q "ok installed" || fail "still installed"
left=0
while IFS= read -r path; do
  # Folders the package shares with others (/usr, /usr/bin) stay; its own files must go.
  if [ -e "$path" ] && [ ! -d "$path" ]; then echo "left behind: $path"; left=1; fi
done <"$scratch/files"
for own in /usr/share/doc/tavelo; do [ ! -e "$own" ] || { echo "left behind: $own"; left=1; }; done
[ "$left" = 0 ] || fail "files are left after removal"
echo "package checked: $(grep -c . "$scratch/files") paths installed and removed"
