#!/usr/bin/env python3
"""Checks one of Tavelo's analysis files against scipy.signal, for the end-to-end tests.

    scipy_analysis_reference.py SAMPLES RESULT FREQUENCY [NAME=VALUE]...

SAMPLES holds one number a line (the samples Tavelo read); RESULT is Tavelo's csv or tsv
file. NAME is one of window, detrend, scaling, segment, overlap, average, nfft, as on
Tavelo's command line; without segment the reference is scipy.signal.periodogram, with it
scipy.signal.welch, each with scipy's defaults for what is not given. Prints one line of
figures and exits with 1 when any of them is out of bounds:

    value_error frequency_mismatches rows_missing parseval_error
"""
import sys

import numpy as np
from scipy import signal


def window_of(text):
    name, _, parameter = text.partition(":")
    return (name, float(parameter)) if parameter else name


def read_result(path):
    comments, rows, header = {}, [], None
    with open(path, "rb") as f:
        data = f.read()
    if b"\r" in data:
        raise SystemExit("carriage return in the analysis file")
    for line in data.decode("utf-8").split("\n")[:-1]:
        if line.startswith("# "):
            key, _, value = line[2:].partition(": ")
            comments[key] = value
        elif header is None:
            header = line
        else:
            rows.append(line)
    separator = "\t" if "\t" in header else ","
    table = np.array([[float(field) for field in row.split(separator)] for row in rows])
    return comments, header.split(separator), table


def main():
    samples_path, result_path, fs = sys.argv[1], sys.argv[2], float(sys.argv[3])
    options = dict(argument.split("=", 1) for argument in sys.argv[4:])
    x = np.loadtxt(samples_path, dtype=np.float64, ndmin=1)
    comments, header, table = read_result(result_path)

    welch = "segment" in options
    window = window_of(options.get("window", "hann" if welch else "boxcar"))
    detrend = options.get("detrend", "constant")
    detrend = False if detrend == "none" else detrend
    scaling = options.get("scaling", "density")
    nfft = int(options["nfft"]) if "nfft" in options else None
    if welch:
        nperseg = int(options["segment"])
        noverlap = int(options["overlap"]) if "overlap" in options else None
        f, p = signal.welch(x, fs, window=window, nperseg=nperseg, noverlap=noverlap, nfft=nfft,
                            detrend=detrend, scaling=scaling, average=options.get("average", "mean"))
    else:
        f, p = signal.periodogram(x, fs, window=window, nfft=nfft, detrend=detrend, scaling=scaling)

    rows_missing = abs(len(f) - table.shape[0])
    n = min(len(f), table.shape[0])
    frequency_mismatches = int(np.count_nonzero(table[:n, 0] != f[:n])) + rows_missing
    largest = float(np.max(np.abs(p))) if len(p) else 0.0
    value_error = float(np.max(np.abs(table[:n, 1] - p[:n]))) / largest if largest > 0 else 0.0
    # The decibel column is the value's own; where the value is not tiny it must say the same.
    strong = p[:n] > 1e-6 * largest
    with np.errstate(divide="ignore"):
        db_error = float(np.max(np.abs(table[:n, 2][strong] - 10 * np.log10(p[:n][strong])), initial=0.0))
    if db_error > 1e-6:
        value_error = max(value_error, db_error)

    parseval_error = 0.0
    if not welch:
        # Parseval's theorem for the one-sided density: its integral is the mean square of
        # the detrended data weighted by the window, whatever the padding.
        w = signal.get_window(window, len(x))
        xd = signal.detrend(x, type=detrend) if detrend else x
        mean_square = float(np.sum((w * xd) ** 2) / np.sum(w * w))
        text = next(v for k, v in comments.items() if k.startswith("parseval"))
        words = text.split()
        integral, ours = float(words[0]), float(words[words.index("vs") + 1])
        scale = max(abs(mean_square), 1e-300)
        parseval_error = max(abs(integral - mean_square), abs(ours - mean_square)) / scale

    print(f"{value_error:.3e} {frequency_mismatches} {rows_missing} {parseval_error:.3e}")
    bad = value_error > 1e-9 or frequency_mismatches or parseval_error > 1e-9
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
