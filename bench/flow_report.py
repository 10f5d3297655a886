#!/usr/bin/env python3
"""Adds the table of the flows to bench/README.md (after report.py wrote the
store's): the median time of each flow at each size, and its growth from one
size to the next, beside the goals.

    flow_report.py README.md FLOW_JSON...
"""
import json
import statistics
import sys

# Flow -> (what it is, what n counts, the goal on the growth from 1,000 to the largest size).
FLOWS = [
    ("BM_OpenGrid", "open the grid, every application locked", "applications", 6),
    ("BM_OpenGridUnrelatedLocks", "open the grid, as many lock entries of applications not installed", "applications", 6),
    ("BM_CloseGrid", "close the grid, every application locked", "applications", 6),
    ("BM_OpenHide", "open the hide page, every application locked", "applications", 6),
    ("BM_OpenLaunchHidden", "open the launch-hidden page, every application hidden and locked", "applications", 6),
    ("BM_LockOne", "lock one application on the open grid", "applications", 12),
    ("BM_LockAll", "lock all", "applications", 12),
    ("BM_UnlockAll", "unlock all", "applications", 12),
    ("BM_LockedList", "open the locked list", "applications", 12),
    ("BM_LockedListSave", "unlock one application on the locked list (its row deleted)", "applications", 12),
    ("BM_CustomGroups", "open the custom-password groups (behind the password)", "applications", 12),
    ("BM_CustomGroupsSave", "save the custom-password groups", "applications", 12),
    ("BM_PasswordChange", "change the password", "lock entries", 12),
    ("BM_GuardCheck", "the guard reads the locks", "lock entries", 12),
    ("BM_Companions", "the companions reload (enforcer, home screen)", "applications", 12),
    ("BM_SimStart", "the simulator starts", "applications", 12),
    ("BM_NotificationRegistration", "register and remove one tile's observers beside n tiles", "tiles", 2),
]


def main():
    out, files = sys.argv[1], sys.argv[2:]
    runs, cpu = {}, {}
    for path in files:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            parts = b["run_name"].split("/")
            unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            runs.setdefault((parts[0], int(parts[1])), []).append(b["real_time"] * unit)
            cpu.setdefault((parts[0], int(parts[1])), []).append(b["cpu_time"] * unit)
    med = {k: statistics.median(v) for k, v in runs.items()}
    cpu_med = {k: statistics.median(v) for k, v in cpu.items()}

    lines = [
        "",
        "# Flow benchmarks",
        "",
        "Each flow driven through the simulator's driver as a person goes through it (`bench/flows/FlowBench.cpp`), "
        "in a process of its own, Release build; median wall time of 3 repetitions in milliseconds. On a busy "
        "machine (see the load above) single figures are noisy; growth is the "
        "ratio of the medians from one size to the next (linear work grows 10x from 100 to 1,000 and 10x (5x) from "
        "1,000 to 10,000 (5,000)). The CPU column is the growth of the process's CPU time over the same sizes: it "
        "leaves out waiting for the disk (each store write ends with fsync) and for a core on a busy machine.",
        "",
        "| flow | n counts | 100 | 1,000 | largest | n of largest | growth 100 to 1,000 | growth 1,000 to largest "
        "| CPU growth 1,000 to largest | goal |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---|",
    ]
    checks = []
    for name, what, counts, goal in FLOWS:
        sizes = sorted(n for (b, n) in med if b == name)
        if not sizes:
            continue
        small, mid, large = med.get((name, 100)), med.get((name, 1000)), med.get((name, sizes[-1]))
        g1 = mid / small if small and mid else float("nan")
        g2 = large / mid if large and mid else float("nan")
        cpu_mid, cpu_large = cpu_med.get((name, 1000)), cpu_med.get((name, sizes[-1]))
        c2 = cpu_large / cpu_mid if cpu_large and cpu_mid else float("nan")
        ok = g2 <= goal
        checks.append(ok)
        lines.append("| %s (`%s`) | %s | %.2f | %.2f | %.2f | %s | %.1fx | %.1fx | %.1fx | at most %dx: %s |" % (
            what, name, counts, small or float("nan"), mid or float("nan"), large, "{:,}".format(sizes[-1]),
            g1, g2, c2, goal, "met" if ok else "**not met**"))
    grid1, grid5 = med.get(("BM_OpenGrid", 1000)), med.get(("BM_OpenGrid", 5000))
    lines += [
        "",
        "Opening the grid with every application locked: %.0f ms at 1,000 (goal under 300 ms: %s), %.0f ms at 5,000 "
        "(goal under 1,500 ms: %s). The figures include the provider's catalogue and decoding every tile's icon." % (
            grid1 or float("nan"), "met" if grid1 and grid1 < 300 else "**not met**",
            grid5 or float("nan"), "met" if grid5 and grid5 < 1500 else "**not met**"),
        "",
        "Time on a shared machine is not the work done. The timed part of every flow runs in one function, "
        "`measured`, so that valgrind counts the instructions of that part alone, whatever the load: "
        "`valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured*' "
        "build-release/bench/corvane-flow-bench --benchmark_filter='^BM_CloseGrid/5000/'` (with CORVANE_BENCH_FOLDER "
        "set). Where the instructions grow with n and the time grows faster, the difference is the memory caches "
        "(the preference file and the pages' views no longer fit) and the disk, not more work.",
        "",
    ]
    with open(out, "a") as f:
        f.write("\n".join(lines))
    sys.stdout.write("\n".join(lines))


if __name__ == "__main__":
    main()
