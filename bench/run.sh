#!/bin/sh
# Measures Tavelo beside its peers on this machine and prints the tables of bench/README.md.
# One command, from anywhere: bench/run.sh [GROUP ...]
# Installs what it needs when missing (libfftw3-dev, python3-numpy, python3-scipy,
# libbenchmark-dev, hyperfine, time, linux-perf for looking closer; the peers are built for
# measurement only), builds Tavelo in Release, generates its inputs in a temporary folder
# and measures medians side by side with hyperfine, each table with the load beside it.
#
# Groups (all of them without an argument, in this order):
#   results   the table of "Results": one-column input, the peers, the micro-benchmarks
#   analysis  the analysis mode's earlier rows: Welch, bands, spectrogram, gzip, channels
#   floor     the legacy run against cat of the input and dd of its output, 2^20 to 2^26
#   memory    peak resident memory of the legacy run and the analysis mode beside scipy
#   speed     the periodogram and --accurate against the legacy run; against scipy
#   stream    Welch of 2^26 lines against cat of the input; a pipe against the file
#   startup   a 10-line file against --version and /bin/true; the window build's cost
#   files     --output-dir over many files against xargs of one-thread single runs
#   threads   one thread against the quick FFTW program; all threads against plain C
#   same      the output files of this build against those of TAVELO_BEFORE=PROGRAM (cmp)
# Input is two-column (time and value, bench/make_two_column.c) in every group but the
# first two. TAVELO_BENCH_JOBS sets the build's parallel jobs (default: every core);
# TAVELO_PROGRAM and TAVELO_WINDOW_PROGRAM measure other programs (see below).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-perf-bench"
jobs=${TAVELO_BENCH_JOBS:-$(nproc)}
cores=$(nproc)
all_groups="results analysis floor memory speed stream startup files threads same"
groups=${*:-$all_groups}
for group in $groups; do
  case " $all_groups " in
    *" $group "*) ;;
    *) echo "usage: bench/run.sh [GROUP ...], GROUP one of: $all_groups" >&2; exit 2 ;;
  esac
done
wants() { case " $groups " in *" $1 "*) return 0 ;; esac; return 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing=""
for package in libfftw3-dev python3-numpy python3-scipy libbenchmark-dev hyperfine time linux-perf; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -n "$missing" ]; then
  apt-get update -qq && apt-get install -y -qq $missing
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELO_GUI=OFF -DTAVELO_TESTS=OFF -DTAVELO_BENCH=ON >/dev/null
if wants results; then
  cmake --build "$build" -j"$jobs" >/dev/null
else
  cmake --build "$build" -j"$jobs" --target tavelo >/dev/null
fi
# TAVELO_PROGRAM measures another program in place of this build's (an earlier commit's
# Release build, for a before and after in one session); TAVELO_WINDOW_PROGRAM the same
# for the build with the window.
tavelo=${TAVELO_PROGRAM:-"$build/app/tavelo"}
python=/usr/bin/python3  # Debian's, which has python3-numpy and python3-scipy
runs="--warmup 2 --min-runs 10"

load() { echo "Load (uptime): $(uptime | sed 's/.*load average: //') on $cores cores, $(date -u '+%Y-%m-%d %H:%M UTC')"; }

# One hyperfine run as markdown rows and the ratios asked: measure TITLE NAME GOALS ARGS...
# (GOALS: space-separated A/B<=X, A/B>=X or A/B, as bench/rows.py reads them).
measure() {
  title=$1 json="$work/$2.json" goals=$3
  shift 3
  echo
  echo "### $title"
  load
  echo
  hyperfine --export-json "$json" "$@" >/dev/null
  "$python" "$root/bench/rows.py" "$json" $goals
}

# Peak resident kilobytes of one command, from /usr/bin/time -v.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

# One-column inputs of 2^20 and 2^23 lines (make_input.py), for the first two groups.
one_column() {
  for lines in 20 23; do
    [ -f "$work/in$lines.dat" ] || "$python" "$root/bench/make_input.py" $((1 << lines)) "$work/in$lines.dat"
  done
}

# Two-column input of 2^$1 lines: two_column LOG2 prints its path, made when missing.
two_column() {
  [ -x "$work/make_two_column" ] || cc -O2 -o "$work/make_two_column" "$root/bench/make_two_column.c" -lm
  [ -f "$work/two$1.dat" ] || "$work/make_two_column" $((1 << $1)) "$work/two$1.dat"
  echo "$work/two$1.dat"
}

# The table of "Results": one-column input, the peers, the transform micro-benchmarks.
group_results() {
  one_column
  load
  cc -O2 -o "$work/peer_plain" "$root/bench/peer_plain.c" -lfftw3f -lm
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

  # Peak resident kilobytes of one batch run of each.
  peak20=$(peak "$tavelo" "$work/in20.dat" "$work/out.txt" 1 1000 batch)
  peak23=$(peak "$tavelo" "$work/in23.dat" "$work/out.txt" 1 1000 batch)

  "$build/bench/tavelo_bench" --benchmark_format=json --benchmark_out="$work/micro.json" \
    --benchmark_out_format=json >/dev/null 2>&1
  TAVELO_THREADS=1 "$build/bench/tavelo_bench" --benchmark_filter='^Transform(Plain)?/1048576/' \
    --benchmark_format=json --benchmark_out="$work/micro1.json" --benchmark_out_format=json >/dev/null 2>&1

  "$python" "$root/bench/report.py" "$work" "$peak20" "$peak23"
}

group_analysis() {
  one_column
  echo
  load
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
}

# The legacy run of two-column input against the I/O floor: cat of the input and dd of the
# output's bytes over an existing file, as the run replaces its earlier output.
group_floor() {
  for lines in 20 23 26; do
    input=$(two_column $lines)
    "$tavelo" "$input" "$work/floor.txt" 2 1000 batch
    bytes=$(stat -c %s "$work/floor.txt")
    bound=1.5 many=$runs
    if [ "$lines" = 26 ]; then bound=2 many="--warmup 1 --runs 5"; fi
    measure "The legacy run against the I/O floor, two-column input of 2^$lines lines" floor$lines \
      "legacy-2^$lines/floor-2^$lines<=$bound" $many \
      -n legacy-2^$lines "$tavelo $input $work/floor.txt 2 1000 batch" \
      -n floor-2^$lines "cat $input >/dev/null && dd if=/dev/zero of=$work/dd.txt bs=1M count=$bytes iflag=count_bytes status=none"
  done
  rm -f "$work/floor.txt" "$work/dd.txt"
}

# Peak resident memory (/usr/bin/time -v) of each run at 2^20, 2^23 and 2^26 lines, in MiB
# and in bytes per input line, beside the scipy pipeline's.
group_memory() {
  periodogram="--format=csv -c 2 -f 1000"
  echo
  echo "### Peak resident memory, two-column input (MiB, and bytes per input line)"
  load
  echo
  echo "| run | 2^20 | 2^23 | 2^26 |"
  echo "|---|---|---|---|"
  verdicts=""
  # The periodogram of 2^26 lines takes several GiB today.
  available=$(sed -n 's/^MemAvailable: *\([0-9]*\) kB/\1/p' /proc/meminfo)
  for run in legacy periodogram accurate welch welch-from-column scipy-periodogram scipy-welch; do
    row="| $run |"
    for lines in 20 23 26; do
      if [ "$lines" = 26 ] && [ "$available" -lt $((8 << 20)) ]; then
        row="$row skipped: under 8 GiB available |"
        continue
      fi
      input=$(two_column $lines)
      case $run in
        legacy) kb=$(peak "$tavelo" "$input" "$work/m.txt" 2 1000 batch) ;;
        periodogram) kb=$(peak "$tavelo" "$input" "$work/m.csv" $periodogram) ;;
        accurate) kb=$(peak "$tavelo" --accurate "$input" "$work/m.txt" 2 1000) ;;
        welch) kb=$(peak "$tavelo" "$input" "$work/m.csv" $periodogram --segment=4096) ;;
        welch-from-column) kb=$(peak "$tavelo" "$input" "$work/m.csv" --format=csv -c 2 -f from-column:1 --segment=4096) ;;
        scipy-periodogram) kb=$(peak "$python" "$root/bench/scipy_pipeline.py" "$input" "$work/m.csv" 1000) ;;
        scipy-welch) kb=$(peak "$python" "$root/bench/scipy_pipeline.py" "$input" "$work/m.csv" 1000 4096) ;;
      esac
      row="$row $(awk -v kb="$kb" -v n=$((1 << lines)) 'BEGIN { printf "%.1f MiB, %.1f B/line", kb / 1024, kb * 1024 / n }') |"
      # The periodogram and --accurate: at most 220 MiB at 2^23 and 1.7 GiB at 2^26.
      case $run:$lines in
        periodogram:23 | accurate:23) limit=$((220 * 1024)) ;;
        periodogram:26 | accurate:26) limit=$((17 * 1024 * 1024 / 10)) ;;
        *) limit="" ;;
      esac
      if [ -n "$limit" ]; then
        verdict="met"
        [ "$kb" -le "$limit" ] || verdict="NOT met"
        verdicts="$verdicts| $run, 2^$lines lines | $((kb / 1024)) MiB | <= $((limit / 1024)) MiB | $verdict |
"
      fi
    done
    echo "$row"
  done
  echo
  echo "| memory goal | measured | goal | |"
  echo "|---|---|---|---|"
  printf "%s" "$verdicts"
  rm -f "$work/m.txt" "$work/m.csv"
}

# The analysis mode end to end against the legacy run of the same file, then against the
# scipy pipeline a user would write (loadtxt, periodogram or welch, savetxt).
group_speed() {
  periodogram="--format=csv -c 2 -f 1000"
  for lines in 20 23; do
    input=$(two_column $lines)
    measure "The periodogram and --accurate against the legacy run, 2^$lines lines" speed$lines \
      "periodogram-2^$lines/legacy-2^$lines<=1.5 accurate-2^$lines/legacy-2^$lines<=1.5" $runs \
      -n legacy-2^$lines "$tavelo $input $work/l.txt 2 1000 batch" \
      -n periodogram-2^$lines "$tavelo $input $work/p.csv $periodogram" \
      -n accurate-2^$lines "$tavelo --accurate $input $work/a.txt 2 1000"
  done
  # The pipeline takes seconds a run from 2^21 lines: fewer runs there.
  for lines in 17 18 19 20 21 22 23; do
    input=$(two_column $lines)
    few="--warmup 1 --runs 5"
    [ "$lines" -le 20 ] || few="--warmup 1 --runs 3"
    measure "The periodogram against the scipy pipeline, 2^$lines lines" scipy$lines \
      "scipy-2^$lines/periodogram-2^$lines>=20" $few \
      -n periodogram-2^$lines "$tavelo $input $work/p.csv $periodogram" \
      -n scipy-2^$lines "$python $root/bench/scipy_pipeline.py $input $work/s.csv 1000"
  done
  for lines in 20 23; do
    input=$(two_column $lines)
    measure "Welch (--segment=4096) against the scipy pipeline, 2^$lines lines" scipywelch$lines \
      "scipy-welch-2^$lines/welch-2^$lines>=20" --warmup 1 --runs 3 \
      -n welch-2^$lines "$tavelo $input $work/p.csv $periodogram --segment=4096" \
      -n scipy-welch-2^$lines "$python $root/bench/scipy_pipeline.py $input $work/s.csv 1000 4096"
  done
  rm -f "$work/l.txt" "$work/a.txt" "$work/p.csv" "$work/s.csv"
}

# The streamed Welch of 2^26 lines against cat of its input, and through a pipe against
# the file; one thread beside all of them shows what the threads give.
group_stream() {
  input=$(two_column 26)
  welch="--format=csv -c 2 -f 1000 --segment=4096"
  measure "Streamed Welch (--segment=4096) of 2^26 lines" stream \
    "welch-2^26/cat-2^26<=3 welch-pipe-2^26/welch-2^26<=1.3 welch-1-thread-2^26/welch-2^26" --warmup 1 --runs 5 \
    -n welch-2^26 "$tavelo $input $work/w.csv $welch" \
    -n welch-pipe-2^26 "cat $input | $tavelo - $work/w.csv $welch" \
    -n welch-1-thread-2^26 "TAVELO_THREADS=1 $tavelo $input $work/w.csv $welch" \
    -n cat-2^26 "cat $input >/dev/null"
  echo
  echo "Peak resident memory: from the file $(($(peak "$tavelo" "$input" "$work/w.csv" $welch) / 1024)) MiB," \
    "through a pipe $(($(peak sh -c "cat $input | $tavelo - $work/w.csv $welch") / 1024)) MiB"
  rm -f "$work/w.csv"
}

# What a run of almost nothing costs, and what the window's libraries cost a batch run.
group_startup() {
  ten="$work/ten.dat"
  two_column 1 >/dev/null
  "$work/make_two_column" 10 "$ten"
  measure "Start-up: a 10-line file, legacy and analysis, against --version and /bin/true" startup \
    "legacy-10/version<=1.5 analysis-10/version<=1.5 version/true" -N --warmup 10 --min-runs 100 \
    -n legacy-10 "$tavelo $ten $work/ten.txt 2 1000 batch" \
    -n analysis-10 "$tavelo $ten $work/ten.csv --format=csv -c 2 -f 1000" \
    -n version "$tavelo --version" \
    -n true "/bin/true"
  if ! dpkg -s qt6-base-dev >/dev/null 2>&1; then
    echo
    echo "The build with the window: skipped, Qt's development packages (qt6-base-dev) are not installed."
    return
  fi
  window=${TAVELO_WINDOW_PROGRAM:-}
  if [ -z "$window" ]; then
    gui="$root/build-perf-gui"
    cmake -S "$root" -B "$gui" -DCMAKE_BUILD_TYPE=Release -DTAVELO_GUI=ON -DTAVELO_TESTS=OFF >/dev/null
    cmake --build "$gui" -j"$jobs" --target tavelo >/dev/null
    window="$gui/app/tavelo"
  fi
  input=$(two_column 20)
  measure "A batch run of 2^20 lines: the build with the window against the batch-only build" window \
    "window-2^20/batch-only-2^20 window-legacy-10/legacy-10" $runs \
    -n batch-only-2^20 "$tavelo $input $work/b.txt 2 1000 batch" \
    -n window-2^20 "$window $input $work/w.txt 2 1000 batch" \
    -n legacy-10 "$tavelo $ten $work/ten.txt 2 1000 batch" \
    -n window-legacy-10 "$window $ten $work/ten.txt 2 1000 batch"
  echo
  echo "| a batch run of the 10-line file | shared libraries loaded | of them Qt or ICU | under ulimit -v 60000 |"
  echo "|---|---|---|---|"
  for program in "$tavelo" "$window"; do
    # The dynamic loader's own account: every object mapped, dlopen'ed ones included.
    objects=$(LD_DEBUG=files "$program" "$ten" "$work/ten.txt" 2 1000 batch 2>&1 | grep 'generating link map' |
      sed 's/.*file=\([^ ]*\).*/\1/' | sort -u)
    count=$(printf "%s\n" "$objects" | grep -c .)
    qt=$(printf "%s\n" "$objects" | grep -c -i -e 'qt' -e 'icu' || true)
    if sh -c "ulimit -v 60000 && exec $program $ten $work/ten.txt 2 1000 batch" >/dev/null 2>&1; then
      small="works"
    else
      small="fails"
    fi
    name="batch-only build"
    [ "$program" = "$tavelo" ] || name="build with the window"
    echo "| $name | $count | $qt | $small |"
  done
}

# Many files: --output-dir over 200 files of 2^16 lines and 8 of 2^23 lines against xargs
# running one single one-thread run per core; then the peak resident memory of each.
group_files() {
  small=$(two_column 16)
  large=$(two_column 23)
  mkdir -p "$work/many16" "$work/many23" "$work/od" "$work/ox"
  : >"$work/pairs16"
  : >"$work/pairs23"
  i=1
  while [ $i -le 200 ]; do
    cp "$small" "$work/many16/f$i.dat"
    echo "$work/ox/f$i.txt $work/many16/f$i.dat" >>"$work/pairs16"
    i=$((i + 1))
  done
  for i in 1 2 3 4 5 6 7 8; do
    cp "$large" "$work/many23/g$i.dat"
    echo "$work/ox/g$i.txt $work/many23/g$i.dat" >>"$work/pairs23"
  done
  legacy="--format=legacy -c 2 -f 1000"
  # Each line of a pairs file is "OUTPUT INPUT", appended to "... -o".
  xargs16="TAVELO_THREADS=1 xargs -a $work/pairs16 -P$cores -L 1 $tavelo $legacy -o"
  xargs23="TAVELO_THREADS=1 xargs -a $work/pairs23 -P$cores -L 1 $tavelo $legacy -o"
  sed 's/\.txt /.csv /' "$work/pairs16" >"$work/pairs16csv"
  xargs16csv="TAVELO_THREADS=1 xargs -a $work/pairs16csv -P$cores -L 1 $tavelo --format=csv -c 2 -f 1000 -o"
  measure "--output-dir over 200 files of 2^16 lines against xargs -P$cores of one-thread single runs" files16 \
    "output-dir-200/xargs-200<=1 output-dir-200-csv/xargs-200-csv<=1" $runs \
    -n output-dir-200 "$tavelo --output-dir=$work/od $legacy $work/many16/*.dat" \
    -n xargs-200 "$xargs16" \
    -n output-dir-200-csv "$tavelo --output-dir=$work/od --format=csv -c 2 -f 1000 $work/many16/*.dat" \
    -n xargs-200-csv "$xargs16csv"
  measure "--output-dir over 8 files of 2^23 lines against xargs -P$cores of one-thread single runs" files23 \
    "output-dir-8/xargs-8<=1" --warmup 1 --runs 5 \
    -n output-dir-8 "$tavelo --output-dir=$work/od $legacy $work/many23/*.dat" \
    -n xargs-8 "$xargs23"
  single=$(peak "$tavelo" $legacy -o "$work/ox/one.txt" "$large")
  single1=$(TAVELO_THREADS=1 peak "$tavelo" $legacy -o "$work/ox/one.txt" "$large")
  echo
  echo "| peak resident memory, legacy layout | MiB |"
  echo "|---|---|"
  echo "| --output-dir, 200 files of 2^16 lines | $(($(peak sh -c "$tavelo --output-dir=$work/od $legacy $work/many16/*.dat") / 1024)) |"
  echo "| xargs, 200 files of 2^16 lines (its largest run) | $(($(peak sh -c "$xargs16") / 1024)) |"
  echo "| --output-dir, 8 files of 2^23 lines | $(($(peak sh -c "$tavelo --output-dir=$work/od $legacy $work/many23/*.dat") / 1024)) |"
  echo "| --output-dir, 8 files of 2^23 lines, TAVELO_THREADS=2 | $(($(TAVELO_THREADS=2 peak sh -c "$tavelo --output-dir=$work/od $legacy $work/many23/*.dat") / 1024)) |"
  echo "| xargs, 8 files of 2^23 lines (its largest run) | $(($(peak sh -c "$xargs23") / 1024)) |"
  echo "| a single run of 2^23 lines, all threads / one thread | $((single / 1024)) / $((single1 / 1024)) |"
  rm -rf "$work/many16" "$work/many23" "$work/od" "$work/ox"
}

# One thread against the quick FFTW program (mmap, a hand-written parser, FFTW r2c, a
# hand-written formatter), and all threads against the plain C peer, at 2^20 lines.
group_threads() {
  input=$(two_column 20)
  cc -O2 -o "$work/peer_plain" "$root/bench/peer_plain.c" -lfftw3f -lm
  if [ -f "$root/bench/peer_quick.c" ] && cc -O2 -o "$work/peer_quick" "$root/bench/peer_quick.c" -lfftw3f -lm; then
    measure "One thread against the quick FFTW program, 2^20 lines" threads1 \
      "legacy-1-thread-2^20/quick-2^20<=1" $runs \
      -n legacy-1-thread-2^20 "TAVELO_THREADS=1 $tavelo $input $work/l.txt 2 1000 batch" \
      -n quick-2^20 "$work/peer_quick $input $work/q.txt 2 1000"
  else
    echo
    echo "One thread against the quick FFTW program: skipped, bench/peer_quick.c is missing or does not build."
  fi
  # The plain peer reads the first number of each line (here the time column): the same
  # reading per line as the value column would take.
  measure "All threads against the plain C peer, 2^20 lines" threads \
    "plain-c-2^20/legacy-2^20>=12" $runs \
    -n legacy-2^20 "$tavelo $input $work/l.txt 2 1000 batch" \
    -n plain-c-2^20 "$work/peer_plain $input $work/p.txt 1000"
  rm -f "$work/l.txt" "$work/q.txt" "$work/p.txt"
}

# Every output byte stays the same: the files of this build against those of another
# program (TAVELO_BEFORE, say a Release build of an earlier commit), compared with cmp.
group_same() {
  echo
  echo "### The output files against those of TAVELO_BEFORE"
  before=${TAVELO_BEFORE:-}
  if [ -z "$before" ]; then
    echo "skipped: set TAVELO_BEFORE to the program to compare with"
    return
  fi
  two_column 1 >/dev/null
  "$work/make_two_column" 10 "$work/two10lines.dat"
  mkdir -p "$work/now" "$work/before"
  echo
  echo "| run | 10 lines | 2^20 | 2^23 |"
  echo "|---|---|---|---|"
  differ=0
  for run in legacy accurate periodogram welch welch-from-column welch-pipe peaks; do
    row="| $run |"
    for input in "$work/two10lines.dat" "$(two_column 20)" "$(two_column 23)"; do
      segment=4096
      [ "$input" != "$work/two10lines.dat" ] || segment=4
      for side in now before; do
        program=$tavelo
        [ "$side" = now ] || program=$before
        out="$work/$side/out"
        rm -f "$out"
        case $run in
          legacy) "$program" "$input" "$out" 2 1000 batch ;;
          accurate) "$program" --accurate "$input" "$out" 2 1000 ;;
          periodogram) "$program" "$input" "$out" --format=csv -c 2 -f 1000 ;;
          welch) "$program" "$input" "$out" --format=csv -c 2 -f 1000 --segment=$segment ;;
          welch-from-column) "$program" "$input" "$out" --format=csv -c 2 -f from-column:1 --segment=$segment ;;
          welch-pipe) "$program" - "$out" --format=csv -c 2 -f 1000 --segment=$segment <"$input" ;;
          peaks) "$program" "$input" "$out.csv" -c 2 -f 1000 --peaks=5 >"$out" ;;
        esac
      done
      if cmp -s "$work/now/out" "$work/before/out"; then
        row="$row same |"
      else
        row="$row DIFFERENT |"
        differ=1
      fi
    done
    echo "$row"
  done
  [ "$differ" = 0 ] || echo "Some files differ from those of $before."
  rm -rf "$work/now" "$work/before"
}

for group in $all_groups; do
  if wants "$group"; then
    "group_$group"
  fi
done
