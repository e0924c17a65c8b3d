#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time,
# as many at once as there are cores, starting from the seeds in fuzz/corpus/<target>/.
# New inputs are kept in build-fuzz/corpus/<target>/ and any crash, hang or wrong result
# in build-fuzz/artifacts/<target>/; the script fails when any target found one.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 30] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(field_splitter line_reader number_syntax table_number data_file command_line number_forms
  table_reader table_stream options compressed_text audio_file)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVELO_FUZZ=ON -DTAVELO_TESTS=OFF -DTAVELO_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Longer inputs where the input path has long lines or long numbers to offer.
max_len() {
  case "$1" in
    line_reader | table_reader | table_stream | audio_file) echo 8192 ;;
    data_file) echo 16384 ;;
    number_syntax) echo 12000 ;;
    *) echo 4096 ;;
  esac
}

# libFuzzer lets inputs grow slowly by default, so a short run of the data-file target
# would never leave the first hundred bytes: there the longest inputs are allowed at once.
len_control() {
  case "$1" in
    data_file) echo 0 ;;
    *) echo 100 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_one() {
  local target="$1"
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -len_control="$(len_control "$target")" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$target/" \
    "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1
}

pids=()
status=0
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-16s %12s %10s %8s  %s\n' target executions "exec/s" seconds result
for target in "${targets[@]}"; do
  log="build-fuzz/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  found=$(ls "build-fuzz/artifacts/$target" 2>/dev/null | head -n 1)
  printf '%-16s %12s %10s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$seconds" "${found:-nothing found}"
  if [ -n "$found" ] || ! grep -q '^Done ' "$log"; then
    status=1
    echo "--- build-fuzz/$target.log:"
    tail -n 40 "$log"
  fi
done
exit "$status"
