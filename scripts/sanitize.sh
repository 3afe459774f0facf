#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# them in parallel; the first fault stops its test with a stack trace. Run it before calling a
# change done. Extra arguments go to ctest (e.g. -R Orders).
# VARNEK_ASAN_BUILD_DIR and VARNEK_JOBS override the build dir and the parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${VARNEK_JOBS:-$(nproc)}
start=$(date +%s)
bash "$root/scripts/bootstrap.sh"

sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEK_BUILD_TESTS=ON -DVARNEK_BUILD_BENCH=OFF -DVARNEK_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$jobs"
built=$(date +%s)

# Qt and its plugins keep global objects alive until exit on purpose; their "leaks" would bury
# the faults, so leak checking stays off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:print_stacktrace=1:strict_init_order=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@") || status=$?
done_at=$(date +%s)
echo "sanitize: built in $((built - start)) s, tests ran in $((done_at - built)) s"
exit $status
