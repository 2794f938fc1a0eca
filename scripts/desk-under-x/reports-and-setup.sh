# Journeys of the reports, the utilities and the setup windows: every report
# to a PDF read back with pdftotext, archiving and its restore, backup and
# restore, and each setup window changed and saved.

windows+=(Stage FrmArcReg FrmRetArcReg Frmbackup FrmRestore)
windows+=(FrmVisitorProfile FrmPreVisitorCategory FrmEmployeeProfile frmVehicleType FrmMailServer frmBreakTimeSetting
  FrmImagesSetting frmDeviceSetup)
windows+=(TarroMenu Frmbadge Frmdept FrmRegIn FrmReg FrmRegex FrmApp FrmAppN FrmblackListedN FrmblackListed
  FrmSummary FrmBreakTimeRegReport frmReportVehicleRegistration frmReportItemDeclaration frmReportPropertyRelease)

# The report preview is no window of the catalog: its buttons, from its
# fixed twips (the toolbar's Export PDF... and Close), as x y width height.
preview_button() {
  case $1 in
    cmdExport) echo 416 4 100 24 ;;
    cmdClose) echo 520 4 70 24 ;;
  esac
}

# The save dialog of Export PDF... has the keyboard.
export_dialog_shows() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "Export PDF" ]; }

# pdf FILE BY: the report preview shows; its Export PDF... (clicked when BY
# is mouse, its accelerator otherwise) opens the save dialog, where FILE is
# typed; the PDF is written and the preview closed the same way.
step_pdf() {
  local file=${1%% *} by=${1#* } x y w h
  wait_for 100 focused_role_is ReportPreview || {
    fail "no report preview"
    return 1
  }
  sleep 0.5
  if [ "$by" = mouse ]; then
    read -r x y w h < <(preview_button cmdExport)
    xdotool mousemove --window "$current_window" $((x + w / 2)) $((y + h / 2)) click 1
  else
    xdotool key alt+e
  fi
  wait_for 100 export_dialog_shows || {
    fail "no Export PDF dialog"
    return 1
  }
  sleep 0.3
  xdotool type --delay 25 -- "$folder/$file"
  xdotool key Return
  wait_for 100 focused_role_is ReportPreview && wait_for 50 test -s "$folder/$file" || {
    fail "no $file written"
    return 1
  }
  sleep 0.3
  if [ "$by" = mouse ]; then
    read -r x y w h < <(preview_button cmdClose)
    xdotool mousemove --window "$current_window" $((x + w / 2)) $((y + h / 2)) click 1
  else
    xdotool key alt+c
  fi
  # The journey's next step waits for the window under the preview.
}

# A PDF of a report holds its title and a value of the demo rows.
pdf_holds() {
  echo "run pdftotext $1 - | grep -qF '$2' && pdftotext $1 - | grep -qF '$3'"
}

# The pickers show days as "01 Nov 2026"; typed over, they take the month
# and year (the day stays): two months back lies before every demo row.
since=$(LC_ALL=C date -d "$(date +%Y-%m-01) -2 month" '+%d %b %Y')

# report_mouse WINDOW OPENERS KEYCOMBO FROM OK CANCEL FILE TITLE VALUE: the
# menu buttons clicked (a list, blank between), the option window's first
# key chosen in its list (none when KEYCOMBO is -), the first day typed into
# the day range when FROM is a date, OK, the PDF, then CANCEL.
report_mouse() {
  local window=$1 openers=$2 combo=$3 from=$4 ok=$5 cancel=$6 file=$7 title=$8 value=$9 b
  for b in $openers; do echo "click $b"; done
  echo "window $window"
  if [ "$combo" != - ]; then
    echo "pick $combo"
  fi
  if [ "$from" != - ]; then
    echo "click DTPFrom 0.1"
    echo "key ctrl+a"
    echo "type $from"
  fi
  echo "click $ok"
  echo "pdf $file mouse"
  echo "window $window"
  echo "click $cancel"
  echo "window tarroMenu"
  pdf_holds "$file" "$title" "$value"
}

# Every report window, from the menu's Reports list; the lists of the
# registration, appointment and black-listed reports open and close on the
# way.
journey_reports_mouse() {
  login
  echo "click CmdViewPrint"
  echo "click CmdReport"
  report_mouse Frmbadge CmdBadgeR badgecombo - CmdOK CmdCancel badge.pdf "Badge Number Listing" "Visitor badge 1"
  report_mouse Frmdept CmdDeptR deptcombo - CmdOK Command1 dept.pdf "Department Code Listing" "Engineering"
  report_mouse FrmRegIn "CmdRegR CmdCheckIn" - - CmdOK CmdCancel regin.pdf "Registration In Report" "Bruno Example"
  report_mouse FrmReg CmdCheckOut - "$since" CmdOK CmdCancel regout.pdf "Registration Out Report" "Bruno Example"
  # No demo visit ends on a later day than it began.
  report_mouse FrmRegex CmdExceptional - "$since" CmdOK CmdCancel regex.pdf \
    "Registration Out Report (Exceptional)" "Printed By: Date In"
  report_mouse FrmApp "CmdCloseReportSub CmdAppR CmdAppointmentR" Appcombo - CmdOK CmdCancel app.pdf \
    "Appointment Report" "Evan Demo"
  report_mouse FrmAppN CmdAppointmentRH Appcombo - CmdOK CmdCancel appn.pdf "Appointment Report" "Bruno Example"
  report_mouse FrmblackListedN "CmdCloseReportSubApp CmdBlaR CmdBlacklistedR" Blackcombo - CmdOK CmdCancel \
    black.pdf "Black-Listed Report" "Carla Demo"
  report_mouse FrmblackListed CmdBlacklistedRH Blackcombo - CmdOK CmdCancel blackh.pdf \
    "Black-Listed (Released) Report" "Bruno Example"
  echo "click CmdCloseReportSubBla"
  report_mouse FrmSummary CmdSummaryr - - CmdOK CmdCancel summary.pdf "Summary Report" \
    "Number of Visitor/Contractor/Vendor In Plant:"
  report_mouse FrmBreakTimeRegReport cmdBreakTimeReport - "$since" CmdOK CmdCancel emp.pdf \
    "Employee Registration Report" "Chandra Sample"
  # The demo has no vehicle visits: the report's heading is all it shows.
  report_mouse frmReportVehicleRegistration cmdVehicleRegistration - "$since" cmdOK cmdCancel vehicle.pdf \
    "Vehicle Registration In Report" "Identification#"
  report_mouse frmReportItemDeclaration cmdItemDeclaration - "$since" cmdOK cmdCancel items.pdf \
    "Item Declaration Report" "Laptop"
  report_mouse frmReportPropertyRelease cmdPropertyRelease - "$since" cmdOK cmdCancel property.pdf \
    "Property Release Report" "Torque wrench"
}

# The report windows with a day range, opened from the Reports list: with
# the focus in the first day, Enter runs the report (its preview shows and
# closes by its accelerator) and Escape closes the window.
journey_reports_enter_and_escape() {
  login
  echo "click CmdViewPrint"
  echo "click CmdReport"
  local pair
  for pair in "FrmBreakTimeRegReport cmdBreakTimeReport" "frmReportVehicleRegistration cmdVehicleRegistration" \
    "frmReportItemDeclaration cmdItemDeclaration" "frmReportPropertyRelease cmdPropertyRelease" \
    "FrmSummary CmdSummaryr"; do
    set -- $pair
    echo "click $2"
    echo "window $1"
    echo "click DTPFrom 0.1"
    echo "key Return"
    echo "window ReportPreview"
    echo "key alt+c"
    echo "window $1"
    echo "key Escape"
    echo "window tarroMenu"
  done
}

# report_keys WINDOW KEYS OK FILE TITLE VALUE: with the opener in focus,
# Space opens WINDOW; KEYS (xdotool names, or "type TEXT") fill it, OK tabs
# lead to its OK, Return, the PDF by the preview's accelerators, then Tab
# and Space on Cancel (OK keeps the focus) back to the menu.
report_keys() {
  local window=$1 keys=$2 tabs=$3 file=$4 title=$5 value=$6
  echo "key space"
  echo "window $window"
  [ -n "$keys" ] && echo "$keys"
  echo "key$(printf ' Tab%.0s' $(seq "$tabs")) Return"
  echo "pdf $file keys"
  echo "window $window"
  echo "key Tab space"
  echo "window tarroMenu"
  pdf_holds "$file" "$title" "$value"
}

# N presses of Shift+Tab, a step each (the menu takes them one by one).
back() {
  local i
  for ((i = 0; i < $1; i++)); do echo "key shift+Tab"; done
}

# The same reports with the keyboard alone: Tab from the menu's groups to
# View/Print, Space on Reports opens its list, Tab goes down it.
journey_reports_keys() {
  login
  echo "key Tab Tab Tab space"
  echo "key space"
  echo "key Tab space"
  echo "key Tab"
  report_keys FrmRegIn "" 6 regin.pdf "Registration In Report" "Bruno Example"
  echo "key Tab"
  report_keys FrmReg "key ctrl+a
type $since" 6 regout.pdf "Registration Out Report" "Bruno Example"
  echo "key Tab"
  report_keys FrmRegex "key ctrl+a
type $since" 6 regex.pdf "Registration Out Report (Exceptional)" "Printed By: Date In"
  # The list's Close, pressed by Space, hides itself with the focus in it:
  # the focus goes on to the next button in tab order, Go To, which shows
  # it; Shift+Tab goes back to the Reports list's Close.
  echo "key Tab space"
  echo "key shift+Tab"
  back 1
  report_keys FrmSummary "" 2 summary.pdf "Summary Report" "Number of Visitor/Contractor/Vendor In Plant:"
  back 1
  report_keys frmReportPropertyRelease "key ctrl+a
type $since" 3 property.pdf "Property Release Report" "Torque wrench"
  back 1
  report_keys frmReportItemDeclaration "key ctrl+a
type $since" 3 items.pdf "Item Declaration Report" "Laptop"
  back 1
  report_keys frmReportVehicleRegistration "" 4 vehicle.pdf "Vehicle Registration In Report" "Identification#"
  back 1
  report_keys FrmBreakTimeRegReport "key ctrl+a
type $since" 3 emp.pdf "Employee Registration Report" "Chandra Sample"
  back 1
  report_keys Frmdept "key Down" 3 dept.pdf "Department Code Listing" "Engineering"
  back 1
  report_keys Frmbadge "key Down" 3 badge.pdf "Badge Number Listing" "Visitor badge 1"
  back 1
  echo "key space"
  echo "key Tab"
  report_keys FrmblackListedN "key Down" 3 black.pdf "Black-Listed Report" "Carla Demo"
  echo "key Tab"
  report_keys FrmblackListed "key Down" 3 blackh.pdf "Black-Listed (Released) Report" "Bruno Example"
  # As above: from Go To back up to Appointment.
  echo "key Tab space"
  back 10
  echo "key space"
  echo "key Tab"
  report_keys FrmApp "key Down" 3 app.pdf "Appointment Report" "Evan Demo"
  echo "key Tab"
  report_keys FrmAppN "key Down" 3 appn.pdf "Appointment Report" "Bruno Example"
}

# Help > Camera Configuration opens the capture setup window, whose menu's
# File > Exit closes it (its menu bar is no control of the layout: by the
# menu's accelerators).
camera_setup() {
  cat <<'EOF'
click CmdHelp
click CmdCamera
window Stage
key alt+f
key x
window tarroMenu
EOF
}

# What each setup window's save leaves, in the database or the settings
# file (read as the desk writes it, with CR LF lines).
setup_saved() {
  cat <<'EOF'
sql SELECT Contact FROM Master WHERE Id = '800101015001' => 555-0199
sql SELECT Visitor_Desc || '|' || TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = 'COURIER' => Parcel courier|0
sql SELECT empHP FROM Employee WHERE empNo = '00101' => 0125550199
sql SELECT VehicleDesc FROM preVehicleType WHERE VehicleType = 'Tanker' => Road tanker
run tr -d '\r' <calvane.ini | grep -qx 'Name=dir.example'
run tr -d '\r' <calvane.ini | grep -qx 'DurationMin=15'
run tr -d '\r' <calvane.ini | grep -qx "Path=$PWD/photos"
sql SELECT ShowICFoto FROM preDeviceSetup => 0
EOF
}

# Every setup window with the mouse: a record changed or added and saved, a
# setting changed and OK, each window closed; then Help > Camera
# Configuration opened and closed.
journey_setup_mouse() {
  login
  cat <<'EOF'
run mkdir photos
click CmdSetup
click cmdVisitorProfile
window FrmVisitorProfile
click cmdEdit
click cboIdNo
type 800101015001
click txtContact
key ctrl+a
type 555-0199
click cmdSave
box alt+y Confirm To Update?
window FrmVisitorProfile
click cmdExit
window tarroMenu
click cmdPreVisitor
window FrmPreVisitorCategory
click cmdNew
click cboCategory
type COURIER
click txtCatDesc
type Parcel courier
click cmdSave
box alt+y Confirm To Save?
window FrmPreVisitorCategory
click cmdExit
window tarroMenu
click CmdProfile
window FrmEmployeeProfile
click cmdEdit
click cboEmpNo
type 00101
click txtHP
key ctrl+a
type 0125550199
click cmdSave
box alt+y Confirm To Update?
window FrmEmployeeProfile
click cmdExit
window tarroMenu
click cmdVehicleType
window frmVehicleType
click cmdNew
type Tanker
key Tab
type Road tanker
click cmdSave
box alt+y Confirm To Save?
window frmVehicleType
click cmdExit
window tarroMenu
click CmdMailServer
window FrmMailServer
click optValidity(0)
click txtServerName
key ctrl+a
type dir.example
click cmdOK
window tarroMenu
click cmdBreakTimeSetting
window frmBreakTimeSetting
click cboDurationMin
type 15
key Return
click CmdOK
window tarroMenu
click CmdImagesPath
window FrmImagesSetting
click txtNewImagesLoc
EOF
  echo "type $folder/photos"
  cat <<'EOF'
click cmdOK
box alt+y Save change images folder location
window tarroMenu
click cmdDevice
window frmDeviceSetup
click chkShowFoto
click CmdButton(0)
box alt+y Confirm To Save?
window tarroMenu
EOF
  camera_setup
  setup_saved
}

# The visits done, every column the desk keeps of them (the row number is
# the table's own), into a file of the program's folder.
visits_into() {
  echo "run sqlite3 -readonly TarroDatabase.db 'SELECT ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, DateOut, TimeOut, Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo FROM RegistrationOut ORDER BY ID, DateIn, TimeIn' >$1 && test -s $1"
}

# Utilities > Archiving > Check-Out over the last two months, then Restore
# Archiving > Check-Out over the same days: the demo's visit done leaves the
# table and comes back whole.
journey_archive_mouse() {
  login
  visits_into before.txt
  echo "click CmdUtilities"
  echo "click CmdArch"
  echo "click cmdarchcheckout"
  archive_days_mouse FrmArcReg archived
  echo "sql SELECT COUNT(*) FROM RegistrationOut => 0"
  # The Archiving list hides Restore Archiving: its Close shows it again.
  echo "click Cmdarchclose"
  echo "click CmdRestoreArch"
  echo "click CmdRestCheckOut"
  archive_days_mouse FrmRetArcReg restored
  visits_into after.txt
  echo "run cmp before.txt after.txt"
}

# The day range of an archiving window from $since to today, OK, the count
# of the demo's one visit done, and the window closed.
archive_days_mouse() {
  cat <<EOF
window $1
click DTPFrom 0.1
key ctrl+a
type $since
click cmdOK
box Return Processing Completed. Records $2: 1.
window $1
click cmdCancel
window tarroMenu
EOF
}

# Utilities > Backup to drive E, which the settings file maps to a folder;
# a vehicle type added after it; Utilities > Restore from E: the database
# and the photo folder are in ZWBackup, and the restored database no longer
# holds the type.
journey_backup_mouse() {
  login
  cat <<'EOF'
run mkdir drive && printf '[Drives]\r\nE=%s\r\n' "$PWD/drive" >>calvane.ini
click CmdUtilities
click CmdBackup
window Frmbackup
click txtTarget
type e
click cmdOK
box Return Processing Completed.
window Frmbackup
click cmdCancel
window tarroMenu
run test -s drive/ZWBackup/TarroDatabase.db
run sqlite3 -readonly drive/ZWBackup/TarroDatabase.db 'SELECT Name FROM Master' | grep -qx 'Alice Sample'
click CmdSetup
click cmdVehicleType
window frmVehicleType
click cmdNew
type Tanker
key Tab
type Road tanker
click cmdSave
box alt+y Confirm To Save?
window frmVehicleType
click cmdExit
window tarroMenu
sql SELECT COUNT(*) FROM preVehicleType WHERE VehicleType = 'Tanker' => 1
click CmdUtilities
click CmdRestore
window FrmRestore
click txtTarget
type E
click cmdOK
box Return Processing Completed.
window FrmRestore
click cmdCancel
window tarroMenu
sql SELECT COUNT(*) FROM preVehicleType WHERE VehicleType = 'Tanker' => 0
EOF
}

# The archiving window's days with the keyboard: the focus opens in the
# first day, then Tab to the last, to OK; after the count, Cancel.
archive_days_keys() {
  cat <<EOF
key space
window $1
key ctrl+a
type $since
key Tab Tab Return
box Return Processing Completed. Records $2: 1.
window $1
key Tab space
window tarroMenu
EOF
}

# The same archiving and restore with the keyboard alone.
journey_archive_keys() {
  login
  visits_into before.txt
  cat <<'EOF'
# Utilities, then Tab down its list to Archiving, whose Space opens its own.
key Tab Tab Tab Tab space
key Tab Tab Tab space
key Tab
EOF
  archive_days_keys FrmArcReg archived
  echo "sql SELECT COUNT(*) FROM RegistrationOut => 0"
  cat <<'EOF'
# The Archiving list's Close hides the list and itself; Shift+Tab goes
# back up to Password, then to Restore Archiving.
key Tab Tab Tab space
key shift+Tab
key shift+Tab
key space
key Tab
EOF
  archive_days_keys FrmRetArcReg restored
  visits_into after.txt
  echo "run cmp before.txt after.txt"
}

# Backup to drive E and Restore from it with the keyboard alone: OK with no
# letter is refused and the caret goes back to the letter; then the letter,
# Tab to OK, Return; Tab and Space on Cancel.
journey_backup_keys() {
  login
  cat <<'EOF'
run mkdir drive && printf '[Drives]\r\nE=%s\r\n' "$PWD/drive" >>calvane.ini
key Tab Tab Tab Tab space
key space
window Frmbackup
key Tab Return
box Return Please Enter Target Drive!
window Frmbackup
type e
key Tab Return
box Return Processing Completed.
window Frmbackup
key Tab space
window tarroMenu
run test -s drive/ZWBackup/TarroDatabase.db
run sqlite3 -readonly drive/ZWBackup/TarroDatabase.db 'SELECT Name FROM Master' | grep -qx 'Alice Sample'
key Tab space
window FrmRestore
type E
key Tab Return
box Return Processing Completed.
window FrmRestore
key Tab space
window tarroMenu
sql SELECT Name FROM Master WHERE Id = '800101015001' => Alice Sample
EOF
}

# The setup windows with the keyboard alone: Tab from the menu's groups to
# Setup, whose Space puts the focus in its first item; Space opens an item,
# Tab goes down the list. A record window's first Tab reaches Edit, the last
# box's Tab its Save; after a save its focus is on Exit.
journey_setup_keys() {
  login
  cat <<'EOF'
run mkdir photos
key Tab Tab space
key space
window FrmVisitorProfile
key Tab space
type 800101015001
key Tab Tab Tab
key ctrl+a
type 555-0199
key Tab space
box alt+y Confirm To Update?
window FrmVisitorProfile
key space
window tarroMenu
key Tab space
window FrmPreVisitorCategory
key space
type COURIER
key Tab
type Parcel courier
key Tab Tab Tab space
box alt+y Confirm To Save?
window FrmPreVisitorCategory
key space
window tarroMenu
key Tab space
window FrmEmployeeProfile
key Tab space
type 00101
key Tab Tab Tab Tab Tab
key ctrl+a
type 0125550199
# Past Office, Vehicle No, Load, Export, the navigation's Off and On, Exit.
key Tab Tab Tab Tab Tab Tab Tab Tab space
box alt+y Confirm To Update?
window FrmEmployeeProfile
# The save leaves the focus on Load (import); Exit lies past Export and
# the navigation's Off and On.
key Tab Tab Tab Tab space
window tarroMenu
key Tab space
window frmVehicleType
key space
type Tanker
key Tab
type Road tanker
key Tab space
box alt+y Confirm To Save?
window frmVehicleType
key space
window tarroMenu
key Tab space
window FrmMailServer
# The mail server's No, then the directory's Yes, which shows the name.
key Tab Tab space
key Tab Tab
type dir.example
key Tab space
window tarroMenu
key Tab space
window frmBreakTimeSetting
key Tab Tab Tab
type 15
key Tab Return
window tarroMenu
key Tab space
window FrmImagesSetting
# From the current location to the new one.
key Tab
EOF
  echo "type $folder/photos"
  cat <<'EOF'
key Tab Tab Return
box alt+y Save change images folder location
window tarroMenu
key Tab space
window frmDeviceSetup
key Tab Tab Tab space
key Tab Return
box alt+y Confirm To Save?
window tarroMenu
EOF
  back 8
  cat <<'EOF'
key space
key Tab space
window Stage
key alt+f
key x
window tarroMenu
EOF
  setup_saved
}

# A range's first day typed part by part: a blank moves to the next part, a
# month is taken by its name or its number, and a day the month has not is
# refused with the date left as it was.
journey_date_parts_typed() {
  local year
  year=$(date +%Y)
  login
  cat <<EOF2
click CmdViewPrint
click CmdReport
click CmdRegR
click CmdCheckOut
window FrmReg
click DTPFrom 0.04
type 15 Jan
holds DTPFrom 15 Jan $year
click DTPFrom 0.04
type 31 Feb
box Return 31 Feb $year is not a date: the date stays 31 Jan $year.
window FrmReg
click DTPFrom 0.04
type 28 2
holds DTPFrom 28 Feb $year
click CmdCancel
window tarroMenu
EOF2
}

# A report option window from the keyboard: Enter runs the report from the
# key's list, Escape closes the window.
journey_report_keys() {
  login
  cat <<'EOF2'
click CmdViewPrint
click CmdReport
click CmdBadgeR
window Frmbadge
pick badgecombo
key Return
pdf badge.pdf keys
window Frmbadge
key Escape
window tarroMenu
EOF2
  pdf_holds badge.pdf "Badge Number Listing" "Visitor badge 1"
}

# locked CONTROL: the box shows locked, in the window's colour rather than
# an open box's white: its inside is darker than white on the screen.
step_locked() {
  local geometry mean
  geometry=$(awk -F'\t' -v w="$current_role" -v c="$1" \
    '$1 == w && $3 == c { printf "%dx%d+%d+%d\n", $6 - 6, $7 - 6, $4 + 3, $5 + 3; found = 1; exit } END { exit !found }' \
    "$work/layout.tsv") || {
    fail "no control $1 on $current_role"
    return 1
  }
  mean=$(import -window "$current_window" -crop "$geometry" +repage -format '%[fx:mean]' info: 2>/dev/null)
  [ -n "$mean" ] || {
    fail "$1 could not be read from the screen"
    return 1
  }
  awk -v m="$mean" 'BEGIN { exit !(m < 0.99) }' || {
    fail "$1 shows open (brightness $mean)"
    return 1
  }
}

# The mail server's fields open locked while its Validity is "No", as the
# demo has it, without a click on "No".
journey_mail_server_opens_locked() {
  login
  cat <<'EOF2'
click CmdSetup
click CmdMailServer
window FrmMailServer
locked txtSMPTServer
locked txtUserId
locked txtSenderName
click cmdCancel
window tarroMenu
EOF2
}
