#!/usr/bin/env bash
# Makes the program folder ready to run: a data link file and a delivered
# SQLite database with a few made-up rows, and the simulated card reader.
# An existing database is left as it is. Everything staged is readable by its
# owner alone, whatever the umask: calvane-db makes its files 0600, the
# reader's files are installed 0600, and files staged earlier are put right.
set -euo pipefail
folder=$1
db_tool=${2:-$1/calvane-db}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder"

if [ ! -f "$folder/zw.udl" ]; then
  password=${CALVANE_ADMIN_PASSWORD:-}
  if [ -z "$password" ]; then
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-8)
    (umask 077 && printf '%s\n' "$password" > "$folder/ADMIN-first-password.txt")
    echo "First password of ADMIN: $password (also in $folder/ADMIN-first-password.txt)"
  fi
  CALVANE_ADMIN_PASSWORD=$password "$db_tool" create \
    --sqlite "$folder/TarroDatabase.db" --write-udl "$folder" --demo-rows
fi

# The simulated reader: its settings, the made-up card and photo, and the
# provisioning file.
staged=("$folder/zw.udl" "$folder/TarroDatabase.db")
for f in "$root"/platform/readeraccess/profiles/* "$root/idcard/client/demo.provisioning"; do
  [ -f "$f" ] || continue
  target="$folder/$(basename "$f")"
  [ -f "$target" ] || install -m 600 "$f" "$target"
  staged+=("$target")
done
for f in "${staged[@]}"; do
  [ -f "$f" ] && chmod 600 "$f"
done
exit 0
