#!/usr/bin/env bash
# Makes the program folder ready to run: a data link file and a delivered
# SQLite database with a few made-up rows, and the simulated card reader.
# An existing database is left as it is.
set -euo pipefail
folder=$1
db_tool=${2:-$1/calvane-db}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder"

if [ ! -f "$folder/zw.udl" ]; then
  password=${CALVANE_ADMIN_PASSWORD:-}
  if [ -z "$password" ]; then
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-8)
    umask 077
    printf '%s\n' "$password" > "$folder/ADMIN-first-password.txt"
    echo "First password of ADMIN: $password (also in $folder/ADMIN-first-password.txt)"
  fi
  CALVANE_ADMIN_PASSWORD=$password "$db_tool" create \
    --sqlite "$folder/TarroDatabase.db" --write-udl "$folder" --demo-rows
fi

# The simulated reader: its settings, the made-up card and the provisioning
# file, which must be readable by its owner alone.
for f in "$root"/platform/readeraccess/profiles/*; do
  [ -f "$f" ] && [ ! -f "$folder/$(basename "$f")" ] && cp "$f" "$folder/"
done
if [ -f "$root/idcard/client/demo.provisioning" ] && [ ! -f "$folder/demo.provisioning" ]; then
  install -m 600 "$root/idcard/client/demo.provisioning" "$folder/demo.provisioning"
fi
exit 0
