"""Adds the browser's click-to-picture figures to bench/README.md, after what
the store and flow reports wrote: median and 95th percentile of each kind of
action against the goals (median at most 50 ms, 95th percentile at most 100 ms).
    python3 bench/web/report.py bench/README.md WEB.json CORES LOAD"""
import json
import statistics
import sys

out, data_path, cores, load = sys.argv[1:5]
with open(data_path) as f:
    data = json.load(f)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p * (len(values) - 1))))]


lines = [
    "",
    "## From a click in the browser to the new picture",
    "",
    f"`bench/web/click-to-picture.mjs` in Debian's headless Chromium against the Release device program, "
    f"on this {cores}-core machine (load {load} at the start): each sample runs from the pointer event (or the "
    "side button's click) in the page to the decoded picture of the generation the action produced. Taps: the "
    "Settings column's Corvane Lite entry (the password gate comes up) and the gate's \"Forgot Pass\" (the "
    "safety-word prompt). App switches: the Photos and Settings buttons.",
    "",
    "| action | samples | median ms | 95th percentile ms | slowest ms | goal (median 50, 95th 100) |",
    "|---|---|---|---|---|---|",
]
for kind, label in (("taps", "tap"), ("switches", "switch apps")):
    values = data[kind]
    median = statistics.median(values)
    p95 = percentile(values, 0.95)
    met = "met" if median <= 50 and p95 <= 100 else "not met"
    lines.append(f"| {label} | {len(values)} | {median:.0f} | {p95:.0f} | {max(values):.0f} | {met} |")
lines.append("")
with open(out, "a") as f:
    f.write("\n".join(lines))
sys.stdout.write("\n".join(lines))
