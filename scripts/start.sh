#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program shell with the current directory as drive C:.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DCV_TESTS=OFF -DCV_BENCH=OFF
exec "$root/build/bin/cv-shell" "$@"
