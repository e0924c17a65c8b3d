#!/bin/sh
# An audio file through Welch beside reading it: a 16-bit stereo WAV of 2^26 frames
# (256 MiB, made by bench/make_wav.py) through `tavelo FILE -c 1 --segment=4096` against
# `cat FILE > /dev/null`, and the peak resident memory of the run; Welch of 2^23 samples
# from memory (the micro-benchmark welchStream) gives the computation's own share.
# Builds as bench/run.sh does. Usage: bench/audio.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-perf-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELO_GUI=OFF -DTAVELO_TESTS=OFF -DTAVELO_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelo tavelo_bench >/dev/null
tavelo="$build/app/tavelo"
/usr/bin/python3 "$root/bench/make_wav.py" $((1 << 26)) "$work/rec.wav"

hyperfine --warmup 2 --min-runs 10 \
  -n cat "cat $work/rec.wav > /dev/null" \
  -n tavelo-welch "$tavelo $work/rec.wav -c 1 --segment=4096 -o $work/out.csv"
/usr/bin/time -v "$tavelo" "$work/rec.wav" -c 1 --segment=4096 -o "$work/out.csv" 2>&1 |
  sed -n 's/.*Maximum resident set size (kbytes): /peak resident kB: /p'
"$build/bench/tavelo_bench" --benchmark_filter='^welchStream/0/0/' 2>/dev/null | grep welchStream
