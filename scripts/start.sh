#!/usr/bin/env bash
# Starts the tool set for a player: installs what is missing, builds what the tool set needs,
# and runs it in the player's directory (drive C:), by default play/ in this checkout. On the
# first start there, when the directory holds none of the starter kit's files, the kit is put in
# (the demo robots, the help files, the title picture); a file the player has is never replaced.
# Alt+F10 runs this build's battle program `corvatek` (the launcher finds it beside itself).
#
#     scripts/start.sh [DIR [ROBOT.CV]]
#
# CV_BUILD_DIR names the build directory (default: build/ in this checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CV_BUILD_DIR:-$root/build}"
play="${1:-$root/play}"
shift || true

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCV_TESTS=OFF -DCV_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target corvatek-tools corvatek kit

mkdir -p "$play"
first=yes
for file in "$build/share/corvatek/kit"/*; do
    if [ -n "$(find "$play" -maxdepth 1 -iname "$(basename "$file")" -print -quit)" ]; then
        first=no
    fi
done
if [ "$first" = yes ]; then
    "$build/bin/corvatek-tools" --init "$play"
fi

cd "$play"
exec "$build/bin/corvatek-tools" "$@"
