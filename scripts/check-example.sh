#!/usr/bin/env bash
# Runs one example script of examples/ on a new, empty device and checks that
# every line it marks with "# expect: LINE" appears in the driver's output, in
# the order the marks stand. Usage: scripts/check-example.sh DEVICE-PROGRAM FILE
set -euo pipefail
program="$1"
example="$2"
device="$(mktemp -d)"
trap 'rm -rf "$device"' EXIT

output="$device.out"
trap 'rm -rf "$device" "$output"' EXIT
if ! "$program" --device "$device/device" --script "$example" >"$output"; then
    echo "$example: the script ended with an error" >&2
    cat "$output" >&2
    exit 1
fi

# Each expected line must be found after the one before it.
position=0
status=0
while IFS= read -r expected; do
    found="$(tail -n +"$((position + 1))" "$output" | grep -n -x -F -m1 -- "$expected" | cut -d: -f1 || true)"
    if [ -z "$found" ]; then
        echo "$example: expected line not printed (after output line $position): $expected" >&2
        status=1
        continue
    fi
    position=$((position + found))
done < <(sed -n 's/^[[:space:]]*# expect: //p' "$example")
if [ "$status" -ne 0 ]; then
    echo "--- output of $example:" >&2
    cat "$output" >&2
fi
exit "$status"
