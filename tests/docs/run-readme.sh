#!/usr/bin/env bash
# Runs README's runnable commands: every fence opened with "```sh runnable", in order, each
# as one bash script (errexit, pipefail) in one scratch folder that holds a copy of
# examples/, with TAVELO first on PATH as `tavelo`. Fails when a block fails, when a block
# is not closed, or when there is none.
# Usage: tests/docs/run-readme.sh README TAVELO
set -euo pipefail
readme="$(realpath "$1")"
tavelo="$(realpath "$2")"
source_dir="$(dirname "$readme")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/blocks" "$scratch/run"
ln -s "$tavelo" "$scratch/bin/tavelo"
cp -R "$source_dir/examples" "$scratch/run/examples"

# Each block to blocks/NNN.sh, with the README line it starts on as its first comment.
awk -v out="$scratch/blocks" '
  /^```sh runnable[ \t]*$/ { if (inside) { print "nested fence at line " NR > "/dev/stderr"; exit 3 }
                             inside = 1; n++; file = sprintf("%s/%03d.sh", out, n)
                             print "# README.md line " NR > file; next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print >> file }
  END { if (inside) { print "a runnable fence is not closed" > "/dev/stderr"; exit 3 } }
' "$readme"

blocks=("$scratch"/blocks/*.sh)
[ -e "${blocks[0]}" ] || { echo "README has no runnable block"; exit 1; }
status=0
for block in "${blocks[@]}"; do
  if (cd "$scratch/run" && PATH="$scratch/bin:$PATH" bash -e -o pipefail "$block" \
        >"$block.out" 2>&1); then
    echo "ok: $(head -n 1 "$block")"
  else
    echo "FAILED: $(head -n 1 "$block")"
    sed 's/^/    | /' "$block"
    echo "    output:"
    sed 's/^/    > /' "$block.out"
    status=1
  fi
done
exit "$status"
