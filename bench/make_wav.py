#!/usr/bin/env python3
"""Writes a 16-bit stereo WAV of FRAMES frames at 48 kHz: a tone in noise per channel.
Usage: make_wav.py FRAMES PATH   (Debian's /usr/bin/python3, which has numpy)"""
import sys
import wave

import numpy as np

frames, path = int(sys.argv[1]), sys.argv[2]
rng = np.random.default_rng(26)
block = 1 << 20
with wave.open(path, "wb") as f:
    f.setnchannels(2)
    f.setsampwidth(2)
    f.setframerate(48000)
    for start in range(0, frames, block):
        n = min(block, frames - start)
        t = (start + np.arange(n)) / 48000.0
        left = 8000 * np.sin(2 * np.pi * 1000 * t) + rng.normal(0, 1000, n)
        right = 4000 * np.sin(2 * np.pi * 50 * t) + rng.normal(0, 1000, n)
        both = np.empty(2 * n, dtype="<i2")
        both[0::2] = np.clip(left, -32768, 32767)
        both[1::2] = np.clip(right, -32768, 32767)
        f.writeframes(both.tobytes())
