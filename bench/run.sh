#!/bin/sh
# Measures Tavelo beside its peers on this machine and prints the table of bench/README.md.
# One command, from anywhere: bench/run.sh
# Installs what it needs when missing (libfftw3-dev, python3-numpy, libbenchmark-dev,
# hyperfine, linux-perf for looking closer; the peers are built for measurement only), builds Tavelo in Release with the
# micro-benchmarks, generates inputs of 2^20 and 2^23 lines in a temporary folder and
# measures medians side by side with hyperfine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-perf-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing=""
for package in libfftw3-dev python3-numpy libbenchmark-dev hyperfine linux-perf; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -n "$missing" ]; then
  apt-get update -qq && apt-get install -y -qq $missing
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELO_GUI=OFF -DTAVELO_TESTS=OFF -DTAVELO_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
tavelo="$build/app/tavelo"
cc -O2 -o "$work/peer_plain" "$root/bench/peer_plain.c" -lfftw3f -lm
python=/usr/bin/python3  # Debian's, which has python3-numpy

for lines in 20 23; do
  "$python" "$root/bench/make_input.py" $((1 << lines)) "$work/in$lines.dat"
done

runs="--warmup 2 --min-runs 10"
# The output is replaced every run, as a user rerunning a job does; cat and dd write the
# same number of bytes over an existing file.
"$tavelo" "$work/in20.dat" "$work/out.txt" 1 1000 batch
out20=$(stat -c %s "$work/out.txt")
hyperfine $runs --export-json "$work/e2e20.json" \
  -n tavelo "$tavelo $work/in20.dat $work/out.txt 1 1000 batch" \
  -n cat-and-dd "cat $work/in20.dat >/dev/null && dd if=/dev/zero of=$work/dd.txt bs=1M count=$out20 iflag=count_bytes status=none" \
  -n tavelo-1-thread "TAVELO_THREADS=1 $tavelo $work/in20.dat $work/out.txt 1 1000 batch" \
  -n tavelo-accurate "$tavelo --accurate $work/in20.dat $work/out.txt 1 1000" \
  -n plain-c "$work/peer_plain $work/in20.dat $work/peer.txt 1000" \
  -n numpy "$python $root/bench/numpy_peer.py $work/in20.dat $work/numpy.txt 1000" >/dev/null

"$tavelo" "$work/in23.dat" "$work/out23.txt" 1 1000 batch
out23=$(stat -c %s "$work/out23.txt")
hyperfine $runs --export-json "$work/e2e23.json" \
  -n tavelo "$tavelo $work/in23.dat $work/out23.txt 1 1000 batch" \
  -n tavelo-new-target --prepare "rm -f $work/new23.txt" "$tavelo $work/in23.dat $work/new23.txt 1 1000 batch" \
  -n cat-and-dd "cat $work/in23.dat >/dev/null && dd if=/dev/zero of=$work/dd.txt bs=1M count=$out23 iflag=count_bytes status=none" >/dev/null

peak() {  # peak resident kilobytes of one batch run
  /usr/bin/time -v "$tavelo" "$1" "$work/out.txt" 1 1000 batch 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
peak20=$(peak "$work/in20.dat")
peak23=$(peak "$work/in23.dat")

"$build/bench/tavelo_bench" --benchmark_format=json --benchmark_out="$work/micro.json" \
  --benchmark_out_format=json >/dev/null 2>&1
TAVELO_THREADS=1 "$build/bench/tavelo_bench" --benchmark_filter='^Transform(Plain)?/1048576/' \
  --benchmark_format=json --benchmark_out="$work/micro1.json" --benchmark_out_format=json >/dev/null 2>&1

"$python" "$root/bench/report.py" "$work" "$peak20" "$peak23"

# The analysis mode beside the legacy run and the scipy pipeline a user would write
# (needs python3-scipy), in one hyperfine run so the rows share the machine's state; then
# the peak resident memory of a Welch run over 2^26 lines (the 2^23 input eight times).
if "$python" -c "import scipy.signal" 2>/dev/null; then
  "$python" "$root/bench/make_input.py" 1048573 "$work/inprime.dat"
  { head -n 3 "$work/in23.dat"; for _ in 1 2 3 4 5 6 7 8; do tail -n +4 "$work/in23.dat"; done; } >"$work/in26.dat"
  welch="--format=csv -c 1 -f 1000 --segment=4096 --overlap=2048"
  echo
  echo "Analysis mode, end to end (hyperfine means):"
  hyperfine $runs \
    -n legacy-2^20 "$tavelo $work/in20.dat $work/out.txt 1 1000 batch" \
    -n accurate-2^20 "$tavelo --accurate $work/in20.dat $work/out.txt 1 1000" \
    -n periodogram-hann-2^20 "$tavelo $work/in20.dat $work/a.csv --format=csv -c 1 -f 1000 --window=hann" \
    -n periodogram-hann-1048573 "$tavelo $work/inprime.dat $work/a.csv --format=csv -c 1 -f 1000 --window=hann" \
    -n scipy-periodogram-2^20 "$python $root/bench/scipy_pipeline.py $work/in20.dat $work/s.csv 1000" \
    -n welch-2^23 "$tavelo $work/in23.dat $work/a.csv $welch" \
    -n scipy-welch-2^23 "$python $root/bench/scipy_pipeline.py $work/in23.dat $work/s.csv 1000 4096" |
    grep -E "^(Benchmark|  Time)"
  # From the file and through a pipe: both stream, so neither holds the input.
  rss26=$(/usr/bin/time -v "$tavelo" "$work/in26.dat" "$work/a.csv" $welch 2>&1 |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "Welch of 2^26 lines: peak resident memory $((rss26 / 1024)) MiB"
  rssPipe=$(cat "$work/in26.dat" | /usr/bin/time -v "$tavelo" - "$work/a.csv" $welch 2>&1 |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "Welch of 2^26 lines from a pipe: peak resident memory $((rssPipe / 1024)) MiB"
  hyperfine $runs -n welch-2^26 "$tavelo $work/in26.dat $work/a.csv $welch" | grep -E "^(Benchmark|  Time)"
  # Third-octave band levels from the Welch estimate beside the Welch run alone: the bands
  # come from the finished estimate, so they should cost next to nothing.
  echo "Third-octave bands of 2^23 lines beside Welch (hyperfine means):"
  hyperfine $runs \
    -n welch-2^23 "$tavelo $work/in23.dat $work/a.csv $welch" \
    -n third-octave-2^23 "$tavelo $work/in23.dat $work/b.csv $welch --bands=third-octave" \
    -n third-octave-a-2^23 "$tavelo $work/in23.dat $work/b.csv $welch --bands=third-octave --weighting=A" |
    grep -E "^(Benchmark|  Time)"
  # The spectrogram (segments of 256, its file of about 4.8 million rows written) beside
  # the Welch run of the same file and the scipy pipeline (loadtxt, spectrogram, savetxt
  # of the long form), in one hyperfine run; three runs each, as the pipeline takes long.
  spectrogram="--spectrogram -c 1 -f 1000"
  echo "Spectrogram of 2^23 lines (hyperfine means):"
  hyperfine --warmup 1 --runs 3 \
    -n welch-2^23 "$tavelo $work/in23.dat $work/a.csv $welch" \
    -n spectrogram-2^23 "$tavelo $work/in23.dat $work/s.csv $spectrogram" \
    -n scipy-spectrogram-2^23 "$python $root/bench/scipy_spectrogram_pipeline.py $work/in23.dat $work/s.csv 1000" |
    grep -E "^(Benchmark|  Time)"
  rssSpectrogram=$(/usr/bin/time -v "$tavelo" "$work/in26.dat" "$work/s.csv" $spectrogram 2>&1 |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "Spectrogram of 2^26 lines: peak resident memory $((rssSpectrogram / 1024)) MiB"
  rssSpectrogramPipe=$(cat "$work/in26.dat" | /usr/bin/time -v "$tavelo" - "$work/s.csv" $spectrogram 2>&1 |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "Spectrogram of 2^26 lines from a pipe: peak resident memory $((rssSpectrogramPipe / 1024)) MiB"
  rm -f "$work/s.csv"
  # Compressed text: decompressed inside Tavelo beside the same stream decompressed by the
  # command-line tool into a pipe.
  gzip -6 -c "$work/in23.dat" >"$work/in23.dat.gz"
  echo "Welch of 2^23 lines, gzip-compressed (hyperfine means):"
  hyperfine $runs \
    -n welch-2^23-gz "$tavelo $work/in23.dat.gz $work/a.csv $welch" \
    -n gunzip-pipe-welch-2^23 "gunzip -c $work/in23.dat.gz | $tavelo - $work/a.csv $welch" |
    grep -E "^(Benchmark|  Time)"
  # Eight channels of 2^23 lines (a generator in C: a script would take minutes): one
  # channel of the file, all eight, the seven against the first with their cross spectra
  # and coherence, and the scipy pipeline a user would write for the same file; then the
  # peak resident memory of 2^26 lines of eight channels streamed through a pipe.
  cc -O2 -o "$work/make_channels" "$root/bench/make_channels.c" -lm
  "$work/make_channels" $((1 << 23)) "$work/in8.csv"
  channels="--format=csv -f 1000 --segment=4096"
  echo "Eight channels of 2^23 lines, Welch segments of 4096 (hyperfine means):"
  # Three runs: the scipy pipeline takes most of a minute each.
  hyperfine --warmup 1 --runs 3 \
    -n welch-1-channel "$tavelo $work/in8.csv $work/a.csv $channels -c 1" \
    -n welch-8-channels "$tavelo $work/in8.csv $work/a.csv $channels -c 1-8" \
    -n welch-7-against-1 "$tavelo $work/in8.csv $work/a.csv $channels -c 2-8 --reference=1 --estimate=psd,csd,coherence" \
    -n scipy-7-against-1 "$python $root/bench/scipy_channels.py $work/in8.csv $work/s.csv 1000 4096" |
    grep -E "^(Benchmark|  Time)"
  rm -f "$work/in8.csv"
  rss8=$("$work/make_channels" $((1 << 26)) - | /usr/bin/time -v "$tavelo" - "$work/a.csv" $channels -c 2-8 \
    --reference=1 --estimate=psd,csd,coherence 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "Eight channels of 2^26 lines from a pipe, against the first: peak resident memory $((rss8 / 1024)) MiB"
fi
