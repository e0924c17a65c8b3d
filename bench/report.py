"""Turns the measurements of run.sh into the markdown tables of bench/README.md."""
import json
import os
import platform
import sys

work, peak20, peak23 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])


def medians(name):
    with open(os.path.join(work, name)) as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


def micro(name):
    with open(os.path.join(work, name)) as f:
        return {b["name"].replace("/real_time", ""): b for b in json.load(f)["benchmarks"]}


def ms(seconds):
    return "%.1f ms" % (seconds * 1000)


def verdict(ok):
    return "met" if ok else "NOT met"


e20, e23 = medians("e2e20.json"), medians("e2e23.json")
m, m1 = micro("micro.json"), micro("micro1.json")


def real_ms(bench, key):
    b = bench[key]
    factor = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * factor


cpu = "unknown"
with open("/proc/cpuinfo") as f:
    for line in f:
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
with open("/proc/meminfo") as f:
    memory = int(f.readline().split()[1]) // 1024
print("Machine: %d hardware threads, CPU %s, %d MiB memory, %s %s\n"
      % (os.cpu_count(), cpu, memory, platform.system(), platform.release()))

print("| end to end, 2^20 lines | median |")
print("|---|---|")
for name in ["tavelo", "tavelo-1-thread", "tavelo-accurate", "cat-and-dd", "plain-c", "numpy"]:
    print("| %s | %s |" % (name, ms(e20[name])))
print("\n| end to end, 2^23 lines | median |")
print("|---|---|")
for name in ["tavelo", "tavelo-new-target", "cat-and-dd"]:
    print("| %s | %s |" % (name, ms(e23[name])))

n20 = 1 << 20
fast20 = real_ms(m, "Transform/%d" % n20)
plain20 = real_ms(m, "TransformPlain/%d" % n20)
fast20_1 = real_ms(m1, "Transform/%d" % n20)
plain20_1 = real_ms(m1, "TransformPlain/%d" % n20)
print("\n| transform | all threads | per N log2 N |")
print("|---|---|---|")
n = 1 << 10
while n <= 1 << 26:
    b = m["Transform/%d" % n]
    # The counter is inverted: seconds per element and stage.
    print("| 2^%d | %s | %.2f ns |" % (n.bit_length() - 1, ms(real_ms(m, "Transform/%d" % n)), b["per_N_log2N"] * 1e9))
    n *= 2
print("\nPlain transform at 2^20: %s; with one thread the fast one takes %s (plain %s)." %
      (ms(plain20), ms(fast20_1), ms(plain20_1)))
accurate20 = real_ms(m, "AccurateTransform/%d" % n20)
print("Accurate transform at 2^20: %s (the legacy one of a copy: %s)." %
      (ms(accurate20), ms(real_ms(m, "LegacyTransformOfACopy2To20"))))
psd = real_ms(m, "ComputePsd2To20")
print("Compute PSD (statistics and transform) at 2^20: %s." % ms(psd))

print("\n| analysis reader, 2^20 lines in memory | in parts, all threads | serial, one thread |")
print("|---|---|---|")
for shape, label in (("OneColumn", "one column"), ("CsvWithTime", "CSV: time and signal, names row"),
                     ("DecimalComma", "the same with decimal commas")):
    print("| %s | %s | %s |" % (label, ms(real_ms(m, "inParts/%s2To20Lines" % shape)),
                               ms(real_ms(m, "serially/%s2To20Lines" % shape))))
reader1 = real_ms(m, "serially/OneColumn2To20Lines")

rows = [
    ("1. 2^20, all threads, vs plain C (>= 12x)", e20["plain-c"] / e20["tavelo"], 12),
    ("1. 2^20, all threads, vs numpy (>= 25x)", e20["numpy"] / e20["tavelo"], 25),
    ("1. 2^20, one thread, vs plain C (>= 5x)", e20["plain-c"] / e20["tavelo-1-thread"], 5),
    ("2. 2^20 vs cat and dd (<= 1.5x)", e20["tavelo"] / e20["cat-and-dd"], -1.5),
    ("2. 2^23 vs cat and dd (<= 1.5x)", e23["tavelo"] / e23["cat-and-dd"], -1.5),
    ("3. transform 2^20, all threads, vs plain (>= 12x)", plain20 / fast20, 12),
    ("3. transform 2^20, one thread, vs plain (>= 2.5x)", plain20_1 / fast20_1, 2.5),
    ("6. --accurate at 2^20 vs the legacy run (<= 1.5x)", e20["tavelo-accurate"] / e20["tavelo"], -1.5),
]
print("\n| goal | measured | |")
print("|---|---|---|")
for goal, ratio, need in rows:
    # None: at most 3x; a negative need: at most that ratio; otherwise at least it.
    ok = ratio <= 3 if need is None else (ratio <= -need if need < 0 else ratio >= need)
    print("| %s | %.1fx | %s |" % (goal, ratio, verdict(ok)))
for lines, peak in ((20, peak20), (23, peak23)):
    limit = (2 * 8 * (1 << lines) + (64 << 20)) // 1024
    print("| 4. peak memory, 2^%d lines (<= %d KiB) | %d KiB | %s |" % (lines, limit, peak, verdict(peak <= limit)))
print("| 5. Compute PSD at 2^20 (well under 1 s) | %s | %s |" % (ms(psd), verdict(psd < 0.1)))
print("| 6. analysis reader, 2^20 lines, one thread (well under 100 ms) | %s | %s |" %
      (ms(reader1), verdict(reader1 < 0.05)))
