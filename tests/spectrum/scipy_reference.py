"""Reference numbers for the analysis tests, from numpy and scipy.signal.

    scipy_reference.py check            (prints the versions of numpy and scipy)
    scipy_reference.py rfft IN OUT
    scipy_reference.py window OUT NAME[:PARAMETER] LENGTH
    scipy_reference.py detrend IN OUT TYPE
    scipy_reference.py periodogram IN OUT key=value...
    scipy_reference.py welch IN OUT key=value...
    scipy_reference.py spectrograms IN OUT CASE...
    scipy_reference.py chirp IN OUT FS COUNT F0 F1   (IN unused: a linear chirp over COUNT samples)
    scipy_reference.py bands IN OUT CASE...

IN and OUT are raw little-endian float64 arrays. rfft writes re, im pairs; periodogram
and welch write the frequencies, then the values. Keys: fs, window, detrend (none,
constant, linear), scaling, nfft, nperseg, noverlap, average.

spectrograms computes a table of cases in one run: each CASE is "n=COUNT;key=value;..."
(the keys above and mode), IN holds every case's COUNT samples one case after the other,
and OUT gets for each case its frequencies, times and values, time after time.

bands takes the records of every CASE one after the other in IN; a CASE is
"key=value;key=value..." with n (its length), fraction (N of the 1/N-octave bands),
optionally weighting (A or C) and range (F1:F2), and the welch keys (without nperseg the
periodogram). For each case it writes the band count, then lower edge, upper edge and
power of each band, then the density's integral over the range (0 without one).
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

# The analytic weightings, squared and normalised at 1 kHz.
def weighting_power(kind, f):
    f1, f2, f3, f4 = 20.598997, 107.65265, 737.86223, 12194.217
    f = np.asarray(f, dtype=float)

    def c(f):
        return (f4**2 * f**2 / ((f**2 + f1**2) * (f**2 + f4**2))) ** 2

    def a(f):
        return c(f) * f**4 / ((f**2 + f2**2) * (f**2 + f3**2))

    w = a if kind == "A" else c
    return w(f) / w(np.array(1000.0))


# The integral of a one-sided density, bin k the rectangle ((k - 1/2) df, (k + 1/2) df).
def integral(p, df, low, high):
    k = np.arange(len(p))
    overlap = np.minimum(high, (k + 0.5) * df) - np.maximum(low, (k - 0.5) * df)
    return float(np.sum(p * np.clip(overlap, 0.0, None)))


def band_case(x, case):
    import scipy.signal as signal

    settings = dict(item.split("=", 1) for item in case.split(";"))
    fraction = int(settings.pop("fraction"))
    weighting = settings.pop("weighting", None)
    band_range = settings.pop("range", None)
    settings.pop("n")
    kwargs = spectral_args("=".join(item) for item in settings.items())
    # The bands integrate the density whatever the scaling asked for.
    kwargs["scaling"] = "density"
    if "nperseg" in kwargs:
        f, p = signal.welch(x, **kwargs)
    else:
        f, p = signal.periodogram(x, **kwargs)
    fs = kwargs.get("fs", 1.0)
    nfft = kwargs.get("nfft", kwargs.get("nperseg", len(x)))
    df = fs / nfft
    if weighting:
        p = p * weighting_power(weighting, f)
    out = []
    for k in range(-40 * fraction, 40 * fraction):
        if fraction % 2:
            mid = 1000.0 * 10.0 ** (3.0 * k / (10.0 * fraction))
        else:
            mid = 1000.0 * 10.0 ** (3.0 * (2 * k + 1) / (20.0 * fraction))
        lower = mid * 10.0 ** (-3.0 / (20.0 * fraction))
        upper = mid * 10.0 ** (3.0 / (20.0 * fraction))
        if lower > df and upper < fs / 2:
            out += [lower, upper, integral(p, df, lower, upper)]
    rest = [0.0]
    if band_range:
        low, high = (float(v) for v in band_range.split(":"))
        rest = [integral(p, df, low, high)]
    return [len(out) // 3] + out + rest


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
    elif command == "bands":
        results = []
        at = 0
        for case in argv[4:]:
            n = int(dict(item.split("=", 1) for item in case.split(";"))["n"])
            results += band_case(x[at : at + n], case)
            at += n
        np.array(results, dtype="<f8").tofile(argv[3])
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
