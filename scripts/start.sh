#!/usr/bin/env bash
# Installs what is needed, builds, and starts the tool set with the current directory as drive C:
# the pop-up shell goes resident, then the program shell runs (Alt+F10 in it starts the battle).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DCV_TESTS=OFF -DCV_BENCH=OFF
exec "$root/build/bin/corvatek-tools" "$@"
