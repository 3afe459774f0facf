#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache). Extra arguments go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BUILD_DIR:-$root/build}
bash "$root/scripts/bootstrap.sh"
# VARNEK_WERROR=ON (or OFF) sets whether warnings fail the build, also in an existing build dir.
werror=()
if [ -n "${VARNEK_WERROR:-}" ]; then werror=(-DVARNEK_WERROR="$VARNEK_WERROR"); fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VARNEK_BUILD_TYPE:-Debug} "${werror[@]}" >/dev/null
elif [ -n "${VARNEK_WERROR:-}" ] && ! grep -qx "VARNEK_WERROR:BOOL=$VARNEK_WERROR" "$build/CMakeCache.txt"; then
  cmake "$build" "${werror[@]}" >/dev/null
fi
# Qt's moc step misses headers added since the last configure; its own checks are cheap,
# so let it look every time.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" "$@"
