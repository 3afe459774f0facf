#!/usr/bin/env bash
# Builds everything (benchmarks included) and runs every test in parallel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
# Warnings fail the build here, as they do in CI.
VARNEK_WERROR=ON bash "$root/scripts/build.sh"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@"
