#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds
# (default 60) under AddressSanitizer, starting from its seed corpus in fuzz/<target>/corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
dir="$root/build-fuzz"
bash "$root/scripts/build.sh" "$dir" -DCV_FUZZ=ON -DCV_SANITIZE=ON -DCV_TESTS=OFF -DCV_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
shopt -s nullglob
for target in "$dir"/fuzz/*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name="$(basename "$target")"
    work="$dir/corpus-$name"
    mkdir -p "$work"
    seeds=()
    [ -d "$root/fuzz/$name/corpus" ] && seeds=("$root/fuzz/$name/corpus")
    echo "fuzzing $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}"
done
