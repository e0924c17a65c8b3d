#!/usr/bin/env python3
"""Writes the example data files of this folder (deterministic: a fixed random seed)."""
import math
import random

random.seed(1994)


def write(name, lines, line_end="\n"):
    with open(name, "w", newline="") as f:
        for line in lines:
            f.write(line + line_end)


# A footbridge strain gauge sampled at 100 Hz: a 2.5 Hz deck mode and a 7.5 Hz torsion
# mode over a slow temperature drift, with gauge noise.
fs = 100.0
lines = ["T: Footbridge deck, gauge S3, walking test", "C: time, strain, temperature", "U: s, um/m, degC"]
for i in range(1000):
    t = i / fs
    strain = 42.0 * math.sin(2 * math.pi * 2.5 * t) + 11.0 * math.sin(2 * math.pi * 7.5 * t + 0.4)
    strain += random.gauss(0.0, 3.0)
    temperature = 18.2 + 0.0004 * i + random.gauss(0.0, 0.02)
    lines.append("%.2f\t%.3f\t%.3f" % (t, strain, temperature))
write("bridge.dat", lines)

# A gearbox accelerometer at 1 kHz, written on a PC with CR LF line ends: shaft order at
# 50 Hz and gear mesh at 120 Hz in broadband noise.
fs = 1000.0
lines = ["T: Gearbox housing, axial accelerometer", "C: time, accel", "U: s, m/s^2"]
for i in range(1500):
    t = i / fs
    a = 0.8 * math.sin(2 * math.pi * 50 * t) + 0.3 * math.sin(2 * math.pi * 120 * t + 1.1)
    a += random.gauss(0.0, 0.15)
    lines.append("%.3f, %.5f" % (t, a))
write("gearbox.dat", lines, "\r\n")

# A bare column without any header lines: a 440 Hz tone sampled at 8 kHz.
fs = 8000.0
lines = ["%.6f" % (0.5 * math.sin(2 * math.pi * 440 * i / fs) + random.gauss(0.0, 0.01)) for i in range(512)]
write("tone.dat", lines)

# An oscilloscope's export: seven lines of settings above the names row, then a 1 kHz
# square-ish probe signal on CH1 and a 250 Hz sine on CH2, 1000 samples at 10 kHz.
fs = 10000.0
lines = ["Model,XYZ-2000", "Firmware Version,1.2.3", "Record Length,1000", "Sample Interval,1.000000e-04,s",
         "Trigger Point,0", "Source,CH1", "Vertical Units,V", "Time,CH1,CH2"]
for i in range(1000):
    t = i / fs
    ch1 = (1.0 if math.sin(2 * math.pi * 1000 * t + 0.1) >= 0 else -1.0) + random.gauss(0.0, 0.02)
    ch2 = 0.7 * math.sin(2 * math.pi * 250 * t) + random.gauss(0.0, 0.01)
    lines.append("%.4f,%.4f,%.4f" % (t, ch1, ch2))
write("scope_export.csv", lines, "\r\n")

# A measurement microphone and an accelerometer beside a ventilation fan, 3 s of 16-bit
# stereo at 8 kHz: blade passing at 120 Hz with its harmonics and a 1.2 kHz bearing tone
# on the microphone, the shaft's 20 Hz on the accelerometer, each over noise. Its own
# random sequence, so the files above stay as they are.
import struct
import wave

noise = random.Random(2026)
fs = 8000
frames = []
for i in range(3 * fs):
    t = i / fs
    mic = 0.20 * math.sin(2 * math.pi * 120 * t) + 0.08 * math.sin(2 * math.pi * 240 * t + 0.3)
    mic += 0.03 * math.sin(2 * math.pi * 1200 * t) + noise.gauss(0.0, 0.02)
    acc = 0.30 * math.sin(2 * math.pi * 20 * t + 1.0) + 0.05 * math.sin(2 * math.pi * 120 * t)
    acc += noise.gauss(0.0, 0.03)
    frames.append(struct.pack("<hh", round(mic * 32767), round(acc * 32767)))
with wave.open("fan.wav", "wb") as f:
    f.setnchannels(2)
    f.setsampwidth(2)
    f.setframerate(fs)
    f.writeframes(b"".join(frames))

# A shaker test, 4096 samples at 500 Hz: random force on a small structure (the reference)
# and two accelerometers, one near the tip and one half-way, each responding through the
# structure's modes at 40 Hz (both) and 110 Hz (mostly half-way), with a little sensor
# noise on every channel. Its own random sequence, so the files above stay as they are.
shaker = random.Random(2412)
fs = 500.0


def mode(f0, damping, gain):
    """An accelerance gain * s^2 / (s^2 + 2 damping w0 s + w0^2), prewarped bilinear."""
    w0 = 2 * math.pi * f0
    k = w0 / math.tan(w0 / (2 * fs))
    b = (gain * k * k, -2 * gain * k * k, gain * k * k)
    a = (k * k + 2 * damping * w0 * k + w0 * w0, 2 * (w0 * w0 - k * k), k * k - 2 * damping * w0 * k + w0 * w0)
    return [x / a[0] for x in b], [x / a[0] for x in a]


def through(modes, xs):
    out = [0.0] * len(xs)
    for b, a in modes:
        x1 = x2 = y1 = y2 = 0.0
        for i, x in enumerate(xs):
            y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out[i] += y
    return out


force = [shaker.gauss(0.0, 4.0) for _ in range(4096)]
tip = through([mode(40.0, 0.03, 1.6), mode(110.0, 0.02, 0.2)], force)
middle = through([mode(40.0, 0.03, 0.7), mode(110.0, 0.02, 0.9)], force)
lines = ["T: Shaker test, random force, two accelerometers", "C: time, force, tip, middle", "U: s, N, m/s^2, m/s^2"]
for i in range(4096):
    lines.append("%.3f,%.4f,%.4f,%.4f" % (i / fs, force[i] + shaker.gauss(0.0, 0.04), tip[i] + shaker.gauss(0.0, 0.05),
                                           middle[i] + shaker.gauss(0.0, 0.05)))
write("shaker.csv", lines)

# A motor running up, the bearing housing's accelerometer at 1 kHz for 10 s: the shaft
# from 5 to 45 Hz, its first, second and fifth orders, and a housing resonance near
# 180 Hz that each order excites as it passes, over noise. Its own random sequence.
noise = random.Random(25)
fs = 1000.0
lines = ["T: Motor run-up, bearing housing", "C: time, accel", "U: s, m/s^2"]
for i in range(10000):
    t = i / fs
    phase = 2 * math.pi * (5.0 * t + 2.0 * t * t)  # shaft speed 5 + 4 t Hz
    speed = 5.0 + 4.0 * t
    gain = lambda order: 1.0 + 4.0 / (1.0 + ((order * speed - 180.0) / 8.0) ** 2)
    a = 0.4 * gain(1) * math.sin(phase) + 0.15 * gain(2) * math.sin(2 * phase + 0.5)
    a += 0.08 * gain(5) * math.sin(5 * phase + 1.3) + noise.gauss(0.0, 0.02)
    lines.append("%.3f\t%.5f" % (t, a))
write("runup.dat", lines)
