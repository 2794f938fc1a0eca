# Journeys of the real-display suite (scripts/desk-under-x.sh sources every
# file of this folder): the windows whose layout the driver needs, then a
# function a journey, journey_<name>, printing its steps.

windows+=(TarroMenu FrmRegistration frmShowICPic frmItemDeclarationIn FrmVehicleReg frmVehicleType)

# Login by keyboard: ADMIN's name and password, Enter; the overstay report
# of the demo rows is closed with its accelerator once it has the keyboard.
login() {
  cat <<'EOF'
window tarroMenu
type ADMIN
key Tab
type @password@
key Return
window ReportPreview
key alt+c
window tarroMenu
EOF
}

# The values of a card-read check-in, as the table below types them and the
# database must hold them.
checkin_rows() {
  cat <<'EOF'
sql SELECT Name || '|' || Company || '|' || Contact FROM Master WHERE Id = '800513990001' => NURUL DEMO BINTI CONTOH|Acme Transport Sdn Bhd|012-3456789
sql SELECT Purpose || '|' || Person || '|' || Carno || '|' || cat || '|' || Dept || '|' || Badge FROM Registration WHERE Id = '800513990001' => Site survey|Mr Tan|WXY 1234|VISITOR|ADM|V004
EOF
}

# Registration > Visitor, Reg. In, the card read, the ID photo closed, then
# every box clicked and typed into, and Save.
# Every box of the check-in clicked and typed into, and Save.
checkin_by_mouse() {
  cat <<'EOF'
click TxtReg_Company
type Acme Transport Sdn Bhd
click TxtReg_Contact
type 012-3456789
click TxtReg_Purpose
type Site survey
click txtPerson
type Mr Tan
click TxtReg_CarNo
type WXY 1234
click ComboReg_Cat
type VISITOR
key Return
click ComboReg_Dept
type ADM
key Return
click ComboReg_Badge
type V004
click CmdSaveReg
box alt+y Confirm To Save?
window FrmRegistration
EOF
}

journey_checkin_mouse() {
  login
  card_read_checkin
  checkin_by_mouse
  checkin_rows
}

# The same check-in with the keyboard alone.
journey_checkin_keys() {
  login
  cat <<'EOF'
# Registration puts the focus on its first item, Visitor.
key space
key Return
window FrmRegistration
# The window opens on its tabs, where the first key only moves the focus to
# the tab's New button.
key Return
key Return
key Tab Return
window frmShowICPic
key Return
window FrmRegistration
# The read leaves the focus in the number: past Device Reader and the name.
key Tab Tab Tab
caret TxtReg_Company
type Acme Transport Sdn Bhd
key Tab
type 012-3456789
key Tab
type Site survey
key Tab
type Mr Tan
key Tab
type WXY 1234
key Tab
type VISITOR
key Tab
type ADM
key Tab
caret ComboReg_Badge
type V004
key Tab
key Return
box alt+y Confirm To Save?
window FrmRegistration
EOF
  checkin_rows
}

# Registration > Visitor, Reg. In, the card read and the ID photo closed:
# the start of the check-in journeys below.
card_read_checkin() {
  cat <<'EOF'
click CmdRegistration
click CmdVisitor
window FrmRegistration
click CmdNewReg
click cmdDeviceReader
window frmShowICPic
click cmdClose
window FrmRegistration
EOF
}

# After a message box closes the click still moves the focus: Vehicle, New,
# Save with no number, OK, then a click into Company and typing.
journey_vehicle_box_then_type() {
  login
  cat <<'EOF'
click CmdRegistration
click cmdVehicle
window FrmVehicleReg
click cmdNewIn
click cmdSaveIn
box Return Identification# cannot be blank!
window FrmVehicleReg
click txtCompany_In
type Acme Transport
holds txtCompany_In Acme Transport
EOF
}

# After the Item Declaration dialog closes, "Mr Tan" goes into Person To
# Visit: its space presses no button (that would open the dialog again).
journey_items_then_type() {
  login
  card_read_checkin
  cat <<'EOF'
click TxtReg_Company
type Acme
click cmdItemDeclaration
window frmItemDeclarationIn
click cmdCancel
window FrmRegistration
click txtPerson
type Mr Tan
holds txtPerson Mr Tan
EOF
}

# A number still on site is refused when the user clicks on: after the box
# the keys go to the number again, not to the box that was clicked.
journey_on_site_refusal() {
  login
  cat <<'EOF'
click CmdRegistration
click CmdVisitor
window FrmRegistration
click CmdNewReg
click ComboReg_Id
type 810202025002
click TxtReg_Company
box Return This Visitor is still not Register Out
window FrmRegistration
nocaret TxtReg_Company
type 800513990001
holds ComboReg_Id 800513990001
holds TxtReg_Company
EOF
}

# A user id the desk does not know is refused as the keys leave it: after
# the box the caret is back in the user id, so the right id typed over it
# and the password log in.
journey_login_refused_keys() {
  cat <<'EOF'
window tarroMenu
type NOBODY
key Tab
box Return Invalid User Id
window tarroMenu
key ctrl+a
EOF
  login
}

# Vehicle, New, the card read of a visitor the desk knows: the number's
# lookup fills Company/Site as the user clicks into it, and the typing goes
# after what it filled, not into its middle.
journey_vehicle_lookup_then_type() {
  login
  card_read_checkin
  checkin_by_mouse
  cat <<'EOF'
click CmdExitReg
window tarroMenu
click cmdVehicle
window FrmVehicleReg
click cmdNewIn
click cmdDeviceReaderIn
window frmShowICPic
click cmdClose
window FrmVehicleReg
# Where the filled text will lie, a quarter across the box.
click txtCompany_In 0.25
type  (Lorry)
holds txtCompany_In Acme Transport Sdn Bhd (Lorry)
EOF
}

# Setup > Vehicle Type, New, then a code and a description typed at once:
# New disables itself, and the keys must reach the code box.
journey_vehicle_type_new() {
  login
  cat <<'EOF'
click CmdSetup
click cmdVehicleType
window frmVehicleType
click cmdNew
type Panel van
key Tab
type Van with panels
click cmdSave
box alt+y Confirm To Save?
window frmVehicleType
sql SELECT VehicleType || '|' || VehicleDesc FROM preVehicleType WHERE VehicleType = 'Panel van' => Panel van|Van with panels
EOF
}
