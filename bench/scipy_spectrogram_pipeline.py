"""The scipy pipeline a user would write for a spectrogram in long form, for measurement
only: numpy.loadtxt, scipy.signal.spectrogram with its defaults, numpy.savetxt of time,
frequency, value and dB as csv, one row per time and frequency.
Usage: scipy_spectrogram_pipeline.py INPUT OUTPUT FREQUENCY"""
import sys

import numpy as np
import scipy.signal as signal

fs = float(sys.argv[3])
x = np.loadtxt(sys.argv[1], comments=["T:", "C:", "U:", "#"], usecols=0)
f, t, s = signal.spectrogram(x, fs)
values = s.T.ravel()
with np.errstate(divide="ignore"):
    db = 10 * np.log10(values)
rows = np.column_stack([np.repeat(t, f.size), np.tile(f, t.size), values, db])
np.savetxt(sys.argv[2], rows, fmt="%.17g", delimiter=",",
           header="time [s],frequency [Hz],psd [unit^2/Hz],psd_db [dB(unit^2/Hz)]", comments="")
