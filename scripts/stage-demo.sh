#!/usr/bin/env bash
# Makes the program folder ready to run: a data link file and a delivered
# SQLite database with a few made-up rows, the simulated card reader, the
# emulated machine with the camera and the reader installed, the simulated
# cameras, and an images folder for the visitor photos named in the
# settings file. An existing database and settings file are left as they
# are. Everything staged is readable by its owner alone, whatever the umask:
# the folder is made 0700, calvane-db makes its files 0600, the reader's
# files are installed 0600, and files and folders staged earlier are put
# right.
set -euo pipefail
folder=$1
db_tool=${2:-$1/calvane-db}
root=$(cd "$(dirname "$0")/.." && pwd)
# The folder holds the database and its link: its owner's alone, as every
# folder the programs make, whatever the umask and whoever made it first
# (the build makes it for the programs it puts there).
(umask 077 && mkdir -p "$folder")
chmod 700 "$folder"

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

# The visitor photos' folder, and a settings file that names it. It holds
# what the desk's first run writes, with the demo site's name, so that no
# first run empties the folder setting again.
images="$folder/images"
[ -d "$images" ] || mkdir "$images"
chmod 700 "$images"
if [ ! -f "$folder/calvane.ini" ]; then
  printf '%s\r\n' \
    '[Company]' 'CompanyName=Demo Site' \
    '[ExchangeServerSetting]' 'Valid=No' 'Name=' \
    '[MailServerSetting]' 'Valid=No' \
    '[BreakTimeEntryTypeSetting]' 'Manual=Yes' \
    '[BreakTimeDuration]' 'DurationHour=0' 'DurationMin=5' \
    '[Images Folder]' "Path=$images" \
    '[ClockSetting]' 'CommLocation=' 'FileLocation=' 'TransLogLocation=' 'Manual=Yes' \
    > "$folder/calvane.ini"
fi

# The simulated reader (its settings, the made-up card and photo, and the
# provisioning file) and the capture devices: the emulated camera stack's
# camera, then the simulated cameras, so that the demo photographs without a
# camera.
staged=("$folder/zw.udl" "$folder/TarroDatabase.db" "$folder/calvane.ini")
for f in "$root"/platform/readeraccess/profiles/* "$root/idcard/client/demo.provisioning" \
  "$root/platform/capture/profiles/capture.ini"; do
  [ -f "$f" ] || continue
  target="$folder/$(basename "$f")"
  [ -f "$target" ] || install -m 600 "$f" "$target"
  staged+=("$target")
done
for f in "${staged[@]}"; do
  [ -f "$f" ] && chmod 600 "$f"
done

# The emulated machine the desk's emulated camera and the reader's usb
# backend run on ("machine" beside the program), set up as setup sets a
# machine up: the driver installer installs the camera with its
# co-installer (the programs it starts are noted, not started) and the
# reader's driver service. A machine staged earlier is kept. The installer
# lies in the program folder, else beside the database tool.
machine="$folder/machine"
installer="$folder/RvDrvIns"
[ -x "$installer" ] || installer="$(dirname "$db_tool")/RvDrvIns"
if [ ! -f "$machine/hardware" ]; then
  CALVANE_MACHINE_FOLDER=$machine "$installer" -setup 'USB\VID_F1C7&PID_401A' -plugin RvcamPn.dll -record > /dev/null
  CALVANE_MACHINE_FOLDER=$machine "$installer" -setup 'USB\VID_2F1E&PID_0018' -package quendel.pkg -cameras 0 \
    > /dev/null
fi
chmod -R go-rwx "$machine"
exit 0
