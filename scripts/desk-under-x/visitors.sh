# Journeys of a guard's first day at the visitor desk: the accounts, the
# visitors in and out, and the records a check-in uses.

windows+=(TarroMenu FrmPassword FrmRegistration frmShowICPic FrmAppointment)

# The inside of a box of the current window on the screen, as the driver's
# nocaret and filled steps crop it.
inside_of() {
  awk -F'\t' -v w="$current_role" -v c="$1" \
    '$1 == w && $3 == c { printf "%dx%d+%d+%d\n", $6 - 5, $7 - 6, $4 + 2, $5 + 3; found = 1; exit } END { exit !found }' \
    "$work/layout.tsv"
}

# A fingerprint of the box's inside as the screen shows it now.
inside_print() { import -window "$current_window" -crop "$1" +repage -format %# info: 2>/dev/null; }

#   caret CONTROL      the caret blinks in the box, so the keys typed next go
#                      there: over a blink period its inside changes
step_caret() {
  local geometry first now
  geometry=$(inside_of "$1") || { fail "no control $1 on $current_role"; return; }
  first=$(inside_print "$geometry")
  for _ in 1 2 3 4 5 6; do
    sleep 0.2
    now=$(inside_print "$geometry")
    [ "$now" = "$first" ] || return 0
  done
  fail "no caret blinks in $1"
}

#   looks CONTROL NAME the (locked) box shows what it showed when NAME was
#                      first said in the journey; the first time, something
#                      unlike every other NAME said of it: a visit shown is
#                      told from another without the mouse
step_looks() {
  local control name geometry now f
  read -r control name <<<"$1"
  geometry=$(inside_of "$control") || { fail "no control $control on $current_role"; return; }
  now=$(inside_print "$geometry")
  if [ -f "$folder/looks.$control.$name" ]; then
    [ "$now" = "$(cat "$folder/looks.$control.$name")" ] || { fail "$control does not show $name"; return; }
    return 0
  fi
  for f in "$folder/looks.$control".*; do
    [ -f "$f" ] && [ "$now" = "$(cat "$f")" ] && { fail "$control shows ${f##*.} again, not $name"; return; }
  done
  echo "$now" >"$folder/looks.$control.$name"
}

# The security pass read back from pass.pdf: the site's name the demo's
# settings give, the pass's heading, the visitor's name, number and badge.
pass_holds() {
  echo "run pdftotext pass.pdf - | tr -s ' ' >pass.txt && grep -qxF 'Demo Site' pass.txt && grep -qF 'SECURITY PASS' pass.txt && grep -qF '$1' pass.txt && grep -qF '$2' pass.txt && grep -qF '$3' pass.txt"
}

# A level-2 account, as the journeys below make it and log in with.
guard_login() {
  cat <<'EOF2'
sql SELECT user_name || '|' || user_level FROM Passwords WHERE user_id = 'GUARD2' => Gate Guard|2
window tarroMenu
type GUARD2
key Tab
type Gate2pw
key Return
window ReportPreview
key alt+c
window tarroMenu
EOF2
}

# The level-2 account's menu lacks the level-1 items of Setup and Utilities.
guard_menu_refusals() {
  cat <<'EOF2'
hidden CmdMailServer
hidden cmdBreakTimeSetting
hidden CmdImagesPath
hidden cmdDevice
EOF2
}
guard_utilities_refusals() {
  cat <<'EOF2'
hidden CmdPurging
hidden CmdArch
hidden CmdRestoreArch
hidden CmdPassword
EOF2
}

# First run: ADMIN logs in by keyboard, makes a level-2 account in
# Utilities > Password with the mouse, logs out, and the guard logs in.
journey_accounts_mouse() {
  login
  cat <<'EOF2'
captions
click CmdUtilities
click CmdPassword
window FrmPassword
captions
click CmdNewPass
click comboUser_Id
type GUARD2
click txtuser_name
type Gate Guard
click txtuser_Password
type Gate2pw
click txtuser_retypepass
type Gate2pw
pick cboSecurityLevel 2
click CmdSavePass
box alt+y Confirm To Save?
window FrmPassword
click CmdExitPass
window tarroMenu
click ButtLogin
EOF2
  guard_login
  cat <<'EOF2'
click CmdSetup
EOF2
  guard_menu_refusals
  echo "click CmdUtilities"
  guard_utilities_refusals
}

# The same with the keyboard alone.
journey_accounts_keys() {
  login
  cat <<'EOF2'
# The login leaves the focus on Registration; Utilities is the fifth group,
# and opening it puts the focus on its first item, Backup.
key Tab Tab Tab Tab space
key Tab Tab Tab Tab Tab space
window FrmPassword
# New, the first of the tab order, puts the focus in the id box.
key space
type GUARD2
key Tab
type Gate Guard
key Tab
type Gate2pw
key Tab
type Gate2pw
key Tab Down Down
# Back past the boxes and Cancel to Save.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
box alt+y Confirm To Save?
window FrmPassword
# The save leaves the focus on the navigation's On; Off, then Exit.
key Tab Tab space
window tarroMenu
key alt+l
EOF2
  guard_login
  cat <<'EOF2'
key Tab Tab space
EOF2
  guard_menu_refusals
  cat <<'EOF2'
# Back from Setup's first item: Help, then Utilities.
key shift+Tab shift+Tab space
EOF2
  guard_utilities_refusals
}

# The visitor of the card read leaves by the badge and comes back: the read
# fills what the desk knows of him.
checkout_by_mouse() {
  cat <<'EOF2'
click CmdNewRegOut
click ComboReg_Badge
type V004
click CmdSaveReg
box alt+y Confirm To Register Out?
window FrmRegistration
sql SELECT Badge || '|' || Purpose || '|' || KeyedOutBy FROM RegistrationOut WHERE ID = '800513990001' => V004|Site survey|ADMIN
sql SELECT count(*) FROM Registration WHERE Id = '800513990001' => 0
EOF2
}

# A visitor with no card, typed in: an apostrophe in the name and company.
typed_checkin_by_mouse() {
  cat <<'EOF2'
click CmdNewReg
click ComboReg_Id
type 750101016006
click TxtReg_Name
type Siobhan O'Neill
click TxtReg_Company
type O'Neill & Sons
click TxtReg_Contact
type 555-0606
click TxtReg_Purpose
type Delivery
click txtPerson
type Mr Tan
click ComboReg_Cat
type VISITOR
key Return
click ComboReg_Dept
type ADM
key Return
click ComboReg_Badge
type V005
click CmdSaveReg
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Name || '|' || Company FROM Master WHERE Id = '750101016006' => Siobhan O'Neill|O'Neill & Sons
sql SELECT Badge FROM Registration WHERE Id = '750101016006' => V005
run test -s images/750101016006.jpg
looks TxtReg_Name siobhan
EOF2
}

journey_visitor_mouse() {
  login
  card_read_checkin
  echo captions
  checkin_by_mouse
  checkin_rows
  cat <<'EOF2'
run test -s images/800513990001.jpg
looks TxtReg_Name nurul
click cmdSecurityPass
pdf pass.pdf mouse
window FrmRegistration
EOF2
  pass_holds 'NURUL DEMO BINTI CONTOH' 800513990001 V004
  checkout_by_mouse
  cat <<'EOF2'
click CmdNewReg
click cmdDeviceReader
window frmShowICPic
captions
click cmdClose
window FrmRegistration
holds TxtReg_Company Acme Transport Sdn Bhd
holds TxtReg_Contact 012-3456789
holds TxtReg_Purpose Site survey
click ComboReg_Badge
type V003
click CmdSaveReg
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Purpose || '|' || Badge FROM Registration WHERE Id = '800513990001' => Site survey|V003
EOF2
  typed_checkin_by_mouse
  visitor_search_by_mouse
  visitor_edit_delete_by_mouse
}

# The search by each key letter, from what the guard knows of the visitor:
# the visit shows in the tab's (locked) boxes, each search the other visitor
# than the one before.
visitor_search_by_mouse() {
  local letter value visit
  while IFS='|' read -r letter value visit; do
    cat <<EOF2
click TxtReg_SearchType
type $letter
click ComboReg_Search
type $value
click CmdReg_Search
window FrmRegistration
filled TxtReg_Company
looks TxtReg_Name $visit
EOF2
  done <<'EOF2'
N|NURUL DEMO BINTI CONTOH|nurul
N|Siobhan O'Neill|siobhan
I|800513990001|nurul
C|O'Neill & Sons|siobhan
EOF2
}

# Edit: the number's lookup brings the visit back into the boxes; a new
# contact saved; then the visit deleted.
visitor_edit_delete_by_mouse() {
  cat <<'EOF2'
click CmdEditReg
click ComboReg_Id
type 750101016006
click TxtReg_Contact
holds TxtReg_Company O'Neill & Sons
holds TxtReg_Name Siobhan O'Neill
holds TxtReg_Contact 555-0606
type 555-0707
click CmdSaveReg
box alt+y Confirm To Update?
window FrmRegistration
sql SELECT Name || '|' || Company || '|' || Contact FROM Master WHERE Id = '750101016006' => Siobhan O'Neill|O'Neill & Sons|555-0707
sql SELECT Purpose || '|' || Person || '|' || Cat || '|' || Dept || '|' || Badge FROM Registration WHERE Id = '750101016006' => Delivery|Mr Tan|VISITOR|ADM|V005
click CmdDelReg
click ComboReg_Id
type 750101016006
click CmdSaveReg
box alt+y Confirm To Delete?
window FrmRegistration
sql SELECT count(*) FROM Registration WHERE Id = '750101016006' => 0
sql SELECT Badge FROM Registration WHERE Id = '800513990001' => V003
EOF2
}

# The records a check-in uses, each added on its own tab: a badge, a
# department, today's appointment, then a visitor black-listed.
records_by_mouse() {
  cat <<'EOF2'
click TABSMSENTRY.Tab2
click CmdNewBadge
click combobadge_no
type V006
click txtbadge_desc
type Visitor badge 6
click CmdSaveBadge
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT badge_desc FROM Badge WHERE badge_no = 'V006' => Visitor badge 6
click TABSMSENTRY.Tab3
click CmdNewDept
click ComboDept_code
type SEC
click txtdept_desc
type Security
click CmdSaveDept
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT dept_desc FROM Department WHERE dept_code = 'SEC' => Security
click TABSMSENTRY.Tab1
click CmdNewApp
click ComboApp_Name
type Abel Tester
click TxtApp_company
type Tester Tools
click TxtApp_Contact
type 555-0808
click TxtApp_Purpose
type Meeting
click ComboApp_Person
type Mr Tan
click TxtApp_Dept
type SEC
click CmdSaveApp
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Company || '|' || Flag FROM Appointment WHERE Name = 'Abel Tester' AND DATEIN = date('now', 'localtime') => Tester Tools|F
click TABSMSENTRY.Tab4
click CmdNewBlack
click ComboBlack_Id
type 830404045004
click txtBlack_action
type Fighting at the gate
click CmdSaveBlack
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT count(*) FROM BlackListed WHERE Id = '830404045004' AND PURGE = 'N' => 1
EOF2
}

# Today's appointment picked at check-in fills the visitor's details, and
# the check-in marks it attended; the black-listed visitor is warned.
journey_records_mouse() {
  login
  cat <<'EOF2'
click CmdRegistration
click CmdVisitor
window FrmRegistration
EOF2
  records_by_mouse
  cat <<'EOF2'
click TABSMSENTRY.Tab0
click CmdNewReg
click ComboReg_Id
type 760202026007
click CmdDisplay
window FrmAppointment
captions
pick ComboApp 1
click cmdExit
window FrmRegistration
holds TxtReg_Company Tester Tools
holds TxtReg_Name Abel Tester
holds txtPerson Mr Tan
holds ComboReg_Dept SEC
click ComboReg_Cat
type VISITOR
key Return
click ComboReg_Badge
type V006
click CmdSaveReg
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Dept || '|' || Badge || '|' || Purpose FROM Registration WHERE Id = '760202026007' => SEC|V006|Meeting
sql SELECT Flag FROM Appointment WHERE Name = 'Abel Tester' => T
click CmdNewReg
click ComboReg_Id
type 830404045004
click TxtReg_Company
box Return Record exist in Black-Listed Master.
window FrmRegistration
EOF2
}

# The visitor journey with the keyboard alone.
journey_visitor_keys() {
  journey_checkin_keys
  cat <<'EOF2'
run test -s images/800513990001.jpg
looks TxtReg_Name nurul
# The save leaves the focus on Exit; View/Print Security Pass is next (the
# item and property buttons are off), and its preview is saved as PDF by the
# preview's accelerators.
key Tab Return
pdf pass.pdf keys
window FrmRegistration
EOF2
  pass_holds 'NURUL DEMO BINTI CONTOH' 800513990001 V004
  cat <<'EOF2'
# The preview gives the focus back to the pass button: back past Exit,
# Cancel and Save to Reg.Out, which opens the badge box alone.
key shift+Tab shift+Tab space
caret ComboReg_Badge
type V004
key Tab Return
box alt+y Confirm To Register Out?
window FrmRegistration
sql SELECT Badge || '|' || Purpose || '|' || KeyedOutBy FROM RegistrationOut WHERE ID = '800513990001' => V004|Site survey|ADMIN
# Exit again: back past Reg.Out, Delete and Edit to Reg. In; the card read.
key shift+Tab shift+Tab shift+Tab shift+Tab space
key Tab Return
window frmShowICPic
key Return
window FrmRegistration
# From the number to the badge: all but the badge filled from the last visit.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
caret ComboReg_Badge
type V003
key Tab Return
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Purpose || '|' || Person || '|' || Dept || '|' || Badge FROM Registration WHERE Id = '800513990001' => Site survey|Mr Tan|ADM|V003
# A visitor without a card, typed in from the number on.
key shift+Tab shift+Tab shift+Tab shift+Tab space
caret ComboReg_Id
type 750101016006
key Tab Tab
caret TxtReg_Name
type Siobhan O'Neill
key Tab
type O'Neill & Sons
key Tab
type 555-0606
key Tab
type Delivery
key Tab
type Mr Tan
key Tab Tab
type VISITOR
key Tab
type ADM
key Tab
type V005
key Tab Return
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Name || '|' || Company FROM Master WHERE Id = '750101016006' => Siobhan O'Neill|O'Neill & Sons
sql SELECT Badge FROM Registration WHERE Id = '750101016006' => V005
run test -s images/750101016006.jpg
looks TxtReg_Name siobhan
# From Exit: Security Pass, then the search's letter box; a search by name
# for the visitor of the card read.
key Tab Tab
caret TxtReg_SearchType
type N
key Tab
type NURUL DEMO BINTI CONTOH
key Tab Return
window FrmRegistration
looks TxtReg_Name nurul
EOF2
  visitor_search_by_keys
  visitor_edit_delete_by_keys
}

# The searches by each key letter from the keyboard, each showing the other
# visitor than the one before: a search leaves the focus on the
# navigation's Off, from which the letter box lies back past On, Search and
# the value.
visitor_search_by_keys() {
  local letter value visit
  while IFS='|' read -r letter value visit; do
    cat <<EOF2
key shift+Tab shift+Tab shift+Tab shift+Tab
caret TxtReg_SearchType
type $letter
key Tab
type $value
key Tab Return
window FrmRegistration
looks TxtReg_Name $visit
EOF2
  done <<'EOF2'
N|Siobhan O'Neill|siobhan
I|800513990001|nurul
C|O'Neill & Sons|siobhan
EOF2
}

# Edit and delete from the keyboard: the number's lookup brings the visit
# back into the boxes; a new contact saved, then the visit deleted.
visitor_edit_delete_by_keys() {
  cat <<'EOF2'
# From Off: past the tab strip and Reg. In to Edit, which opens the number.
key Tab Tab Tab space
caret ComboReg_Id
type 750101016006
# Past Device Reader, the name and the company to the contact the lookup
# filled: the Tab selects it, and the new number replaces it.
key Tab Tab Tab Tab
caret TxtReg_Contact
type 555-0707
# Past the purpose, the person, the car, the category and the department to
# Save: the badge of a visit on site stays locked.
key Tab Tab Tab Tab Tab Tab Return
box alt+y Confirm To Update?
window FrmRegistration
sql SELECT Name || '|' || Company || '|' || Contact FROM Master WHERE Id = '750101016006' => Siobhan O'Neill|O'Neill & Sons|555-0707
sql SELECT Purpose || '|' || Person || '|' || Cat || '|' || Dept || '|' || Badge FROM Registration WHERE Id = '750101016006' => Delivery|Mr Tan|VISITOR|ADM|V005
# The update leaves the focus on Exit: back past Reg.Out to Delete.
key shift+Tab shift+Tab space
caret ComboReg_Id
type 750101016006
# Past Device Reader and the boxes of the visit found to Save; the question's
# second line (its first is the mouse journey's).
key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
box alt+y (Any Item Declaration / Propertry Release will  be deleted.)
window FrmRegistration
sql SELECT count(*) FROM Registration WHERE Id = '750101016006' => 0
sql SELECT Badge FROM Registration WHERE Id = '800513990001' => V003
EOF2
}

# The records journey with the keyboard alone.
journey_records_keys() {
  login
  cat <<'EOF2'
key space
key Return
window FrmRegistration
# The reference tabs by keyboard (Ctrl+Tab) are journey_badge_keys below.
# The check-in side by keyboard, with the demo's appointment of today and
# its black-listed visitor: the first key moves the focus to Reg. In.
key Return
key Return
type 770303037008
# From the number past the boxes, Save and Cancel.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
window FrmAppointment
key Down
key Tab space
window FrmRegistration
# Back from Today's Appointment past Item Declaration, Cancel, Save, the
# badge and the department (filled by the appointment) to the category.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
type VISITOR
key Tab Tab
type V005
key Tab Return
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT m.Name || '|' || r.Purpose || '|' || r.Badge FROM Registration r JOIN Master m ON m.Id = r.Id WHERE r.Id = '770303037008' => Evan Demo|Delivery of parts|V005
sql SELECT Flag FROM Appointment WHERE Name = 'Evan Demo' => T
# Exit: back to Reg. In; the black-listed visitor's number is warned of.
key shift+Tab shift+Tab shift+Tab shift+Tab space
type 820303035003
key Tab
box Return Record exist in Black-Listed Master.
window FrmRegistration
EOF2
}

# The reference tabs by the keyboard alone: Ctrl+Tab steps the registration
# window's tabs from wherever the focus is, and a key on the strip moves the
# focus to that tab's New button.
journey_badge_keys() {
  login
  cat <<'EOF2'
key space
key Return
window FrmRegistration
key ctrl+Tab ctrl+Tab
key Return
key Return
type V007
key Tab
type Visitor badge 7
key Tab
key Return
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT badge_desc FROM Badge WHERE badge_no = 'V007' => Visitor badge 7
EOF2
}
