#!/usr/bin/env bash
# Runs the tests of the threaded layers (registry, kernel emulation, USB bus,
# the stream class, the reader's driver, the usb reader backend, the camera
# drivers, the user-mode layers the camera libraries share, the capture layer's emulated
# camera and the camera's plug-in with its poll threads, the database layer and
# the watch on a service's answer with the PC/SC reader under it) under
# ThreadSanitizer.
# BUILD_DIR defaults to build-tsan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-tsan}
targets=(calvane_registry_test calvane_kernel_test calvane_usb_test calvane_streaming_test quendel_generic_test quendel_test qrtapi_usb_test camframe_test
  rvcamcd_test rvcamvd_test rvcamhw_test rvcamhw_driver_test calvane_win32_test calvane_win32_threads_test calvane_devices_test
  calvane_camera_common_test capture_emulated_test rvcam_wizard_driver_test calvane_services_test calvane_one_machine_test camframe_manual_test
  calvane_db_test calvane_core_test qrtapi_pcsc_test)
cmake -S "$root" -B "$build" -G Ninja -DCALVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
export TSAN_OPTIONS=halt_on_error=1 QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  # The newest one: a test that moved leaves its old binary in a kept build folder.
  exe=$(find "$build" -name "$t" -type f -perm -u+x -printf '%T@ %p\n' | sort -rn | head -1 | cut -d' ' -f2-)
  [ -n "$exe" ] || { echo "tsan-test: $t not built" >&2; exit 1; }
  "$exe" --gtest_death_test_style=threadsafe
done
