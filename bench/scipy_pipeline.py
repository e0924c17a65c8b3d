"""The scipy pipeline a user would write for an analysis run, for measurement only:
numpy.loadtxt of the last column (the only one of a one-column file, the value column of
a time and value file), scipy.signal.periodogram (or welch with a segment length),
numpy.savetxt of frequency, value and dB as csv.
Usage: scipy_pipeline.py INPUT OUTPUT FREQUENCY [SEGMENT]"""
import sys

import numpy as np
import scipy.signal as signal

fs = float(sys.argv[3])
x = np.loadtxt(sys.argv[1], comments=["T:", "C:", "U:", "#"], usecols=-1)
if len(sys.argv) > 4:
    f, p = signal.welch(x, fs, nperseg=int(sys.argv[4]))
else:
    f, p = signal.periodogram(x, fs, window="hann")
with np.errstate(divide="ignore"):
    db = 10 * np.log10(p)
np.savetxt(sys.argv[2], np.column_stack([f, p, db]), fmt="%.17g", delimiter=",",
           header="frequency [Hz],psd [unit^2/Hz],psd_db [dB(unit^2/Hz)]", comments="")
