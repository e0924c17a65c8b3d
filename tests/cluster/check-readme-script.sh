#!/usr/bin/env bash
# README's cluster section shows the job array script as it is: the fenced block after
# the line "<!-- scripts/slurm-example.sh -->" must equal the script, line for line.
# Usage: tests/cluster/check-readme-script.sh README SCRIPT
set -euo pipefail
readme=$1 script=$2
marker="<!-- scripts/slurm-example.sh -->"
[ "$(grep -cxF -- "$marker" "$readme")" -eq 1 ] || { echo "FAILED: README needs the line '$marker' once"; exit 1; }
block=$(awk -v marker="$marker" '
  $0 == marker { found = 1; next }
  found == 1 { if ($0 != "```sh") exit 1; found = 2; next }
  found == 2 { if ($0 == "```") { found = 3; exit } print }
  END { if (found != 3) exit 1 }' "$readme") ||
  { echo "FAILED: no \`\`\`sh block right after '$marker' in README"; exit 1; }
if [ "$block" != "$(cat "$script")" ]; then
  echo "FAILED: README's block differs from $(basename "$script"):"
  diff <(printf '%s\n' "$block") "$script" || true
  exit 1
fi
echo "README shows $(basename "$script") as it is ($(wc -l <"$script") lines)"
