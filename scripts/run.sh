#!/usr/bin/env bash
# Installs what is missing, builds the desk program and starts it from its
# program folder (build/program) on the embedded SQLite database.
#
# The first run makes the database. Its ADMIN password comes from
# CALVANE_ADMIN_PASSWORD; without it a random one is made, printed once and
# kept in build/program/ADMIN-first-password.txt (readable by you alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target stage

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting under a virtual X server." >&2
  exec xvfb-run -a "$build/program/calvane" "$@"
fi
exec "$build/program/calvane" "$@"
