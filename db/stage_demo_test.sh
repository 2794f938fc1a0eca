#!/usr/bin/env bash
# Stages a program folder under umask 022, as the README's path does, and
# checks that every staged file is readable by its owner alone; then stages
# again over a folder whose files an older stage left world-readable.
#   stage_demo_test.sh STAGE_SCRIPT CALVANE_DB
set -euo pipefail
stage=$1
db_tool=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
umask 022

check_modes() {
  local bad=0
  for f in "$folder"/*; do
    [ -f "$f" ] || continue
    mode=$(stat -c %a "$f")
    if [ "$mode" != 600 ]; then
      echo "$(basename "$f") has mode $mode, not 600" >&2
      bad=1
    fi
  done
  for name in TarroDatabase.db zw.udl demo-card.ini demo.provisioning capture.ini calvane.ini; do
    [ -f "$folder/$name" ] || { echo "$name was not staged" >&2; bad=1; }
  done
  mode=$(stat -c %a "$folder/images" 2>/dev/null || echo missing)
  [ "$mode" = 700 ] || { echo "images has mode $mode, not 700" >&2; bad=1; }
  grep -q "^Path=$folder/images" "$folder/calvane.ini" || { echo "calvane.ini does not name images" >&2; bad=1; }
  return $bad
}

CALVANE_ADMIN_PASSWORD=stage-test bash "$stage" "$folder" "$db_tool" >/dev/null
check_modes
chmod 644 "$folder"/*.*
chmod 755 "$folder/images"
CALVANE_ADMIN_PASSWORD=stage-test bash "$stage" "$folder" "$db_tool" >/dev/null
check_modes
echo "staged files are owner-only"
