#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache). Extra arguments go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
bash "$root/scripts/bootstrap.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VARNEK_BUILD_TYPE:-Debug} >/dev/null
fi
# Qt's moc step misses headers added since the last configure; its own checks are cheap,
# so let it look every time.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" "$@"
