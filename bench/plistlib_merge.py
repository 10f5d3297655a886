#!/usr/bin/env python3
"""Python's plistlib doing the store's one-key merge: load the file, set one key,
dump it to a temporary file in the same folder, fsync, replace. Prints the
seconds of each round as JSON: {"FILE": [seconds, ...]}.

    plistlib_merge.py ROUNDS FILE...
"""
import json
import os
import plistlib
import sys
import tempfile
import time


def merge(path, value):
    with open(path, "rb") as f:
        prefs = plistlib.load(f)
    prefs["LockWiggle"] = value
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            plistlib.dump(prefs, f, fmt=plistlib.FMT_XML)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main():
    rounds = int(sys.argv[1])
    times = {}
    for path in sys.argv[2:]:
        work = path + ".plistlib"
        with open(path, "rb") as src, open(work, "wb") as dst:
            dst.write(src.read())
        runs = []
        for i in range(rounds):
            start = time.perf_counter()
            merge(work, i % 2 == 0)
            runs.append(time.perf_counter() - start)
        os.unlink(work)
        times[path] = runs
    json.dump(times, sys.stdout)


if __name__ == "__main__":
    main()
