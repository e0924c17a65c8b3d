#!/usr/bin/env bash
# The job array script without a batch scheduler: each task is run in turn with the
# variables the scheduler gives it, and a stand-in `tavelo` first on PATH records the
# arguments and threads it was given. Then, for each array: the tasks' files joined in
# task order are the folder's matching regular files, each once, sorted by name bytes;
# shares differ by at most one file; every task runs with its --cpus-per-task threads
# and the options given after the two folders (or the script's own), and writes its
# summary part numbered by its place in the array unless SUMMARY=no. An array with gaps
# is refused before anything runs.
# Usage: tests/cluster/check-shares.sh SCRIPT
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
unset PATTERN SUMMARY
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

mkdir -p "$scratch/bin" "$scratch/in/sub.dat" "$scratch/calls"
cat >"$scratch/bin/tavelo" <<'EOF'
#!/usr/bin/env bash
# One NUL-terminated argument per field; the first field holds the threads.
{ printf '%s\0' "$TAVELO_THREADS"; printf '%s\0' "$@"; } >"$CALLS/$SLURM_ARRAY_TASK_ID"
EOF
chmod +x "$scratch/bin/tavelo"

# Sorted by bytes: punctuation before digits, capitals before small letters; names may
# hold spaces, tabs and line feeds. A link to a file is taken; a folder, a file in it and
# other names are not.
sorted=("-lead.dat" "B.dat" "a 1.dat" "a 10.dat" "a 2.dat" "a'q.dat" "b	tab.dat" "c.dat" "d.dat"
  "link.dat" $'n\nl.dat' "z z z.dat")
for name in "${sorted[@]}" "notes.txt" "c.dat.bak"; do
  [ "$name" = link.dat ] || printf '0 1\n' >"$scratch/in/$name"
done
ln -s c.dat "$scratch/in/link.dat"
ln -s sub.dat "$scratch/in/folder-link.dat"
printf '0 1\n' >"$scratch/in/sub.dat/inner.dat"
sorted_paths=()
for name in "${sorted[@]}"; do sorted_paths+=("in/$name"); done
expected=("${sorted_paths[@]}")

# run_array MIN MAX CPUS [OPTION...]: every task of --array=MIN-MAX, the calls left in
# $scratch/calls; fails when a task fails. SUMMARY and PATTERN reach the script.
run_array() {
  local min=$1 max=$2 cpus=$3 id
  shift 3
  rm -rf "$scratch/calls" "$scratch/out"
  mkdir "$scratch/calls"
  for ((id = min; id <= max; id++)); do
    (cd "$scratch" && env PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" SLURM_ARRAY_TASK_ID=$id \
      SLURM_ARRAY_TASK_MIN="$min" SLURM_ARRAY_TASK_MAX="$max" SLURM_ARRAY_TASK_COUNT=$((max - min + 1)) \
      SLURM_CPUS_PER_TASK="$cpus" SUMMARY="${SUMMARY:-}" PATTERN="${PATTERN:-}" bash "$script" in out "$@" >/dev/null) ||
      fail "task $id of --array=$min-$max failed"
  done
}

# check_array MIN MAX CPUS OPTION...: the calls of the last run_array, given OPTION...
check_array() {
  local min=$1 max=$2 cpus=$3 id smallest=999 largest=0 joined=() fields option_count
  shift 3
  option_count=$#
  for ((id = min; id <= max; id++)); do
    local call="$scratch/calls/$id" share
    if [ ! -e "$call" ]; then
      share=0
    else
      mapfile -d '' -t fields <"$call"
      [ "${fields[0]}" = "$cpus" ] || fail "task $id ran with ${fields[0]} threads, not $cpus"
      local given=("${fields[@]:1:option_count}")
      [ "${given[*]}" = "$*" ] || fail "task $id was given the options '${given[*]}', not '$*'"
      local next=$((option_count + 1))
      if [ "${SUMMARY:-}" != no ]; then
        local part
        part=$(printf 'out/summary-%04d.csv' $((id - min)))
        [ "${fields[next]}" = "--summary=$part" ] || fail "task $id: '${fields[next]}', not --summary=$part"
        next=$((next + 1))
      fi
      [ "${fields[next]}" = "--output-dir=out" ] || fail "task $id: '${fields[next]}', not --output-dir=out"
      [ "${fields[next + 1]}" = "--" ] || fail "task $id: no -- before the files"
      local files=("${fields[@]:next+2}")
      [ "${#files[@]}" -gt 0 ] || fail "task $id called tavelo without a file"
      share=${#files[@]}
      joined+=("${files[@]}")
    fi
    ((share < smallest)) && smallest=$share
    ((share > largest)) && largest=$share
  done
  [ "${#joined[@]}" -eq "${#expected[@]}" ] ||
    fail "--array=$min-$max: ${#joined[@]} files in all, not ${#expected[@]}"
  local k
  for k in "${!expected[@]}"; do
    [ "${joined[k]}" = "${expected[k]}" ] || fail "--array=$min-$max: file $k is '${joined[k]}', not '${expected[k]}'"
  done
  ((largest - smallest <= 1)) || fail "--array=$min-$max: shares from $smallest to $largest files"
}

default_options=(--format=csv --window=hann --segment=4096 -c 2 -f 2000)
# min max cpus: one task; fewer tasks than files (uneven shares); numbered from 4; more
# tasks than files (some take none).
for array in "0 0 1" "0 2 3" "4 7 2" "0 10 1" "0 14 1"; do
  read -r min max cpus <<<"$array"
  run_array "$min" "$max" "$cpus"
  check_array "$min" "$max" "$cpus" "${default_options[@]}"
done
given=(--format=legacy -c 2 -f 100 --accurate)
SUMMARY=no run_array 0 3 2 "${given[@]}"
SUMMARY=no check_array 0 3 2 "${given[@]}"
given=(--format=tsv -c 2 -f 100 --peaks=3)
SUMMARY=yes run_array 2 12 1 "${given[@]}"
SUMMARY=yes check_array 2 12 1 "${given[@]}"
# PATTERN chooses other names.
expected=("in/c.dat" "in/c.dat.bak" $'in/n\nl.dat' "in/notes.txt")
PATTERN="[cn]*.???" run_array 0 1 1
check_array 0 1 1 "${default_options[@]}"
expected=("${sorted_paths[@]}")

# A task that runs no tavelo still says what it took.
log=$(cd "$scratch" && env PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" SLURM_ARRAY_TASK_ID=0 \
  SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=14 SLURM_ARRAY_TASK_COUNT=15 SLURM_CPUS_PER_TASK=1 \
  bash "$script" in out)
[ "$log" = "task 0 of 15: 0 of 12 files, 1 threads" ] || fail "the empty task says '$log'"

# Arrays with gaps (0-14:2 and 1,5,7) and a call outside an array are refused.
for array in "0 14 8" "1 7 3" "- - -"; do
  read -r min max count <<<"$array"
  rm -rf "$scratch/calls" && mkdir "$scratch/calls"
  variables=(SLURM_ARRAY_TASK_ID="$min" SLURM_ARRAY_TASK_MIN="$min" SLURM_ARRAY_TASK_MAX="$max"
    SLURM_ARRAY_TASK_COUNT="$count")
  [ "$min" != - ] || variables=()
  status=0
  (cd "$scratch" && env -u SLURM_ARRAY_TASK_ID -u SLURM_ARRAY_TASK_MIN -u SLURM_ARRAY_TASK_MAX \
    -u SLURM_ARRAY_TASK_COUNT PATH="$scratch/bin:$PATH" CALLS="$scratch/calls" \
    "${variables[@]}" bash "$script" in out >/dev/null 2>"$scratch/err") || status=$?
  [ "$status" -eq 2 ] || fail "the array '$array' gave exit status $status, not 2"
  [ -s "$scratch/err" ] || fail "the array '$array' was refused without a message"
  [ -z "$(ls "$scratch/calls")" ] || fail "the array '$array' ran tavelo"
done
echo "shares checked"
