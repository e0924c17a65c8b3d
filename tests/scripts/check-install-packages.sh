#!/usr/bin/env bash
# Checks which Debian packages the scripts ask for, with apt-get, dpkg-query and sudo
# replaced by stand-ins on PATH that install nothing and record what apt-get was asked:
# run-example.sh asks only for building and running (no Wine, mingw-w64, clang, Xvfb or
# ImageMagick); each group asks for its own tools; `all` for every group; other arguments
# are packages; nothing is asked for when everything is installed.
# Usage: tests/scripts/check-install-packages.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/tree/scripts" "$scratch/tree/build/app" "$scratch/tree/examples"

# dpkg-query knows only the packages listed in $scratch/installed.
cat >"$scratch/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
package="\${!#}"
grep -qx "\$package" "$scratch/installed" 2>/dev/null && printf 'install ok installed' && exit 0
exit 1
STUB
cat >"$scratch/bin/apt-get" <<STUB
#!/usr/bin/env bash
[ "\$1" = install ] || exit 0
shift
for arg in "\$@"; do case "\$arg" in -*) ;; *) echo "\$arg" >>"$scratch/asked" ;; esac; done
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$scratch/bin/sudo"
chmod +x "$scratch"/bin/*
export PATH="$scratch/bin:$PATH"

status=0
asked() {  # asked SCRIPT ARGS...: the sorted packages apt-get was asked to install
  rm -f "$scratch/asked"
  "$@" >/dev/null || echo "(the script failed)"
  [ ! -e "$scratch/asked" ] || sort -u "$scratch/asked"
}
expect_has() {  # expect_has WHAT LIST PACKAGE...
  local what="$1" list="$2"
  shift 2
  ! grep -q "(the script failed)" <<<"$list" || { echo "$what: the script failed"; status=1; }
  for p in "$@"; do grep -qx "$p" <<<"$list" || { echo "$what does not ask for $p"; status=1; }; done
}
expect_not() {
  local what="$1" list="$2"
  shift 2
  for p in "$@"; do ! grep -qx "$p" <<<"$list" || { echo "$what asks for $p"; status=1; }; done
}
install="$source_dir/scripts/install-packages.sh"
heavy=(wine wine64 fonts-wine g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix clang
  libclang-rt-14-dev xvfb xdotool imagemagick libgtest-dev python3-scipy lintian)

# The example, in a tree of its own: the real scripts, a stand-in build and program.
cp "$source_dir/scripts/run-example.sh" "$install" "$scratch/tree/scripts/"
printf '#!/usr/bin/env bash\n' >"$scratch/tree/scripts/build.sh"
printf '#!/usr/bin/env bash\necho spectrum >"$2"\n' >"$scratch/tree/build/app/tavelo"
chmod +x "$scratch/tree/scripts/build.sh" "$scratch/tree/build/app/tavelo"
cp "$source_dir/examples/bridge.dat" "$scratch/tree/examples/"
example=$(asked bash "$scratch/tree/scripts/run-example.sh")
expect_has "run-example.sh" "$example" cmake g++ make qt6-base-dev
expect_not "run-example.sh" "$example" "${heavy[@]}"

default=$(asked bash "$install")
[ "$default" = "$example" ] || { echo "no argument is not the build group"; status=1; }
expect_has "the test group" "$(asked bash "$install" test)" libgtest-dev python3-numpy \
  python3-scipy libxml2-utils librsvg2-bin desktop-file-utils man-db
expect_has "the fuzz group" "$(asked bash "$install" fuzz)" clang libclang-rt-14-dev
windows=$(asked bash "$install" windows)
expect_has "the windows group" "$windows" wine wine64 g++-mingw-w64-i686-posix xvfb xdotool
expect_not "the windows group" "$windows" cmake clang
expect_has "the package group" "$(asked bash "$install" package)" dpkg-dev file lintian debootstrap
all=$(asked bash "$install" all)
expect_has "all" "$all" cmake qt6-base-dev "${heavy[@]}" dpkg-dev
expect_has "an extra package" "$(asked bash "$install" build some-extra-package)" cmake some-extra-package

# Nothing missing: apt-get is not asked at all.
printf '%s\n' $all >"$scratch/installed"
none=$(asked bash "$install" all)
[ -z "$none" ] || { echo "with everything installed it still asks for: $none"; status=1; }
exit "$status"
