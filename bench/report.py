#!/usr/bin/env python3
"""Writes bench/README.md from the runs bench.sh made: Google Benchmark JSON
files of the store (each with its repetitions) and plistlib_merge.py JSON files.

    report.py OUT.md CORES LOADAVG BENCH_JSON... -- PLISTLIB_JSON...
"""
import json
import statistics
import sys
import time

SIZES = [10, 1000, 10000]


def machine(cores, load):
    # Quiet: under half the cores busy in the last minute before the run.
    if float(load.split()[0]) < 0.5 * int(cores):
        return "The machine was quiet when the run began."
    return ("The machine was busy when the run began, so the figures are noisy; rerun `./bench.sh` on a quiet "
            "machine for figures to compare.")


def main():
    out, cores, load = sys.argv[1], sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    split = rest.index("--")
    bench_files, py_files = rest[:split], rest[split + 1:]

    runs = {}      # (name, n) -> [ms per iteration, one per repetition]
    counters = {}  # (name, n) -> {counter: value}
    for path in bench_files:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            name, n = b["run_name"].split("/")[0], int(b["run_name"].split("/")[1])
            ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            runs.setdefault((name, n), []).append(ms)
            counters[(name, n)] = {k: v for k, v in b.items() if k in ("peak_x_file", "file_bytes")}
    py = {}
    for path in py_files:
        with open(path) as f:
            for file, seconds in json.load(f).items():
                n = int(file.rsplit("prefs-", 1)[1].split(".")[0])
                py.setdefault(n, []).extend(s * 1e3 for s in seconds)

    med = {k: statistics.median(v) for k, v in runs.items()}
    py_med = {n: statistics.median(v) for n, v in py.items()}

    lines = [
        "# Store benchmarks",
        "",
        "Written by `./bench.sh` (Release build) on %s, on a machine with %s cores; load average "
        "at the start: %s. %s" % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), cores, load, machine(cores, load)),
        "",
        "Each figure is the median over interleaved repetitions (Google Benchmark's random interleaving, "
        "and plistlib rounds run between the store's runs). **Floor**: the I/O of a merge on the same bytes "
        "in the same folder (read the file, write it whole to a temporary file beside it, fsync, rename, fsync the folder). "
        "**Merge**: `writeDictToSave:` of one key. **Read**: `getObjectWithKey:isBool:` of one key. "
        "**plistlib**: load, set one key, dump, fsync, replace (`bench/plistlib_merge.py`) on the same file. "
        "**Peak**: the heap a merge holds at most over what the process held before it, as a multiple of the file's size.",
        "",
        "| lock entries | file | floor ms | merge ms | merge / floor | plistlib ms | plistlib / merge | read ms | read / floor | peak / file |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for n in SIZES:
        floor, merge, read = med.get(("BM_IoFloor", n)), med.get(("BM_Merge", n)), med.get(("BM_ReadKey", n))
        c = counters.get(("BM_Merge", n), {})
        p = py_med.get(n)
        lines.append("| {:,} | {:,} B | {:.3f} | {:.3f} | {:.2f}x | {} | {} | {:.3f} | {:.2f}x | {:.1f}x |".format(
            n, int(c.get("file_bytes", 0)), floor, merge, merge / floor,
            "%.2f" % p if p else "-", "%.1fx" % (p / merge) if p else "-", read, read / floor, c.get("peak_x_file", 0)))
    m1, m2 = med.get(("BM_Merge", 1000)), med.get(("BM_Merge", 10000))
    lines += [
        "",
        "Growth of a merge from 1,000 to 10,000 lock entries: **%.1fx**." % (m2 / m1),
        "",
        "For reference, the parse and the write of the same bytes in memory (no file):",
        "",
        "| lock entries | parse ms | write ms |",
        "|---:|---:|---:|",
    ]
    for n in SIZES:
        lines.append("| {:,} | {:.3f} | {:.3f} |".format(n, med[("BM_Parse", n)], med[("BM_Serialize", n)]))
    def ratio(a, b):
        return a / b if a and b else float("nan")
    checks = [
        ("merge within 2x the floor at 1,000", ratio(m1, med.get(("BM_IoFloor", 1000))) <= 2),
        ("merge within 4x the floor at 10,000", ratio(m2, med.get(("BM_IoFloor", 10000))) <= 4),
        ("at least 10x faster than plistlib at 1,000", ratio(py_med.get(1000), m1) >= 10),
        ("at least 10x faster than plistlib at 10,000", ratio(py_med.get(10000), m2) >= 10),
        ("a read cheaper than the floor at every size",
         all(ratio(med.get(("BM_ReadKey", n)), med.get(("BM_IoFloor", n))) < 1 for n in SIZES)),
        ("growth from 1,000 to 10,000 at most 12x", ratio(m2, m1) <= 12),
        ("peak memory of a merge at 10,000 below 10x the file", counters.get(("BM_Merge", 10000), {}).get("peak_x_file", 99) < 10),
    ]
    lines += ["", "This run against the goals:", ""]
    lines += ["- %s: %s" % (name, "met" if ok else "**not met**") for name, ok in checks]
    lines += [
        "",
        "Where the floor is one or two fsyncs of a busy disk (milliseconds each), both the store and plistlib pay it, "
        "so the ratio to plistlib at small sizes is bounded by the fsync rather than by the parsing and writing; "
        "the in-memory table above shows the part the store's own code takes.",
    ]
    lines += [
        "",
        "Goals: a merge within 2x the floor at 1,000 entries and 4x at 10,000; at least 10x faster than plistlib "
        "from 1,000 up; a read cheaper than the floor at every size; growth from 1,000 to 10,000 at most 12x; "
        "peak memory of a merge at 10,000 entries below 10x the file's size.",
        "",
    ]
    with open(out, "w") as f:
        f.write("\n".join(lines))
    sys.stdout.write("\n".join(lines))


if __name__ == "__main__":
    main()
