"""Checks campaign summaries against their inputs and analysis files.

Arguments: a manifest of tab-separated lines,
  summary PATH FORMAT(csv|tsv) PEAKS BANDS(0|1)
  row INPUT ANALYSIS_FILE FAILURE   (ANALYSIS_FILE empty for an input that fails; FAILURE
                                      a text its status holds, empty for one that works)
each summary followed by its rows in input order. The RMS and the sample count come from
numpy's reading of the input's second column; the peaks are held to the analysis file's
own rows (each near a local maximum, not below it, largest first); the band total to the
band file's power column. Prints one line per problem; exit status 1 when there is any.
"""
import csv
import math
import sys

import wave

import numpy as np

problems = []


def problem(text):
    problems.append(text)


def close(a, b, rel):
    return abs(a - b) <= rel * max(abs(a), abs(b))


def analysis_rows(path, delimiter):
    with open(path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    rows = list(csv.reader(lines, delimiter=delimiter))
    return rows[0], np.array([[float(v) for v in r] for r in rows[1:]])


def check_row(summary, heading, cells, entry, delimiter, peaks, bands):
    _, input_path, analysis, failure = entry
    row = dict(zip(heading, cells))
    where = f"{summary}: {input_path}"
    if len(cells) != len(heading):
        problem(f"{where}: {len(cells)} cells under {len(heading)} headings")
        return
    if row["input"] != input_path:
        problem(f"{where}: row names {row['input']}")
    if failure:
        if failure not in row["status"] or row["status"] == "ok":
            problem(f"{where}: status {row['status']!r} lacks {failure!r}")
        if any(cells[2:]):
            problem(f"{where}: a failed row has values {cells[2:]}")
        return
    if row["status"] != "ok":
        problem(f"{where}: status {row['status']!r}")
        return
    audio = input_path.endswith(".wav")
    if audio:
        # 16-bit samples over full scale 32768, the second channel.
        with wave.open(input_path) as w:
            rate = w.getframerate()
            frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
        data = frames[:, 1] / 32768.0
    else:
        data = np.loadtxt(input_path, usecols=1, ndmin=1)
    if int(row["samples"]) != data.size:
        problem(f"{where}: samples {row['samples']} against {data.size}")
    rms = math.sqrt(np.mean(data.astype(np.float64) ** 2))
    if not close(float(row["rms"]), rms, 1e-13):
        problem(f"{where}: rms {row['rms']} against numpy's {rms!r}")
    if bands:
        head, table = analysis_rows(analysis, delimiter)
        total = 10 * math.log10(np.sum(table[:, head.index(next(h for h in head if h.startswith("power")))]))
        if not close(float(row["band_total_level [dB]"]), total, 1e-12):
            problem(f"{where}: band total {row['band_total_level [dB]']} against {total!r}")
        return
    _, table = analysis_rows(analysis, delimiter)
    freq, psd = table[:, 0], table[:, 1]
    step = freq[1] - freq[0]
    fs = float(row["sampling_frequency [Hz]"])
    if audio:
        given = rate
    else:
        times = np.loadtxt(input_path, usecols=0, ndmin=1)
        given = 1.0 / ((times[-1] - times[0]) / (times.size - 1))
    if not close(fs, given, 1e-6):
        problem(f"{where}: sampling frequency {fs} against the time column's")
    heights = []
    for k in range(1, peaks + 1):
        f_text, h_text = row[f"peak{k}_frequency [Hz]"], row[f"peak{k}_height"]
        if not f_text:
            if h_text:
                problem(f"{where}: peak {k} has a height without a frequency")
            heights.append(None)
            continue
        f, h = float(f_text), float(h_text)
        near = np.nonzero(np.abs(freq - f) <= 1.5 * step)[0]
        maxima = [i for i in near if (i == 0 or psd[i] >= psd[i - 1]) and (i == psd.size - 1 or psd[i] >= psd[i + 1])]
        if not maxima:
            problem(f"{where}: peak {k} at {f} Hz is near no local maximum of the analysis file")
            continue
        top = max(psd[i] for i in maxima)
        # A tone between bins loses at most 2.47 times its power to the boxcar's scalloping;
        # the smaller maxima beside a large tone hold its leakage too, and are only bounded.
        if not (h >= top * (1 - 1e-12) and h <= top * (2.5 if k == 1 else 10.0)):
            problem(f"{where}: peak {k} height {h} against the bin's {top}")
        heights.append(h)
    found = [h for h in heights if h is not None]
    if heights[: len(found)] != found:
        problem(f"{where}: an empty peak before a found one")
    if found != sorted(found, reverse=True):
        problem(f"{where}: peaks not largest first: {found}")
    if found:
        # The largest peak is at the largest bin away from 0 Hz (what the detrend left).
        away = np.nonzero(freq > 3 * step)[0]
        largest = freq[away[np.argmax(psd[away])]]
        if abs(float(row["peak1_frequency [Hz]"]) - largest) > 1.5 * step:
            problem(f"{where}: peak 1 at {row['peak1_frequency [Hz]']} Hz, the largest bin at {largest} Hz")


def check(summary_entry, rows):
    _, path, fmt, peaks, bands = summary_entry
    delimiter = "," if fmt == "csv" else "\t"
    peaks, bands = int(peaks), bands == "1"
    with open(path, newline="") as f:
        text = f.read()
    if "\r" in text:
        problem(f"{path}: a carriage return")
    lines = [line for line in text.split("\n") if line and not line.startswith("#")]
    table = list(csv.reader(lines, delimiter=delimiter))
    heading = table[0]
    expected = ["input", "status", "samples", "sampling_frequency [Hz]", "rms", "unit"]
    for k in range(1, peaks + 1):
        expected += [f"peak{k}_frequency [Hz]", f"peak{k}_height"]
    if bands:
        expected.append("band_total_level [dB]")
    if heading != expected:
        problem(f"{path}: heading {heading}")
        return
    if len(table) - 1 != len(rows):
        problem(f"{path}: {len(table) - 1} rows for {len(rows)} inputs")
        return
    for cells, entry in zip(table[1:], rows):
        check_row(path, heading, cells, entry, delimiter, peaks, bands)
    # numpy reads the numeric columns of the rows that worked as they are.
    ok = [i for i, cells in enumerate(table[1:]) if cells[1] == "ok"]
    if ok:
        values = np.genfromtxt([lines[1 + i] for i in ok], delimiter=delimiter, dtype=float, usecols=(2, 3, 4))
        values = np.atleast_2d(values)
        if np.isnan(values).any():
            problem(f"{path}: numpy reads no number in a row that worked")


def main():
    with open(sys.argv[1]) as f:
        entries = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    current, rows = None, []
    for entry in entries + [["summary"]]:
        if entry[0] == "summary":
            if current is not None:
                check(current, rows)
            current, rows = entry, []
        else:
            rows.append(entry)
    for line in problems:
        print(line)
    return 1 if problems else 0


sys.exit(main())
