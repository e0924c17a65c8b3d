#!/usr/bin/env bash
# Checks the manual page: groff and man render it without a single warning, and it
# documents every option that `tavelo --help` prints and every option of the command line.
# Usage: tests/docs/check-manual.sh PAGE TAVELO
set -euo pipefail
page="$1"
tavelo="$2"
status=0

warnings=$(groff -t -man -ww -z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then echo "groff warns:"; echo "$warnings"; status=1; fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$errors") || status=1
warnings=$(cat "$errors")
if [ -n "$warnings" ]; then echo "man warns:"; echo "$warnings"; status=1; fi
grep -q '^TAVELO(1)' <<<"$rendered" || { echo "man rendered no TAVELO(1) page"; status=1; }

# The command line's options; --help may add more, and they must be here too.
options=(--format --accurate --window --detrend --scaling --segment --overlap --average
  --nfft --peaks --plot --db --log-frequency --plot-size --missing --decimal-comma
  --separator --output-dir --column --frequency --output --help --version -c -f -o -h)
# --help's option table: lines that start with blanks and an option, "-c, --column=N".
mapfile -t from_help < <("$tavelo" --help | grep -oE -- '^ +(-[a-z], )?--[a-z][a-z-]*' |
  grep -oE -- '--?[a-z][a-z-]*' | sort -u)
[ ${#from_help[@]} -ge 2 ] || { echo "no options found in tavelo --help"; status=1; }
for option in "${options[@]}" "${from_help[@]}"; do
  # In the page's source every hyphen of an option is written \-.
  escaped=${option//-/\\\\-}
  grep -qE -- "(^|[^a-z\\\\-])${escaped}([^a-z-]|\\\\-\\\\-|$)" "$page" ||
    { echo "the manual page does not document $option"; status=1; }
done
# The page's header names the version the program prints.
version=$("$tavelo" --version)
grep -q "^\.TH TAVELO 1 \"[^\"]*\" \"$version\"" "$page" ||
  { echo "the manual page's .TH line does not name \"$version\""; status=1; }
exit "$status"
