#!/usr/bin/env bash
# Builds everything (benchmarks included) and runs every test in parallel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@"
