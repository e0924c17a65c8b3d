"""The scipy pipeline a user would write for several channels against a reference, for
measurement only: numpy.loadtxt of the columns, scipy.signal.welch over axis 0, csd and
coherence of every channel against the first, numpy.savetxt of frequency, each channel's
PSD, and each other channel's csd magnitude, phase and coherence as csv.
Usage: scipy_channels.py INPUT OUTPUT FREQUENCY SEGMENT"""
import sys

import numpy as np
import scipy.signal as signal

fs = float(sys.argv[3])
segment = int(sys.argv[4])
data = np.loadtxt(sys.argv[1], comments=["T:", "C:", "U:", "#"], delimiter=",")
f, pxx = signal.welch(data, fs, nperseg=segment, axis=0)
x = data[:, :1]
_, pxy = signal.csd(x, data[:, 1:], fs, nperseg=segment, axis=0)
_, coherence = signal.coherence(x, data[:, 1:], fs, nperseg=segment, axis=0)
columns = [f[:, None], pxx, np.abs(pxy), np.degrees(np.angle(pxy)), coherence]
np.savetxt(sys.argv[2], np.hstack(columns), fmt="%.17g", delimiter=",", comments="")
