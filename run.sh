#!/usr/bin/env bash
# Builds the simulated device (incrementally) and starts its driver with the
# given arguments, e.g. ./run.sh --device DIR --script FILE. ./run.sh --help lists them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/ensure-packages.sh"
corvane_ensure_packages >&2

if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Debug >&2
fi
cmake --build "$here/build" -j2 --target corvane-device >&2
exec "$here/build/sim/corvane-device" "$@"
