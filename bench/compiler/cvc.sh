#!/usr/bin/env bash
# Times the whole cvc command on the large robot (hyperfine), and shows that its peak memory
# stays flat however large the robot file is (GNU time's maximum resident set size).
# Usage: bash bench/compiler/cvc.sh [path/to/cvc]   (default: build/bin/cvc)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cvc="$(realpath "${1:-$root/build/bin/cvc}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/bench/compiler/BIG.CV" .

hyperfine --warmup 20 --min-runs 200 -N --output=null "$cvc BIG.CV" "$cvc --brief BIG.CV"

echo
echo "Peak memory of cvc by size of the robot file (comment lines, compiled to the end):"
line="{ a comment line that the compiler reads, echoes and lists like any other robot line }"
for mib in 1 16 64; do
    (yes "$line" || true) | head -c "$((mib * 1024 * 1024))" > HUGE.CV
    kib="$( { /usr/bin/time -f %M "$cvc" HUGE.CV > /dev/null || true; } 2>&1 | tail -1)"
    printf '  %3d MiB robot: %6d KiB resident at most\n' "$mib" "$kib"
done
printf '  one line of 64 MiB: %6d KiB resident at most\n' \
    "$( { head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' ' ' > HUGE.CV;
          /usr/bin/time -f %M "$cvc" HUGE.CV > /dev/null || true; } 2>&1 | tail -1)"
