#!/usr/bin/env bash
# Builds and starts Varnek POS. Arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" --target varnek-pos
exec "$build/host/varnek-pos" "$@"
