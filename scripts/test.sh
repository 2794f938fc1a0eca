#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# BUILD_DIR (default build) and CMAKE_ARGS select the build.
# The tests start and stop the servers they use (PostgreSQL, pcscd with vpcd)
# themselves, through CTest fixtures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
jobs=$(nproc)
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300
