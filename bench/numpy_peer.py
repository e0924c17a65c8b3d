"""The numpy peer of a batch run, for measurement only: loadtxt, fft, savetxt of the six
columns. Usage: numpy_peer.py INPUT OUTPUT FREQUENCY"""
import sys

import numpy as np

fs = np.float32(sys.argv[3])
x = np.loadtxt(sys.argv[1], dtype=np.float32, comments=["T:", "C:", "U:"], usecols=0)
n = 1
while n < len(x):
    n *= 2
spectrum = (np.fft.fft(x, n) / n).astype(np.complex64)[: n // 2 + 1]
mag = np.abs(spectrum).astype(np.float64)
columns = np.column_stack(
    [np.arange(n // 2 + 1) * fs / n, mag, mag * mag, mag * n / fs, spectrum.real, spectrum.imag]
)
header = "T: Fast Fourier Transform\r\nS: sampling frequency = %gHz\r\nC: frequency Mag Power Area Real Imag\r\nU: *hertz* *unit* *unit_unit* *unit_sec* *unit* *j_unit* " % fs
np.savetxt(sys.argv[2], columns, fmt="%14.5e", delimiter="", newline="\r\n", header=header, comments="")
