"""Checks spectrum files against a double-precision FFT of the same float32 samples.

    accurate_reference.py SAMPLES ACCURATE LEGACY

SAMPLES holds the padded samples as little-endian float32 values; ACCURATE and LEGACY are
spectrum files of them (four header lines, then six numbers a line). Prints two numbers:
the worst ratio, over the lines of ACCURATE, of its magnitude's distance from the
reference to the allowance 5e-6 of the reference plus 1e-7 of the peak (at most 1 when
every line agrees), and the largest distance of a LEGACY magnitude from the reference,
relative to the peak.
"""
import sys

import numpy as np


def magnitudes(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    rows = [line.split() for line in lines[4:] if line]
    return np.array([float(row[1]) for row in rows])


def main():
    samples = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
    count = len(samples)
    reference = np.abs(np.fft.fft(samples) / count)[: count // 2 + 1]
    peak = reference.max()
    accurate = magnitudes(sys.argv[2])
    legacy = magnitudes(sys.argv[3])
    if len(accurate) != len(reference) or len(legacy) != len(reference):
        print("line-count-mismatch")
        return 1
    allowance = 5e-6 * reference + 1e-7 * peak
    worst = np.max(np.abs(accurate - reference) / allowance)
    legacy_error = np.max(np.abs(legacy - reference)) / peak
    print(f"{worst:.6g} {legacy_error:.6g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
