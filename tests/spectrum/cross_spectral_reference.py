"""Reference numbers for the several-channel estimates, from numpy and scipy.signal.

    cross_spectral_reference.py batch IN OUT CASE...

IN holds every case's samples one after the other (raw little-endian float64), each case
its channels one after the other. A CASE is key=value pairs joined by ';':
  channels, length, reference (an index, or none), form (welch, periodogram or system),
  and fs, window, detrend (none, constant, linear), scaling, nfft, nperseg, noverlap,
  average as scipy.signal takes them;
  a system case (form=system) has two channels, the input x and an independent noise n,
  and w0 and q: it gives y = lfilter(iirpeak(w0, q, fs), x) + n and the filter's freqz
  response at the frequencies of an nfft-point transform.

OUT holds, for each case, the count of values that follow and then:
  welch and periodogram: the frequencies, each channel's PSD, then for each channel but
  the reference: csd(reference, channel) real and imaginary parts, the coherence (scipy's
  own for the mean; |Pxy|^2 / (Pxx Pyy) of the median's), H1 = Pxy / Pxx real and
  imaginary, H2 = Pyy / conj(Pxy) real and imaginary;
  system: y, then the response's real and imaginary parts.
"""
import sys

import numpy as np


def window_arg(text):
    name, _, parameter = text.partition(":")
    return (name, float(parameter)) if parameter else name


def parse_case(text):
    case = {}
    for pair in text.split(";"):
        key, _, value = pair.partition("=")
        case[key] = value
    return case


def spectral_kwargs(case, keys):
    kwargs = {}
    for key in keys:
        if key not in case:
            continue
        value = case[key]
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


def estimates(signal, case, channels):
    reference = None if case["reference"] == "none" else int(case["reference"])
    common = spectral_kwargs(case, ("fs", "window", "detrend", "scaling", "nfft"))
    if case["form"] == "periodogram":
        length = channels.shape[1]
        if "nfft" in common:
            length = min(length, common["nfft"])
        segments = dict(nperseg=length, noverlap=0)
        f, psd = signal.periodogram(channels, axis=-1, **common)
        channels = channels[:, :length]
        average = {}
    else:
        segments = spectral_kwargs(case, ("nperseg", "noverlap"))
        average = spectral_kwargs(case, ("average",))
        f, psd = signal.welch(channels, axis=-1, **common, **segments, **average)
    parts = [f] + [psd[c] for c in range(len(channels))]
    if reference is None:
        return parts
    x = channels[reference]
    for c in range(len(channels)):
        if c == reference:
            continue
        _, pxy = signal.csd(x, channels[c], **common, **segments, **average)
        if average.get("average", "mean") == "mean":
            coherence_args = dict(common)
            coherence_args.pop("scaling")
            _, coherence = signal.coherence(x, channels[c], **coherence_args, **segments)
        else:
            coherence = np.abs(pxy) ** 2 / psd[reference] / psd[c]
        h1 = pxy / psd[reference]
        h2 = psd[c] / np.conj(pxy)
        parts += [pxy.real, pxy.imag, coherence, h1.real, h1.imag, h2.real, h2.imag]
    return parts


def system(signal, case, channels):
    fs = float(case["fs"])
    b, a = signal.iirpeak(float(case["w0"]), float(case["q"]), fs=fs)
    y = signal.lfilter(b, a, channels[0]) + channels[1]
    frequencies = np.fft.rfftfreq(int(case["nfft"]), 1.0 / fs)
    _, response = signal.freqz(b, a, worN=frequencies, fs=fs)
    return [y, response.real, response.imag]


def main(argv):
    if argv[1] != "batch":
        print("unknown command " + argv[1], file=sys.stderr)
        return 2
    import scipy.signal as signal

    samples = np.fromfile(argv[2], dtype="<f8")
    out = []
    at = 0
    for text in argv[4:]:
        case = parse_case(text)
        count, length = int(case["channels"]), int(case["length"])
        channels = samples[at : at + count * length].reshape(count, length)
        at += count * length
        parts = (system if case["form"] == "system" else estimates)(signal, case, channels)
        values = np.concatenate(parts)
        out += [np.array([values.size], dtype="<f8"), values]
    if at != samples.size:
        print("the input holds %d values, the cases %d" % (samples.size, at), file=sys.stderr)
        return 1
    np.concatenate(out).astype("<f8").tofile(argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
