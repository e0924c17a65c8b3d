"""Prints one hyperfine run (its --export-json file) as markdown rows: each command's
median, min and max wall time, then each asked ratio of medians with its goal.
Usage: rows.py JSON [A/B[<=X|>=X] ...]
A/B<=1.5 asks that A's median be at most 1.5 times B's; A/B>=12 at least 12 times; A/B
alone prints the ratio without a goal. Names are hyperfine's -n names."""
import json
import re
import sys


def seconds(value):
    return "%.1f ms" % (value * 1000) if value < 1 else "%.3f s" % value


with open(sys.argv[1]) as f:
    results = json.load(f)["results"]
medians = {r["command"]: r["median"] for r in results}

print("| command | median | min | max | runs |")
print("|---|---|---|---|---|")
for r in results:
    print("| %s | %s | %s | %s | %d |" % (r["command"], seconds(r["median"]), seconds(r["min"]),
                                         seconds(r["max"]), len(r["times"])))

goals = sys.argv[2:]
if goals:
    print("\n| ratio of medians | measured | goal | |")
    print("|---|---|---|---|")
for goal in goals:
    match = re.fullmatch(r"([^/]+)/([^/<>=]+)(?:(<=|>=)([0-9.]+))?", goal)
    if not match:
        sys.exit("rows.py: cannot read the goal %r" % goal)
    a, b, relation, bound = match.groups()
    ratio = medians[a] / medians[b]
    if relation is None:
        print("| %s / %s | %.2fx | | |" % (a, b, ratio))
        continue
    ok = ratio <= float(bound) if relation == "<=" else ratio >= float(bound)
    print("| %s / %s | %.2fx | %s %s | %s |" % (a, b, ratio, relation, bound, "met" if ok else "NOT met"))
