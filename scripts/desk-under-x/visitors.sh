# Journeys of a guard's first day at the visitor desk: the accounts, the
# visitors in and out, and the records a check-in uses.

windows+=(TarroMenu FrmPassword FrmRegistration frmShowICPic FrmAppointment)

# A level-2 account, as the journeys below make it and log in with.
guard_login() {
  cat <<'EOF2'
sql SELECT user_name || '|' || user_level FROM Passwords WHERE user_id = 'GUARD2' => Gate Guard|2
window tarroMenu
type GUARD2
key Tab
type Gate2pw
key Return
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
click cmdSecurityPass
pdf pass.pdf mouse
window FrmRegistration
run pdftotext pass.pdf - | grep -qF 'NURUL DEMO BINTI CONTOH'
EOF2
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
# the visit shows in the tab's (locked) boxes.
visitor_search_by_mouse() {
  local letter value
  while IFS='|' read -r letter value; do
    cat <<EOF2
click TxtReg_SearchType
type $letter
click ComboReg_Search
type $value
click CmdReg_Search
window FrmRegistration
filled TxtReg_Company
filled TxtReg_Name
EOF2
  done <<'EOF2'
N|Siobhan O'Neill
C|O'Neill & Sons
I|750101016006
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
box alt+y Confirm
window FrmRegistration
sql SELECT Contact FROM Master WHERE Id = '750101016006' => 555-0707
click CmdDelReg
click ComboReg_Id
type 750101016006
click CmdSaveReg
box alt+y Confirm To Delete?
window FrmRegistration
sql SELECT count(*) FROM Registration WHERE Id = '750101016006' => 0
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
# The save leaves the focus on Exit: back past Cancel and Save to Reg.Out,
# which opens the badge box alone.
key shift+Tab space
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
type V003
key Tab Return
box alt+y Confirm To Save?
window FrmRegistration
sql SELECT Purpose || '|' || Person || '|' || Dept || '|' || Badge FROM Registration WHERE Id = '800513990001' => Site survey|Mr Tan|ADM|V003
# A visitor without a card, typed in from the number on.
key shift+Tab shift+Tab shift+Tab shift+Tab space
type 750101016006
key Tab Tab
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
# From Exit: Security Pass, then the search's letter box; a search by name.
key Tab Tab
type N
key Tab
type Siobhan O'Neill
key Tab Return
window FrmRegistration
filled TxtReg_Company
filled TxtReg_Name
# The search leaves the focus on the navigation's Off; the searches by
# number and company, the edit and the delete are in the mouse journey.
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
