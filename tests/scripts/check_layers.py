"""Checks that the source folders keep their layers.

    check_layers.py ROOT LAYER...      e.g. ROOT base spectrum input,output run ui app
    check_layers.py --self-test

Each LAYER names one folder or several of equal rank (comma-separated), lowest first. A
source file under one of them may include from the folders of lower layers only: an
include from its own layer's other folders or from a higher layer is reported, one line a
file and include, and the exit status is 1. Includes within the file's own folder, of the
standard library, and of folders not named (tests, resources, ...) are left alone.
"""
import os
import re
import sys
import tempfile

SOURCES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layers_of(names):
    layer = {}
    for rank, group in enumerate(names):
        for folder in group.split(","):
            layer[folder] = rank
    return layer


def included_folder(root, source, target):
    """The top folder that `target`, included from `source`, names (None for a bare file)."""
    if target.startswith("."):
        resolved = os.path.normpath(os.path.join(os.path.dirname(source), target))
        target = os.path.relpath(resolved, root).replace(os.sep, "/")
    return target.split("/")[0] if "/" in target else None


def breaches(root, names):
    layer = layers_of(names)
    found = []
    for folder in sorted(layer):
        for directory, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    other = included_folder(root, path, target)
                    if other is None or other == folder or other not in layer:
                        continue
                    if layer[other] >= layer[folder]:
                        where = os.path.relpath(path, root).replace(os.sep, "/")
                        kind = "sideways" if layer[other] == layer[folder] else "upwards"
                        found.append('%s includes "%s" (%s: %s -> %s)' % (where, target, kind, folder, other))
    return found


def self_test():
    """The check itself on small trees: what it must report and what it must not."""
    cases = [
        ("downwards", {"run/a.cc": '#include "base/x.h"\n#include "input/y.h"\n'}, 0),
        ("own folder and others", {"input/a.cc": '#include "input/b.h"\n#include "tests/t.h"\n#include <vector>\n'}, 0),
        ("upwards", {"spectrum/a.cc": '#include "run/session.h"\n'}, 1),
        ("sideways", {"input/a.h": '  #  include "output/writer.h"\n'}, 1),
        ("relative upwards", {"base/sub/a.cc": '#include "../../app/main.h"\n'}, 1),
        ("both of a pair", {"output/a.cc": '#include "input/r.h"\n', "input/b.cc": '#include "output/w.h"\n'}, 2),
    ]
    names = ["base", "spectrum", "input,output", "run", "ui", "app"]
    wrong = 0
    for title, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for relative, text in files.items():
                path = os.path.join(root, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            found = breaches(root, names)
        if len(found) != expected:
            print("self-test %s: %d reports, expected %d: %s" % (title, len(found), expected, found))
            wrong += 1
    return 1 if wrong else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    found = breaches(argv[1], argv[2:])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
