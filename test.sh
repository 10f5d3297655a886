#!/usr/bin/env bash
# Builds everything and runs every test, then does it all again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each fuzz target
# briefly (about a minute in all). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
CORVANE_WEB_TEST=1 corvane_ensure_packages
# Every tool the tests use is installed now: a test that finds one missing fails
# instead of skipping itself.
export CORVANE_TOOLS_INSTALLED=1

echo "== Debug build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=OFF
cmake --build build -j2
(cd build && ctest --output-on-failure -j2)

echo "== The web page in headless Chromium"
# playwright-core from the committed lock file; the browser is Debian's, never a download.
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund && node --test)
echo "(pictures and the recorded script: build/web-test/)"

echo "== Sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF
cmake --build build-asan -j2
(cd build-asan && ctest --output-on-failure -j2)

echo "== Fuzz targets, briefly"
for target in read roundtrip store catalogue guard tile; do
    ./fuzz.sh "$target" 12
done

echo "== Reliability report"
python3 tests/reliability/write_readme.py build build-fuzz tests/reliability/README.md
