#!/bin/bash
# The spectra of every file of a folder, shared among the tasks of a job array:
#   sbatch --array=0-15 slurm-example.sh INPUT_DIR OUTPUT_DIR [TAVELO OPTION...]
# The number of tasks is the size of --array (0-15: 16 tasks). The files are the
# regular files of INPUT_DIR (or links to them) whose names match $PATTERN (default
# *.dat), sorted by name bytes; task i takes the i-th of 16 consecutive shares of that
# list, so the shares in task order hold the files in that order. Each task uses its
# --cpus-per-task threads, and writes its part of the campaign's summary as
# OUTPUT_DIR/summary-TASK.csv (SUMMARY=no for a layout without one: the legacy file,
# several channels). The options after the two folders replace the ones below.
#SBATCH --job-name=spectra
#SBATCH --array=0-15
#SBATCH --cpus-per-task=8
#SBATCH --output=spectra-%A_%a.out
set -euo pipefail
usage="usage: sbatch --array=0-N slurm-example.sh INPUT_DIR OUTPUT_DIR [TAVELO OPTION...]"
[ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }
input=$1 output=$2
shift 2
options=(--format=csv --window=hann --segment=4096 -c 2 -f 2000)
[ "$#" -eq 0 ] || options=("$@")
[ -d "$input" ] || { echo "no folder $input" >&2; exit 1; }

# A share per task needs the tasks numbered without gaps (0-15, not 0-15:2 or 1,5,7).
[ -n "${SLURM_ARRAY_TASK_COUNT:-}" ] || { echo "$usage" >&2; exit 2; }
tasks=$SLURM_ARRAY_TASK_COUNT
task=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))
if [ $((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1)) -ne "$tasks" ]; then
  echo "--array must number its tasks without gaps, as 0-15" >&2
  exit 2
fi

# Names may hold spaces or line feeds: the list goes through NUL-separated names.
mapfile -d '' -t all < <(find -L "$input" -mindepth 1 -maxdepth 1 -type f -name "${PATTERN:-*.dat}" -print0 |
  LC_ALL=C sort -z)
first=$((task * ${#all[@]} / tasks))
end=$(((task + 1) * ${#all[@]} / tasks))
files=("${all[@]:first:end-first}")
export TAVELO_THREADS="${SLURM_CPUS_PER_TASK:-1}"
echo "task $task of $tasks: ${#files[@]} of ${#all[@]} files, $TAVELO_THREADS threads"
[ "${#files[@]}" -gt 0 ] || exit 0
mkdir -p "$output"
# Four digits: the parts sort in task order.
summary=(--summary="$output/summary-$(printf '%04d' "$task").csv")
[ "${SUMMARY:-yes}" != no ] || summary=()
tavelo "${options[@]}" "${summary[@]}" --output-dir="$output" -- "${files[@]}"
