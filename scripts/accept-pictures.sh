#!/usr/bin/env bash
# Makes the pictures the last failing reference-picture tests drew the new
# references: run it only after looking at tests/reference/NAME.actual.png and
# NAME.diff.png and finding the new picture right.
#   ctest --test-dir build -R ReferencePictureTest   # writes the pictures that differ
#   scripts/accept-pictures.sh                        # accepts every one of them
#   scripts/accept-pictures.sh home-page grid-with-badges   # or only those named
set -euo pipefail
folder="$(cd "$(dirname "$0")/.." && pwd)/tests/reference"
names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    for actual in "$folder"/*.actual.png; do
        [ -e "$actual" ] || continue
        base="$(basename "$actual")"
        names+=("${base%.actual.png}")
    done
fi
[ "${#names[@]}" -gt 0 ] || { echo "no new pictures to accept in $folder"; exit 0; }
for name in "${names[@]}"; do
    actual="$folder/$name.actual.png"
    [ -f "$actual" ] || { echo "error: no $actual" >&2; exit 1; }
    mv "$actual" "$folder/$name.png"
    rm -f "$folder/$name.diff.png"
    echo "accepted: tests/reference/$name.png"
done
