"""Reference numbers for the analysis tests, from numpy and scipy.signal.

    scipy_reference.py check            (prints the versions of numpy and scipy)
    scipy_reference.py rfft IN OUT
    scipy_reference.py window OUT NAME[:PARAMETER] LENGTH
    scipy_reference.py detrend IN OUT TYPE
    scipy_reference.py periodogram IN OUT key=value...
    scipy_reference.py welch IN OUT key=value...
    scipy_reference.py spectrograms IN OUT CASE...
    scipy_reference.py chirp IN OUT FS COUNT F0 F1   (IN unused: a linear chirp over COUNT samples)

IN and OUT are raw little-endian float64 arrays. rfft writes re, im pairs; periodogram
and welch write the frequencies, then the values. Keys: fs, window, detrend (none,
constant, linear), scaling, nfft, nperseg, noverlap, average.

spectrograms computes a table of cases in one run: each CASE is "n=COUNT;key=value;..."
(the keys above and mode), IN holds every case's COUNT samples one case after the other,
and OUT gets for each case its frequencies, times and values, time after time.
"""
import sys

import numpy as np


def window_arg(text):
    name, _, parameter = text.partition(":")
    return (name, float(parameter)) if parameter else name


def spectral_args(pairs):
    kwargs = {}
    for pair in pairs:
        key, _, value = pair.partition("=")
        if key == "fs":
            kwargs[key] = float(value)
        elif key in ("nfft", "nperseg", "noverlap"):
            kwargs[key] = int(value)
        elif key == "window":
            kwargs[key] = window_arg(value)
        elif key == "detrend":
            kwargs[key] = False if value == "none" else value
        else:
            kwargs[key] = value
    return kwargs


def spectrograms(x, cases, out):
    import scipy.signal as signal

    parts = []
    start = 0
    for case in cases:
        pairs = case.split(";")
        count = int(pairs[0].partition("=")[2])
        f, t, s = signal.spectrogram(x[start:start + count], **spectral_args(pairs[1:]))
        start += count
        parts += [f, t, s.T.ravel()]
    np.concatenate(parts).astype("<f8").tofile(out)


def main(argv):
    command = argv[1]
    if command == "check":
        import scipy
        import scipy.signal  # noqa: F401

        print("numpy " + np.__version__ + ", scipy " + scipy.__version__)
        return 0
    import scipy.signal as signal

    if command == "window":
        name, length = argv[3], int(argv[4])
        signal.get_window(window_arg(name), length, fftbins=True).astype("<f8").tofile(argv[2])
        return 0
    x = np.fromfile(argv[2], dtype="<f8")
    if command == "rfft":
        spectrum = np.fft.rfft(x)
        np.stack([spectrum.real, spectrum.imag], axis=-1).astype("<f8").tofile(argv[3])
    elif command == "detrend":
        kind = argv[4]
        y = x.copy() if kind == "none" else signal.detrend(x, type=kind)
        y.astype("<f8").tofile(argv[3])
    elif command == "chirp":
        fs, count, f0, f1 = float(argv[4]), int(argv[5]), float(argv[6]), float(argv[7])
        t = np.arange(count) / fs
        signal.chirp(t, f0, t[-1], f1, method="linear").astype("<f8").tofile(argv[3])
    elif command == "spectrograms":
        spectrograms(x, argv[4:], argv[3])
    elif command in ("periodogram", "welch"):
        function = signal.periodogram if command == "periodogram" else signal.welch
        f, p = function(x, **spectral_args(argv[4:]))
        np.concatenate([f, p]).astype("<f8").tofile(argv[3])
    else:
        print("unknown command " + command, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
