#!/usr/bin/env bash
# Stages a program folder that does not exist yet (nor its parent) under
# umask 000, and checks that everything the stage leaves there, every folder
# and file it made, is its owner's alone; then stages again over a folder
# whose files and folders an older stage left open to others.
#   stage_demo_test.sh STAGE_SCRIPT CALVANE_DB
set -euo pipefail
stage=$1
db_tool=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
folder=$top/new/program
umask 000

check_modes() {
  local bad=0 path mode
  # Every file and folder staged, the program folder and its new parent
  # included; links are the modes of what they name.
  while IFS= read -r path; do
    mode=$(stat -c %a "$path")
    if [ $((8#$mode & 8#077)) != 0 ]; then
      echo "${path#"$top"/} has mode $mode, open to others" >&2
      bad=1
    fi
  done < <(find "$top/new" ! -type l)
  for f in "$folder"/*.* "$folder"/*; do
    [ -f "$f" ] && [ "$(stat -c %a "$f")" != 600 ] && { echo "$(basename "$f") is not 600" >&2; bad=1; }
  done
  for name in TarroDatabase.db zw.udl demo-card.ini demo.provisioning capture.ini calvane.ini; do
    [ -f "$folder/$name" ] || { echo "$name was not staged" >&2; bad=1; }
  done
  for name in "" /images; do
    mode=$(stat -c %a "$folder$name" 2>/dev/null || echo missing)
    [ "$mode" = 700 ] || { echo "program$name has mode $mode, not 700" >&2; bad=1; }
  done
  grep -q "^Path=$folder/images" "$folder/calvane.ini" || { echo "calvane.ini does not name images" >&2; bad=1; }
  return $bad
}

CALVANE_ADMIN_PASSWORD=stage-test bash "$stage" "$folder" "$db_tool" >/dev/null
check_modes
chmod 644 "$folder"/*.*
chmod 755 "$folder" "$folder/images"
CALVANE_ADMIN_PASSWORD=stage-test bash "$stage" "$folder" "$db_tool" >/dev/null
check_modes
echo "staged files and folders are owner-only"
