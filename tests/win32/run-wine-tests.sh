#!/usr/bin/env bash
# Tests the Windows program under a 64-bit Wine, on a virtual X display:
# - batch runs on the example files, whose output must equal the Linux program's byte for
#   byte (tests/e2e/data/*.expected), and failing batch runs: their messages are message
#   boxes, and the exit status is 1;
# - the window: its layout against template 1 (read back through the Win32 API by
#   dialog_probe.exe), a click-through with xdotool (Input Data, Compute PSD, Output
#   Data) whose file must equal the batch run's, and a screenshot with the red preview.
# Usage: tests/win32/run-wine-tests.sh [BUILD_FOLDER]   (default build-win64, built with
# -DTAVELO_WINDOWS_TESTS=ON by scripts/build-windows.sh). The screenshot is kept as
# BUILD_FOLDER/tavelo-window.png.
set -euo pipefail
# A command that fails stops the script; say which, as most of them run quietly.
trap 'echo "wine tests: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-win64}" && pwd)"
exe="$build/app/tavelo.exe"
probe_exe="$build/tests/win32/dialog_probe.exe"
for f in "$exe" "$probe_exe"; do
  [ -f "$f" ] || { echo "missing $f: run scripts/build-windows.sh first" >&2; exit 1; }
done

# Everything runs on a private X display.
if [ -z "${TAVELO_WINE_DISPLAY_READY:-}" ]; then
  export TAVELO_WINE_DISPLAY_READY=1
  echo "wine tests: starting a virtual display"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One Wine session for every test: the prefix once, the server kept running. Wine draws
# the windows' frames itself, as there is no window manager.
echo "wine tests: preparing a Wine prefix"
# A first start of Wine on a busy machine may fail once; a second try starts afresh.
if ! wineboot -i >"$work/wineboot.log" 2>&1; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  if ! wineboot -i >>"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log" >&2
    echo "wine tests: wineboot failed" >&2
    exit 1
  fi
fi
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -p 2>/dev/null || true

mkdir "$work/run"
cd "$work/run"
cp "$root"/examples/*.dat .

failures=0
passes=0
pass() {
  echo "ok   $1"
  passes=$((passes + 1))
}
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}
probe() { wine "$probe_exe" "$@" | tr -d '\r'; }

# Waits until `probe ARGS` prints EXPECTED; 20 seconds at most.
await() {
  local expected="$1"
  shift
  for _ in $(seq 1 100); do
    [ "$(probe "$@" 2>/dev/null)" = "$expected" ] && return 0
    sleep 0.2
  done
  return 1
}

click() {
  local x y
  read -r x y < <(probe centre "$1")
  xdotool mousemove "$x" "$y" click 1
}

# --- Batch runs -------------------------------------------------------------------------
batch() {  # NAME INPUT COLUMN FREQUENCY EXPECTED
  local status=0
  wine "$exe" "$2" "$1.txt" "$3" "$4" x || status=$?
  if [ "$status" -ne 0 ]; then
    fail "batch $1" "exit status $status"
  elif ! cmp -s "$1.txt" "$root/tests/e2e/data/$5"; then
    fail "batch $1" "$1.txt differs from tests/e2e/data/$5"
  else
    pass "batch $1: same bytes as the Linux program"
  fi
}
batch bridge bridge.dat 2 100 bridge-strain.expected
batch gearbox gearbox.dat 2 1000 gearbox-accel.expected
batch tone tone.dat 1 8000 tone.expected
for f in three-values header-only volts overflow; do cp "$root/tests/e2e/data/$f.dat" .; done
batch three-values three-values.dat 1 4 three-values.expected
batch header-only header-only.dat 2 50 header-only.expected
batch volts volts.dat 2 2 volts.expected
batch overflow overflow.dat 2 10 overflow.expected

# An existing file is replaced whole, through a temporary file that does not stay; a
# device is written directly and no file of its name appears.
printf 'an older and much longer file than the spectrum of three values\r\n%.0s' $(seq 1 200) >three-values.txt
batch three-values three-values.dat 1 4 three-values.expected
leftovers="$(ls -A | grep -c '^\.tavelo-' || true)"
[ "$leftovers" -eq 0 ] && pass "no temporary file left" || fail "temporary files" "$leftovers left"
status=0
wine "$exe" tone.dat NUL 1 8000 x || status=$?
[ "$status" -eq 0 ] && [ ! -e NUL ] && [ ! -e nul ] && pass "batch to the NUL device" ||
  fail "batch to NUL" "exit status $status, files: $(ls)"

# A failing batch run: each message in a message box with the default caption, in
# order, then exit status 1 and no output file.
failing_batch() {  # NAME ARGUMENT... -- MESSAGE...
  local name="$1" status=0 got before="$failures"
  shift
  local arguments=()
  while [ "$1" != "--" ]; do
    arguments+=("$1")
    shift
  done
  shift
  wine "$exe" "${arguments[@]}" &
  local pid=$!
  for message in "$@"; do
    got="$(probe message 20)"
    [ "$got" = "Error|$message" ] || fail "$name" "message box \"$got\", expected \"Error|$message\""
  done
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "$name" "exit status $status"
  [ ! -e failed.txt ] || fail "$name" "an output file was written"
  [ "$failures" -ne "$before" ] || pass "$name"
}
failing_batch "batch with a missing input file" missing.dat failed.txt 1 100 x -- \
  "Could not open missing.dat."
failing_batch "batch with a column beyond the data" tone.dat failed.txt 9 8000 x -- \
  "Column number error." "Could not open tone.dat."
failing_batch "batch into a missing folder" tone.dat nowhere/failed.txt 1 8000 x -- \
  "Could not open nowhere/failed.txt."
failing_batch "batch with frequency 0" tone.dat failed.txt 1 0 x -- "Frequency error."
# The command line is one text split at blanks: quotes mean nothing, so the quoted name
# Wine writes for an argument with a blank gives two fields, and the column field is
# then failed.txt.
failing_batch "a blank splits a quoted argument" "my tone.dat" failed.txt 1 8000 x -- \
  "Column error."

# The program's own name, quoted because of its blank, is not taken for fields.
mkdir "program folder"
cp "$exe" "program folder/"
status=0
wine "program folder/tavelo.exe" tone.dat quoted-name.txt 1 8000 x || status=$?
[ "$status" -eq 0 ] && cmp -s quoted-name.txt "$root/tests/e2e/data/tone.expected" &&
  pass "program name with a blank" || fail "program name with a blank" "exit status $status"

# --- The analysis mode ------------------------------------------------------------------
# Arguments split by the runtime's rules (a quoted name with a blank is one argument);
# messages are lines on the standard error the program was given, never a message box
# that a script would wait on (the timeout catches one).
analysis() {  # NAME EXPECTED-STATUS EXPECTED-STDERR ARGUMENT...
  local name="$1" expected="$2" message="$3" status=0
  shift 3
  timeout 60 wine "$exe" "$@" >analysis.out 2>analysis.err || status=$?
  local got
  got="$(tr -d '\r' <analysis.err)"
  if [ "$status" -ne "$expected" ]; then
    fail "$name" "exit status $status, standard error \"$got\""
  elif [ "$got" != "$message" ]; then
    fail "$name" "standard error \"$got\", expected \"$message\""
  else
    pass "$name"
  fi
}
cp tone.dat "my tone.dat"
analysis "analysis run of a quoted name with a blank" 0 "" --format=csv "my tone.dat" tone.csv -c 1 -f 8000
if [ "$(grep -c '^# samples used: 512$' tone.csv)" = 1 ] && [ "$(grep -vc '^#' tone.csv)" = 258 ] &&
  [ "$(grep -c $'\r' tone.csv)" = 0 ]; then
  pass "analysis file: 512 samples, a header row and 257 rows, LF line ends"
else
  fail "analysis file" "$(head -c 300 tone.csv)"
fi
analysis "analysis file to standard output" 0 "" --format=tsv tone.dat -c 1 -f 8000
[ "$(grep -vc '^#' analysis.out)" = 258 ] && pass "analysis file on standard output" ||
  fail "analysis file on standard output" "$(head -c 300 analysis.out)"
analysis "peaks table on standard output" 0 "" --window=hann tone.dat -c 1 -f 8000 --peaks=2
[ "$(tr -d '\r' <analysis.out | grep -c .)" = 3 ] && pass "peaks table of two peaks and its header line" ||
  fail "peaks table" "$(head -c 300 analysis.out)"
analysis "analysis run of a missing file: a line on standard error" 1 "tavelo: Could not open missing.dat." \
  --window=hann missing.dat -c 1 -f 100
[ ! -e missing.csv ] || fail "analysis run of a missing file" "a file was written"
analysis "unknown option: a line on standard error" 2 "tavelo: unknown option '--bogus'; see 'tavelo --help'" \
  --bogus tone.dat -c 1 -f 8000
printf '1\n2\nNA\n' >na.dat
analysis "a field that is not a number names its line" 1 'tavelo: line 3: column 1 is "NA", not a number' \
  --format=csv na.dat -c 1 -f 10 -o na.csv
analysis "many files, one broken" 1 "tavelo: missing.dat: Could not open missing.dat." \
  --format=csv --output-dir=. -c 1 -f 8000 tone.dat missing.dat
[ -e tone.csv ] && [ ! -e missing.csv ] && pass "many files: the good one written" ||
  fail "many files" "$(ls)"

# --- The window ---------------------------------------------------------------------------
# A start-up path too long for its field is refused whole, the field left empty; the
# window then closes with exit status 0 all the same.
long_path="$(printf 'p%.0s' $(seq 1 300)).dat"
wine "$exe" "$long_path" &
window_pid=$!
got="$(probe message 30 || true)"
[ "$got" = "Error|Could not open $long_path." ] && pass "a start-up path of 304 characters is refused whole" ||
  fail "long start-up path" "message box \"${got:0:60}...\""
if ! probe wait 30 >/dev/null; then
  fail "window with a long path" "no window \"Tavelo\" appeared"
else
  fields="$(probe text 5)|$(probe limit 5)|$(probe limit 6)"
  [ "$fields" = "|299|299" ] && pass "path fields take 299 characters, the long path not shown" ||
    fail "path fields" "text|limit 5|limit 6 = ${fields:0:80}"
  click 18
fi
status=0
wait "$window_pid" || status=$?
[ "$status" -eq 0 ] && pass "Exit after a failed step, exit status 0" || fail "Exit after a failure" "exit status $status"

# Four fields: the window opens prefilled, the column names already listed.
wine "$exe" bridge.dat clicked.txt 2 100 &
window_pid=$!
if ! probe wait 30 >/dev/null; then
  fail "window" "no window \"Tavelo\" appeared"
else
  if report="$(probe layout)"; then pass "window layout: $report"; else fail "window layout" "$report"; fi

  state="$(probe text 5)|$(probe text 6)|$(probe text 8)|$(probe text 9)|$(probe enabled 15)$(probe enabled 16)"
  [ "$state" = "bridge.dat|clicked.txt|2|100|00" ] && pass "window prefilled from the command line" ||
    fail "window prefilled" "$state"
  rows="$(probe rows 7 | paste -sd '/')"
  [ "$rows" = "  1 time/  2 strain/  3 temperature" ] && pass "column names listed" ||
    fail "column names" "$rows"

  click 12
  await 1 enabled 15 && pass "Input Data enables Compute PSD" || fail "Input Data" "Compute PSD stays disabled"
  click 15
  await 1 enabled 16 && pass "Compute PSD enables Output Data" || fail "Compute PSD" "Output Data stays disabled"
  [ "$(probe enabled 15)" = 0 ] || fail "Compute PSD" "it stays enabled"
  data_lines="$(grep -cv '^[TCU]:' bridge.dat)"
  statistics="$(probe rows 14 | head -n 4 | paste -sd '/')"
  expected_statistics="Number of data points  = $data_lines/Number of zeros padded = $((1024 - data_lines))/Number of total points = 1024/"
  [ "$statistics" = "$expected_statistics" ] && pass "statistics listed" ||
    fail "statistics" "\"$statistics\", expected \"$expected_statistics\""

  click 16
  for _ in $(seq 1 100); do [ -s clicked.txt ] && break; sleep 0.2; done
  cmp -s clicked.txt "$root/tests/e2e/data/bridge-strain.expected" &&
    pass "Output Data writes the batch run's file" || fail "Output Data" "clicked.txt differs from the batch output"

  # What the user sees: the red curve inside the plot box, nowhere else red.
  sleep 1
  import -window root "$work/screen.png"
  read -r px py pw ph < <(probe rect 10)
  red_in_box="$(convert "$work/screen.png" -crop "${pw}x${ph}+${px}+${py}" +repage txt:- | grep -c '#FF0000' || true)"
  [ "$red_in_box" -ge "$pw" ] && pass "preview: $red_in_box red pixels in the ${pw}x${ph} plot box" ||
    fail "preview" "$red_in_box red pixels in the plot box"
  cp "$work/screen.png" "$build/tavelo-window.png"

  # A new Input Data takes the old curve away at once.
  click 12
  await 1 enabled 15 || fail "second Input Data" "Compute PSD stays disabled"
  sleep 1
  import -window root "$work/screen-loaded.png"
  red_in_box="$(convert "$work/screen-loaded.png" -crop "${pw}x${ph}+${px}+${py}" +repage txt:- | grep -c '#FF0000' || true)"
  [ "$red_in_box" -eq 0 ] && pass "preview empty after a new Input Data" ||
    fail "preview after a new Input Data" "$red_in_box red pixels in the plot box"

  click 18
  status=0
  wait "$window_pid" || status=$?
  [ "$status" -eq 0 ] && pass "Exit closes the window, exit status 0" || fail "Exit" "exit status $status"
fi

# A long step: the window answers meanwhile, a progress window with a Cancel button shows
# after half a second, and Cancel leaves the session as it was. On one core the transform
# of 2^24 samples takes seconds, long enough to find the window and press its button.
seq 1 16777216 >long.dat
taskset -c 0 wine "$exe" long.dat long.txt 1 100 &
window_pid=$!
if ! probe wait 30 >/dev/null; then
  fail "window on a long file" "no window \"Tavelo\" appeared"
else
  click 12
  await 1 enabled 15 || fail "Input Data of 2^24 lines" "Compute PSD stays disabled"
  click 15
  progress="$(timeout 20 xdotool search --sync --name '^Compute PSD$' | head -n 1 || true)"
  if [ -z "$progress" ]; then
    fail "progress window" "no window \"Compute PSD\" appeared during a transform of 2^24 samples"
  else
    pass "a long Compute PSD shows its progress window"
    [ "$(probe enabled 12)$(probe enabled 15)" = 00 ] && pass "Input Data and Compute PSD are disabled while it runs" ||
      fail "buttons during a step" "Input Data, Compute PSD enabled: $(probe enabled 12)$(probe enabled 15)"
    # Cancel is at (208, 50) to (288, 76) of the 300 by 90 client area, which sits at the
    # bottom of the frame Wine draws, as far from its sides as from its bottom.
    eval "$(xdotool getwindowgeometry --shell "$progress")"
    side=$(((WIDTH - 300) / 2))
    xdotool mousemove "$((X + side + 248))" "$((Y + HEIGHT - side - 90 + 63))" click 1
    await 1 enabled 12 && pass "after Cancel, Input Data is enabled again" ||
      fail "Cancel" "Input Data stays disabled"
    [ "$(probe enabled 15)$(probe enabled 16)" = 10 ] &&
      pass "a cancelled Compute PSD leaves the data loaded: Compute PSD enabled, Output Data not" ||
      fail "Cancel" "Compute PSD, Output Data enabled: $(probe enabled 15)$(probe enabled 16)"
    [ -z "$(probe rows 14)" ] && pass "a cancelled Compute PSD lists no statistics" ||
      fail "Cancel" "statistics listed after a cancelled Compute PSD"
  fi
  click 18
  status=0
  wait "$window_pid" || status=$?
  [ "$status" -eq 0 ] && pass "Exit after a cancelled step, exit status 0" ||
    fail "Exit after Cancel" "exit status $status"
fi

echo "wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
