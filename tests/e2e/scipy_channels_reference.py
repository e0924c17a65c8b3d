"""Checks analysis files of several channels against scipy.signal, every case in one run.

    scipy_channels_reference.py MANIFEST

Each line of MANIFEST is one case, its fields separated by tabs:
    NAME DATA OUTPUT FORMAT FS CHANNELS REFERENCE ESTIMATES OPTION...
DATA is the table the program read (T:, C: and U: lines, then whitespace-separated
numbers), OUTPUT the analysis file it wrote, FORMAT csv or tsv, CHANNELS the columns
(counted from 1) of the channels compared, in the file's order, REFERENCE the reference's
column or "none", ESTIMATES the comma list asked for, and the OPTIONs the analysis
options as name=value. The expected file is restated here from scipy.signal's
periodogram, welch, csd and coherence: the description lines that name the channels,
the names row with every heading and unit, and every value within 1e-9 of the largest
of its column (decibels where the value is above 1e-6 of its largest, phases within
1e-9 of the largest magnitude over the value's own). Prints one line per problem; the
exit status is 1 when there is any.
"""
import math
import sys

import numpy as np
import scipy.signal as signal

problems = []


def problem(case, text):
    problems.append("%s: %s" % (case, text))


def read_data(path):
    names, units = [], []
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("C: "):
                names = line[3:].split()
            elif line.startswith("U: "):
                units = line[3:].split()
            elif line.startswith("T: "):
                continue
            else:
                rows.append([float(v) for v in line.split()])
    return names, units, np.array(rows)


def compound(unit):
    return any(c in unit for c in "/^* \t") or "\u00b7" in unit


def bracketed(unit):
    return "(" + unit + ")" if compound(unit) else unit


def squared(unit):
    return bracketed(unit) + "^2"


def options_of(pairs):
    options = {}
    for pair in pairs:
        name, value = pair.split("=", 1)
        options[name] = value
    return options


def window_of(options, welch):
    name = options.get("window", "hann" if welch else "boxcar")
    if ":" in name:
        kind, parameter = name.split(":")
        return (kind, float(parameter))
    return name


def estimate(x, y, fs, options):
    """scipy's (f, Pxx, Pyy, Pxy) for the options, Welch's with a segment."""
    welch = "segment" in options
    detrend = options.get("detrend", "constant")
    detrend = False if detrend == "none" else detrend
    scaling = options.get("scaling", "density")
    window = window_of(options, welch)
    nfft = int(options["nfft"]) if "nfft" in options else None
    if welch:
        nperseg = int(options["segment"])
        noverlap = int(options["overlap"]) if "overlap" in options else None
        average = options.get("average", "mean")
        common = dict(fs=fs, window=window, nperseg=nperseg, noverlap=noverlap, nfft=nfft, detrend=detrend,
                      scaling=scaling, average=average)
        f, pxx = signal.welch(x, **common)
        if y is None:
            return f, pxx, None, None
        _, pyy = signal.welch(y, **common)
        _, pxy = signal.csd(x, y, **common)
        return f, pxx, pyy, pxy
    f, pxx = signal.periodogram(x, fs=fs, window=window, nfft=nfft, detrend=detrend, scaling=scaling)
    if y is None:
        return f, pxx, None, None
    _, pyy = signal.periodogram(y, fs=fs, window=window, nfft=nfft, detrend=detrend, scaling=scaling)
    # One segment of the whole record.
    _, pxy = signal.csd(x, y, fs=fs, window=window, nperseg=len(x), noverlap=0, nfft=nfft, detrend=detrend,
                        scaling=scaling)
    return f, pxx, pyy, pxy


def phase_degrees(z):
    return np.degrees(np.arctan2(z.imag, z.real))


def compare(case, heading, got, expected, kind, magnitude=None):
    if len(got) != len(expected):
        problem(case, "%s: %d rows, scipy %d" % (heading, len(got), len(expected)))
        return
    if kind == "value":
        largest = np.max(np.abs(expected))
        bad = np.abs(got - expected) > 1e-9 * largest + 1e-300
    elif kind == "db":
        linear = 10.0 ** (expected / 10.0) if "psd_db" in heading or "power_db" in heading else 10.0 ** (expected / 20.0)
        keep = linear >= 1e-6 * np.max(linear)
        bad = keep & (np.abs(got - expected) > 1e-6)
    else:  # a phase in degrees, from the complex value `magnitude`
        size = np.abs(magnitude)
        largest = np.max(size)
        keep = size > 1e-6 * largest
        difference = np.abs((got - expected + 180.0) % 360.0 - 180.0)
        allowed = np.degrees(1e-9 * largest / np.where(keep, size, 1.0)) + 1e-9
        bad = keep & (difference > allowed)
    if np.any(bad):
        k = int(np.argmax(bad))
        problem(case, "%s row %d: %r, scipy %r" % (heading, k, got[k], expected[k]))


def check(fields):
    case, data, output, form, fs, channels, reference, estimates = fields[:8]
    options = options_of(fields[8:])
    fs = float(fs)
    names, units, table = read_data(data)
    channels = [int(c) for c in channels.split(",")]
    reference = None if reference == "none" else int(reference)
    wanted = estimates.split(",")
    order = ([reference] if reference else []) + channels
    label = lambda column: names[column - 1] if column <= len(names) else "column %d" % column
    unit = lambda column: units[column - 1] if column <= len(units) else "unit"

    with open(output, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    if lines[-1] != "":
        problem(case, "the file does not end with a line feed")
    lines = lines[:-1]
    description = {}
    body = []
    for line in lines:
        if line.startswith("# "):
            key, _, value = line[2:].partition(": ")
            description[key] = value
        else:
            body.append(line)
    expected_lines = {"channels": str(len(order)), "reference": "channel 1" if reference else "none",
                      "estimates": ",".join(e for e in ["psd", "csd", "coherence", "h1", "h2"] if e in wanted)}
    for i, column in enumerate(order):
        expected_lines["channel %d" % (i + 1)] = "column %d, name %s, unit %s" % (column, label(column),
                                                                                     unit(column))
    for key, value in expected_lines.items():
        if description.get(key) != value:
            problem(case, "# %s: %r, expected %r" % (key, description.get(key), value))

    separator = "," if form == "csv" else "\t"
    headings = body[0].split(separator)
    rows = np.array([[float(v) for v in row.split(separator)] for row in body[1:]])
    density = options.get("scaling", "density") == "density"
    per_hz = "/Hz" if density else ""

    x = table[:, reference - 1] if reference else None
    expected_headings = ["frequency [Hz]"]
    expected_columns = []  # (kind, values, complex values for a phase)
    frequencies = None
    for column in order:
        y = table[:, column - 1]
        if reference and column != reference:
            f, pxx, pyy, pxy = estimate(x, y, fs, options)
        else:
            f, pyy, _, _ = estimate(y, None, fs, options)
        frequencies = f
        name, u = label(column), unit(column)
        if "psd" in wanted:
            power = squared(u) + per_hz
            stem = "psd" if density else "power"
            expected_headings += ["%s %s [%s]" % (stem, name, power), "%s_db %s [dB(%s)]" % (stem, name, power)]
            expected_columns += [("value", pyy, None), ("db", 10 * np.log10(pyy), None)]
        if not reference or column == reference:
            continue
        ru = unit(reference)
        if "csd" in wanted:
            cross = bracketed(ru) + "\u00b7" + bracketed(u) + per_hz
            expected_headings += ["csd_mag %s [%s]" % (name, cross), "csd_phase %s [deg]" % name,
                                  "csd_re %s [%s]" % (name, cross), "csd_im %s [%s]" % (name, cross)]
            expected_columns += [("value", np.abs(pxy), None), ("phase", phase_degrees(pxy), pxy),
                                 ("value", pxy.real, None), ("value", pxy.imag, None)]
        if "coherence" in wanted:
            _, c = signal.coherence(x, y, fs=fs, window=window_of(options, True), nperseg=int(options["segment"]),
                                    noverlap=int(options["overlap"]) if "overlap" in options else None,
                                    nfft=int(options["nfft"]) if "nfft" in options else None,
                                    detrend=False if options.get("detrend") == "none" else
                                    options.get("detrend", "constant"))
            if options.get("average", "mean") != "mean" or not density:
                c = np.abs(pxy) ** 2 / (pxx * pyy)
            expected_headings.append("coherence %s [1]" % name)
            expected_columns.append(("value", c, None))
        ratio = bracketed(u) + "/" + bracketed(ru)
        for h, values in (("h1", pxy / pxx), ("h2", pyy / np.conj(pxy))):
            if h not in wanted:
                continue
            expected_headings += ["%s_mag %s [%s]" % (h, name, ratio), "%s_db %s [dB(%s)]" % (h, name, ratio),
                                  "%s_phase %s [deg]" % (h, name)]
            expected_columns += [("value", np.abs(values), None), ("db", 20 * np.log10(np.abs(values)), None),
                                 ("phase", phase_degrees(values), values)]
    if headings != expected_headings:
        problem(case, "names row %r, expected %r" % (headings, expected_headings))
        return
    if rows.shape != (len(frequencies), len(expected_headings)):
        problem(case, "rows %r, expected %r" % (rows.shape, (len(frequencies), len(expected_headings))))
        return
    compare(case, "frequency [Hz]", rows[:, 0], frequencies, "value")
    for i, (kind, values, complex_values) in enumerate(expected_columns):
        compare(case, expected_headings[i + 1], rows[:, i + 1], values, kind, complex_values)


with open(sys.argv[1], encoding="utf-8") as manifest:
    for line in manifest:
        line = line.rstrip("\n")
        if line:
            check(line.split("\t"))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
