#!/usr/bin/env bash
# Checks that programs and user-mode libraries link no driver: the emulated
# machine loads drivers by their service names, so none may be a dynamic
# dependency (readelf -d, and ldd for what those pull in) or be linked in
# statically (a driver's entry or its code among the defined code symbols;
# the constants of a driver's header, its names and keys, are no driver).
#
#   tools/check-program-links.sh <file>...
#
# Exits 1 naming each file that links a driver.
set -euo pipefail

drivers='lib(RvcamVd|RvcamCd|Quendel|RvcamSim)\.so'
# The drivers' entries and code of their own: a symbol in a driver's
# namespace, not one that only takes a contract's record as an argument.
symbols='(^| )(DriverEntry|CamFrameDriverEntry|MXR18DevAddDev)$|^[0-9a-f]+ [TtWw] (rvcamvd::|halservice::DriverEntry)'

failed=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "$file: not there" >&2
    failed=1
    continue
  fi
  if readelf -d "$file" | grep -E "NEEDED.*$drivers" >&2; then
    echo "$file: needs a driver library" >&2
    failed=1
  fi
  if ldd "$file" | grep -E "$drivers" >&2; then
    echo "$file: loads a driver library through its dependencies" >&2
    failed=1
  fi
  linked=$(nm -C --defined-only "$file" 2>/dev/null | awk '$2 ~ /^[TtWw]$/' | grep -E "$symbols" || true)
  if [ -n "$linked" ]; then
    printf '%s\n' "$linked" | sed -n 1,3p >&2
    echo "$file: has a driver linked in" >&2
    failed=1
  fi
done
exit $failed
