#!/usr/bin/env bash
# Stages a copy of the program folder with its own calvane-db and driver
# installer, copies that staged folder somewhere else and removes the first,
# then starts the programs from the second: every program and library there
# finds the build's libraries beside it, never in the folder it was built in.
#   staged_copy_test.sh STAGE_SCRIPT PROGRAM_FOLDER
set -euo pipefail
stage=$1
program=$(cd "$2" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cp -a "$program" "$top/first"
rm -rf "$top/first/machine" "$top/first"/*.db "$top/first"/*.udl "$top/first"/*.ini
CALVANE_ADMIN_PASSWORD=copy-test bash "$stage" "$top/first" "$top/first/calvane-db" >/dev/null
copy=$top/elsewhere/program
mkdir -p "$top/elsewhere"
cp -a "$top/first" "$copy"
rm -rf "$top/first"

bad=0
# Every ELF file of the copy, by its content: the programs and libraries it
# holds now are the ones checked.
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  while IFS= read -r line; do
    case $line in
      *"not found"*) echo "${file#"$copy"/}: $line" >&2; bad=1 ;;
      *"=> $program/"*) echo "${file#"$copy"/}: $line (the build folder's, not the copy's)" >&2; bad=1 ;;
    esac
  done < <(ldd "$file" 2>/dev/null || true)
done < <(find "$copy" -type f -print0)

"$copy/calvane-db" upgrade --sqlite "$copy/TarroDatabase.db" >/dev/null || {
  echo "calvane-db of the copy failed on the copy's database" >&2
  bad=1
}
# The desk started from the copy comes up (a loader that misses a library
# ends it at once, with 127) and stays until stopped.
(cd "$copy" && QT_QPA_PLATFORM=offscreen exec "$copy/calvane") >/dev/null 2>&1 &
desk=$!
sleep 3
if ! kill -0 "$desk" 2>/dev/null; then
  wait "$desk" && status=0 || status=$?
  echo "the desk started from the copy ended at once with $status" >&2
  bad=1
else
  kill "$desk"
  wait "$desk" 2>/dev/null || true
fi
[ "$bad" = 0 ] && echo "the copied program folder runs from where it is"
exit "$bad"
