#!/usr/bin/env python3
"""Writes tests/reliability/README.md from the tests' own output.

usage: write_readme.py BUILD_DIR FUZZ_BUILD_DIR README

Each reliability test leaves one line in BUILD_DIR/reliability-results/ (what
it held, faults injected, hostile inputs tried, what was lost); each fuzz run
of ./fuzz.sh leaves its log in FUZZ_BUILD_DIR. Nothing here is typed by hand.
"""
import glob
import os
import re
import sys

build, fuzz_build, readme = sys.argv[1:4]

rows = []
for path in sorted(glob.glob(os.path.join(build, "reliability-results", "*.tsv"))):
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 5:
                rows.append(parts)

fuzz = []
for path in sorted(glob.glob(os.path.join(fuzz_build, "fuzz-*.log"))):
    name = os.path.basename(path)[len("fuzz-"):-len(".log")]
    text = open(path, encoding="utf-8", errors="replace").read()
    runs = re.search(r"stat::number_of_executed_units: (\d+)", text)
    done = re.search(r"Done (\d+) runs in (\d+) second", text)
    if runs:
        fuzz.append((name, runs.group(1), done.group(2) if done else "?"))

lost = sum(int(r[4]) for r in rows)
out = [
    "# Reliability",
    "",
    "Written by `tests/reliability/write_readme.py` from the output of the last",
    "`./test.sh` (the tests in this folder, then each fuzz target); not by hand.",
    "",
    "| test | load held | faults injected | hostile inputs tried | lost |",
    "|---|---|---|---|---|",
]
for test, load, faults, hostile, lost_here in rows:
    out.append(f"| {test} | {load} | {faults} | {hostile} | {lost_here} |")
out += ["", "| fuzz target | seconds | executions |", "|---|---|---|"]
for name, runs, seconds in fuzz:
    out.append(f"| {name} | {seconds} | {runs} |")
out += ["", f"Lost in all: {lost}." if rows else "No reliability results were found: run ./test.sh.", ""]
with open(readme, "w", encoding="utf-8") as f:
    f.write("\n".join(out))
print(f"{readme}: {len(rows)} tests, {len(fuzz)} fuzz targets, lost {lost}")
