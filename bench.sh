#!/usr/bin/env bash
# Builds in Release and runs the store benchmarks at 10, 1,000 and 10,000 lock
# entries, interleaved with Python's plistlib doing the same merge on the same
# files, then the flows a person goes through at 100, 1,000 and 10,000 (5,000)
# applications, each flow and size in a process of its own, then the web page in
# Chromium from a click to the new picture, and writes the tables to
# bench/README.md.
#   ./bench.sh [ROUNDS]     ROUNDS of (store benchmarks, plistlib), default 3
set -euo pipefail
cd "$(dirname "$0")"
rounds="${1:-3}"
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
    echo "usage: ./bench.sh [ROUNDS]" >&2
    exit 2
fi

source scripts/ensure-packages.sh
CORVANE_WEB_TEST=1 corvane_ensure_packages

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF -DCORVANE_BENCH=ON >/dev/null
cmake --build build-release -j2 --target corvane-bench corvane-flow-bench corvane-device >/dev/null

# On disk beside the build, never the system's temporary folder (it may be memory).
work="build-release/bench-work"
rm -rf "$work"
mkdir -p "$work"
load="$(cut -d' ' -f1-3 /proc/loadavg)"

bench_json=()
py_json=()
for round in $(seq 1 "$rounds"); do
    echo "== round $round of $rounds: store"
    CORVANE_BENCH_FOLDER="$work" build-release/bench/corvane-bench \
        --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.2 --benchmark_out="$work/store-$round.json" --benchmark_out_format=json >/dev/null
    bench_json+=("$work/store-$round.json")
    echo "== round $round of $rounds: plistlib"
    python3 bench/plistlib_merge.py 5 "$work/prefs-10.plist" "$work/prefs-1000.plist" "$work/prefs-10000.plist" \
        >"$work/plistlib-$round.json"
    py_json+=("$work/plistlib-$round.json")
done

flow_json=()
for flow in $(build-release/bench/corvane-flow-bench --benchmark_list_tests); do
    echo "== flow $flow"
    out="$work/flow-${#flow_json[@]}.json"
    CORVANE_BENCH_FOLDER="$work" build-release/bench/corvane-flow-bench --benchmark_filter="^${flow}\$" \
        --benchmark_repetitions=3 --benchmark_out="$out" --benchmark_out_format=json >/dev/null
    flow_json+=("$out")
done

python3 bench/report.py bench/README.md "$(nproc)" "$load" "${bench_json[@]}" -- "${py_json[@]}"
python3 bench/flow_report.py bench/README.md "${flow_json[@]}"

echo "== the web page in Chromium: from a click to the new picture"
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null)
node bench/web/click-to-picture.mjs build-release/sim/corvane-device 30 >"$work/web.json"
python3 bench/web/report.py bench/README.md "$work/web.json" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work"
