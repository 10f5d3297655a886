#!/usr/bin/env bash
# Builds the simulated device (incrementally) and starts it. With no arguments it
# opens or creates the device in ./device and shows it in a web page at
# http://127.0.0.1:8080 until interrupted (--port N for another port).
# ./run.sh --script FILE runs a driver script, ./run.sh --terminal reads commands
# from the terminal; ./run.sh --help lists every option.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/ensure-packages.sh"
corvane_ensure_packages run >&2

# Quiet when nothing had to be built: the build's lines are shown only when it
# fails or when it had work to do.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Debug >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
if ! cmake --build "$here/build" -j2 --target corvane-device >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
if grep -qE 'Building|Linking' "$log"; then
    echo "Built the simulated device." >&2
fi
rm -f "$log"
trap - EXIT
# Under its own name, so that messages point at ./run.sh.
exec -a "$0" "$here/build/sim/corvane-device" "$@"
