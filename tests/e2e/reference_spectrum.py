#!/usr/bin/env python3
"""An independent computation of Tavelo's spectrum files, for the end-to-end tests.

It shares no code with Tavelo: the file rules, the transform and the number forms are
written out again here from their definitions, with single precision emulated by
packing into 32-bit floats and the number forms rounded exactly with Decimal (ties away
from zero). It handles the simple fixtures of the tests (LF or CR LF line ends, no
Ctrl-Z, no overlong lines).

    reference_spectrum.py INPUT OUTPUT COLUMN FREQUENCY
"""
import math
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP, getcontext

# Every float and double has an exact decimal expansion well within this many digits.
getcontext().prec = 1200


def f32(x):
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        # Out of range for a 32-bit float: round by hand to the largest float or infinity.
        largest = struct.unpack("<f", bytes.fromhex("ffff7f7f"))[0]
        boundary = largest + 2.0 ** 103  # halfway to the next power of two
        return math.copysign(largest if abs(x) < boundary else math.inf, x)


def split(text):
    fields, current = [], ""
    for c in text:
        if c in "\t, ":
            if current:
                fields.append(current)
            current = ""
        else:
            current += c
    if current:
        fields.append(current)
    return fields


def read_lines(data):
    data = data.replace(b"\r\n", b"\n")
    pieces = data.split(b"\n")[:-1]  # a last line without a line feed does not count
    return [p.decode("latin-1") for p in pieces]


def number(field):
    import re
    m = re.match(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", field)
    return f32(float(m.group(0))) if m else None


def load(lines, column):
    values, previous = [], 0.0
    for line in lines:
        if len(line) >= 2 and line[1] == ":":
            continue
        fields = split(line)
        if not fields:
            continue
        if len(fields) < column:
            raise SystemExit("column number error")
        v = number(fields[column - 1])
        previous = v if v is not None else previous
        values.append(previous)
    count = 1
    while count < len(values):
        count *= 2
    return [[v, 0.0] for v in values] + [[0.0, 0.0] for _ in range(count - len(values))]


def bit_reverse(value, bits):
    result = 0
    for i in range(bits):
        if i > 0:
            result <<= 1
            value >>= 1
        result += value & 1
    return result


def transform(a):
    n = len(a)
    m = n.bit_length() - 1
    base = f32(math.acos(0.0) * 2.0 * 2.0 / n)
    length, half = n, n // 2
    for j in range(m):
        for s in range(0, n, length):
            for k in range(s, s + half):
                l = k + half
                t = list(a[k])
                a[k] = [f32(t[0] + a[l][0]), f32(t[1] + a[l][1])]
                a[l] = [f32(t[0] - a[l][0]), f32(t[1] - a[l][1])]
                if k != s:
                    angle = f32(float((2 ** j) * k) * base)
                    wr = f32(math.cos(angle))
                    wi = f32(-(math.sin(angle) * 1.0))
                    re, im = a[l]
                    a[l] = [f32(wr * re - wi * im), f32(wi * re + im * wr)]
        length, half = half, half // 2
    for s in range(n):
        r = bit_reverse(s, m)
        if s < r:
            a[s], a[r] = a[r], a[s]
    fn = f32(float(n))
    for e in a:
        e[0] = f32(e[0] / fn)
        e[1] = f32(e[1] / fn)
    return a


def digits(value, significant):
    """Sign, digit string and decimal exponent of value rounded to `significant` digits."""
    d = Decimal(value)
    if d == 0:
        return "", "0" * significant, 0
    sign = "-" if d < 0 else ""
    d = abs(d)
    exponent = d.adjusted()
    q = d.scaleb(-exponent).quantize(Decimal(1).scaleb(1 - significant), rounding=ROUND_HALF_UP)
    if q >= 10:
        exponent += 1
        q = d.scaleb(-exponent).quantize(Decimal(1).scaleb(1 - significant), rounding=ROUND_HALF_UP)
    text = str(q).replace(".", "")
    return sign, text, exponent


def exp_text(e):
    return ("+" if e >= 0 else "-") + "%03d" % abs(e)


def scientific(value, decimals=5):
    if math.isnan(value):
        return "-1.#IND" + "0" * (decimals - 4) + "e+000"
    if math.isinf(value):
        return ("-" if value < 0 else "") + "1.#INF" + "0" * (decimals - 4) + "e+000"
    sign, text, e = digits(value, decimals + 1)
    return sign + text[0] + "." + text[1:] + "e" + exp_text(e)


def general(value):
    if math.isnan(value):
        return "-1.#IND"
    if math.isinf(value):
        return ("-" if value < 0 else "") + "1.#INF"
    if value == 0:
        return "0"
    sign, text, e = digits(value, 6)
    if -4 <= e < 6:
        if e >= 0:
            body = text[: e + 1] + "." + text[e + 1 :]
        else:
            body = "0." + "0" * (-e - 1) + text
        body = body.rstrip("0").rstrip(".")
        return sign + body
    mantissa = (text[0] + "." + text[1:]).rstrip("0").rstrip(".")
    return sign + mantissa + "e" + exp_text(e)


def main():
    source, target, column, fs = sys.argv[1], sys.argv[2], int(sys.argv[3]), f32(float(sys.argv[4]))
    lines = read_lines(open(source, "rb").read())
    title, names, units = None, None, None
    for line in lines[:4]:
        if len(line) >= 2 and line[1] == ":":
            if line[0] == "T":
                title = line[3:][:99]
            elif line[0] == "C":
                names = line[3:]
            elif line[0] == "U":
                units = line[3:]
    samples = transform(load(lines, column))
    n = len(samples)
    label = ""
    if names is not None:
        f = split(names)[:100]
        label = f[column - 1] if column <= len(f) else ""
    unit = "unit"
    if units is not None:
        f = split(units)
        unit = f[column - 1][:99] if column <= len(f) else "unit"
    out = []
    out.append("T: " + (title if title is not None else "Fast Fourier Transform"))
    out.append("S: sampling frequency = " + general(fs) + "Hz")
    out.append("C: frequency" + "".join(" " + label + w for w in ["Mag", "Power", "Area", "Real", "Imag"]))
    u = unit
    out.append("U: *hertz* *%s* *%s_%s* *%s_sec* *%s* *j_%s* " % (u, u, u, u, u, u))
    fn = f32(float(n))
    for r in range(n // 2 + 1):
        re, im = samples[r]
        m = math.sqrt(im * im + re * re)
        ms = f32(m)
        values = [f32((r * fs) / fn), ms, f32(m * ms), f32((ms * fn) / fs) if fs != 0 else math.nan, re, im]
        out.append("".join("%14s" % scientific(v) for v in values))
    with open(target, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("latin-1"))


if __name__ == "__main__":
    main()
