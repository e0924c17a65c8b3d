"""Writes a benchmark input: a header and LINES data lines of one column.
Usage: make_input.py LINES PATH"""
import math
import random
import sys

lines = int(sys.argv[1])
rng = random.Random(1)
with open(sys.argv[2], "w", newline="") as f:
    f.write("T: benchmark signal\nC: strain\nU: m/m\n")
    chunk = []
    for i in range(lines):
        v = math.sin(i * 0.01) + 0.5 * math.sin(i * 0.37) + rng.uniform(-0.1, 0.1)
        chunk.append("%.6f\n" % v)
        if len(chunk) == 65536:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))
