#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as $1, with extra CMake arguments after it).
# Warnings are errors here; -DCV_WERROR=OFF among the extra arguments turns that off.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$dir" -G Ninja -DCV_WERROR=ON "$@" >/dev/null
cmake --build "$dir"
