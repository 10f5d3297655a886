#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs one of them for as long as asked:
#   ./fuzz.sh read|roundtrip|store|catalogue|guard|tile SECONDS
# Every input in tests/fuzz/regressions runs first; then the target fuzzes from
# the seeds in tests/fuzz/corpus, keeping what it finds in build-fuzz/corpus.
# An input that fails is saved in build-fuzz/artifacts/NAME/: add it to
# tests/fuzz/regressions once mended, so that it can never come back.
set -euo pipefail
cd "$(dirname "$0")"

name="${1:-}"
seconds="${2:-60}"
case "$name" in
    read | roundtrip | store | catalogue | guard | tile) ;;
    *) echo "usage: ./fuzz.sh read|roundtrip|store|catalogue|guard|tile SECONDS" >&2; exit 2 ;;
esac
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "error: SECONDS must be a whole number of seconds, at least 1" >&2
    exit 2
fi

source scripts/ensure-packages.sh
corvane_ensure_packages

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target "fuzz_$name" >/dev/null
target="build-fuzz/tests/fuzz/fuzz_$name"
# The font configuration's caches, kept to the end of the process, are no leak of ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

log="build-fuzz/fuzz-$name.log"
# Runs the target with the given arguments; on failure shows the end of its log.
run_target() {
    local status=0
    "$target" "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        echo "fuzz $name: FAILED (status $status); the input is in $artifacts/ (log: $log)" >&2
        exit 1
    fi
}

corpus="build-fuzz/corpus/$name"
artifacts="build-fuzz/artifacts/$name"
mkdir -p "$corpus" "$artifacts"

shopt -s nullglob
regressions=(tests/fuzz/regressions/*)
echo "== fuzz $name: ${#regressions[@]} regression inputs"
if [ "${#regressions[@]}" -gt 0 ]; then
    run_target -artifact_prefix="$artifacts/" "${regressions[@]}"
fi

echo "== fuzz $name: ${seconds}s"
run_target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" tests/fuzz/corpus
grep -E "^stat::number_of_executed_units" "$log" || true
echo "fuzz $name: ok"
