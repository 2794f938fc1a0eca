# Journeys of the gate: items a visitor declares at check-in and takes out
# at check-out or later under Item Out, company property released to a
# visitor and its return.

windows+=(TarroMenu FrmRegistration frmShowICPic frmItemDeclarationIn frmItemDeclarationOut frmPropertyReleaseOut
  frmPropertyReleaseIn frmVehicleType FrmVehicleReg)

# Where a control of the current window lies: "x y width height".
geometry_of() {
  awk -F'\t' -v w="$current_role" -v c="$1" '$1 == w && $3 == c { print $4, $5, $6, $7; found = 1; exit } END { exit !found }' \
    "$work/layout.tsv"
}

# A click at a point of the current window.
click_at() { xdotool mousemove --window "$current_window" "$1" "$2" click 1 2>/dev/null; }

# A click on the check box of row N (from 1) of a list view with check
# boxes: the rows lie under the header, a row's height apart, at the desk's
# font.
step_tick() {
  local list row at x y
  read -r list row <<<"$1"
  at=$(geometry_of "$list") || { fail "no control $list on $current_role"; return; }
  read -r x y _ <<<"$at"
  click_at $((x + 11)) $((y + 19 + 14 * row - 7))
}

# A click on tab N (from 1) of a tab strip: its tabs share the strip's width
# evenly, in a row along its top.
step_tab() {
  local strip n at x y width count
  read -r strip n <<<"$1"
  at=$(geometry_of "$strip") || { fail "no control $strip on $current_role"; return; }
  read -r x y width _ <<<"$at"
  count=$(awk -F'\t' -v w="$current_role" -v c="$strip" '$1 == w && index($3, c ".Tab") == 1' "$work/layout.tsv" | wc -l)
  click_at $((x + width * (2 * n - 1) / (2 * count))) $((y + 12))
}

# The check-in of the card read, every box typed, up to its Save.
checkin_typed() {
  checkin_by_mouse | sed '/^click CmdSaveReg/,$d'
}

# The two lines declared at the check-in, under the visit's open declaration.
items_declared() {
  cat <<'EOF'
sql SELECT group_concat(line, ',') FROM (SELECT d.LineNo || ':' || d.Model || ':' || d.Description || ':' || d.Qty || ':' || d.Remarks AS line FROM ItemDeclaration_Master m JOIN ItemDeclaration_Details d ON d.IDId = m.IDId WHERE m.IDNo = '800513990001' AND m.FlagOut = 0 ORDER BY d.LineNo) => 1:NB-200:Notebook:1:grey,2:PB-10:Power bank:2:
EOF
}

# The property released to the visitor: a returnable line for an employee.
released() {
  cat <<'EOF'
sql SELECT m.EmpNo || '|' || m.EmpName || '|' || d.LineNo || '|' || d.Model || '|' || d.PRReturnable || '|' || (d.ExpectedReturnDate IS NOT NULL) FROM PropertyRelease_Master m JOIN PropertyRelease_Details d ON d.PRId = m.PRId WHERE m.BearerIDNo = '800513990001' => 00101|Chandra Sample|1|DR-18|1|1
EOF
}

# The check-out: the visit out, one line taken out and one left behind.
checked_out() {
  cat <<'EOF'
sql SELECT group_concat(line, ',') FROM (SELECT d.Model || ':' || (d.ItemDateOut IS NOT NULL) || (d.ItemTimeOut IS NOT NULL) AS line FROM ItemDeclaration_Master m JOIN ItemDeclaration_Details d ON d.IDId = m.IDId WHERE m.IDNo = '800513990001' AND m.FlagOut = 1 AND m.DateOut IS NOT NULL ORDER BY d.LineNo) => NB-200:11,PB-10:00
sql SELECT count(*) FROM RegistrationOut WHERE ID = '800513990001' AND Badge = 'V004' => 1
EOF
}

# The vehicle type added in Setup.
vehicle_type_added() {
  cat <<'EOF'
sql SELECT VehicleType || '|' || VehicleDesc FROM preVehicleType WHERE VehicleType = 'TIPPER' => TIPPER|Tipper lorry
EOF
}

# The vehicle in: the driver of the card read, the badge, company, number
# and type typed, the photo taken.
vehicle_in() {
  cat <<'EOF'
sql SELECT IDNo || '|' || Name || '|' || BadgeNo || '|' || Company || '|' || VehicleNo || '|' || VehicleType || '|' || KeyedBy_In FROM VehicleRegistration WHERE Date_Out IS NULL => 800513990001|NURUL DEMO BINTI CONTOH|V005|Contoh Haulage|WXY 1234|TIPPER|ADMIN
run test -s images/800513990001.jpg
EOF
}

# The same vehicle out.
vehicle_out() {
  cat <<'EOF'
sql SELECT count(*) || '|' || Remarks || '|' || (Date_Out IS NOT NULL) || '|' || KeyedBy_Out FROM VehicleRegistration WHERE IDNo = '800513990001' => 1|empty|1|ADMIN
EOF
}

journey_items_mouse() {
  login
  card_read_checkin
  checkin_typed
  cat <<'EOF'
click cmdItemDeclaration
window frmItemDeclarationIn
click cmdAdd
window frmItemToDeclare
type NB-200
key Tab
type Notebook
key Tab
type 1
key Tab
type grey
key Return
window frmItemDeclarationIn
click cmdAdd
window frmItemToDeclare
type PB-10
key Tab
type Power bank
key Tab
type 2
key Return
window frmItemDeclarationIn
click cmdSave
window FrmRegistration
click CmdSaveReg
box alt+y Confirm To Save?
window FrmRegistration
EOF
  items_declared
  cat <<'EOF'
click CmdNewRegOut
click ComboReg_Badge
type V004
click cmdPropertyRelease
window frmPropertyReleaseOut
click cboEmpNo
type 00101
click cmdAdd
window frmPropertyToRelease
type DR-18
key Tab
type Cordless drill
key Tab
type 1
key Tab
type for the fence
key Tab space
key Return
window frmPropertyReleaseOut
click cmdSave
window FrmRegistration
EOF
  released
  cat <<'EOF'
click CmdSaveReg
box alt+y Confirm To Register Out?
window frmItemDeclarationOut
tick lvwItemDeclaration 1
click cmdOK
box alt+y Some Item declared NOT taken out. Continue register out?
window FrmRegistration
EOF
  checked_out
  cat <<'EOF'
click CmdExitReg
window tarroMenu
click cmdTracking
click cmdItemOut
window frmItemDeclarationOut
pick cboIdNo 1
tick lvwItemDeclaration 1
click cmdOK
box Return Saving is completed successfully.
window frmItemDeclarationOut
sql SELECT count(*) FROM ItemDeclaration_Master m JOIN ItemDeclaration_Details d ON d.IDId = m.IDId WHERE m.IDNo = '800513990001' AND d.ItemDateOut IS NULL => 0
click cmdCancel
window tarroMenu
click cmdPRReturn
window frmPropertyReleaseIn
pick cboIdenNo 2
tick lvwPropertyDetail 1
click cmdSave
window frmPropertyReleaseIn
sql SELECT count(*) FROM PropertyRelease_Master m JOIN PropertyRelease_Details d ON d.PRId = m.PRId WHERE m.BearerIDNo = '800513990001' AND d.PRReturnDate IS NOT NULL AND d.PRReturnTime IS NOT NULL => 1
click cmdCancel
window tarroMenu
EOF
}

# The same with the keyboard alone.
journey_items_keys() {
  login
  # The check-in of the card read with the keyboard, every box typed.
  journey_checkin_keys | sed -n '/^key space$/,/^type V004$/p'
  cat <<'EOF'
# Past Save and Cancel to Item Declaration.
key Tab Tab Tab Return
window frmItemDeclarationIn
# The list has the focus; Add Item is next.
key Tab Return
window frmItemToDeclare
type NB-200
key Tab
type Notebook
key Tab
type 1
key Tab
type grey
key Return
window frmItemDeclarationIn
key Return
window frmItemToDeclare
type PB-10
key Tab
type Power bank
key Tab
type 2
key Return
window frmItemDeclarationIn
# Past Remove Item to OK.
key Tab Tab Return
window FrmRegistration
# Back from Item Declaration to Save.
key shift+Tab shift+Tab Return
box alt+y Confirm To Save?
window FrmRegistration
EOF
  items_declared
  cat <<'EOF'
# The save leaves the focus on Exit; Reg.Out is before it.
key shift+Tab Return
type V004
# Past Cancel and Item Declaration to Property Release.
key Tab Tab Tab Tab Return
window frmPropertyReleaseOut
type 00101
# Past the list to Add Item.
key Tab Tab Return
window frmPropertyToRelease
type DR-18
key Tab
type Cordless drill
key Tab
type 1
key Tab
type for the fence
key Tab space
key Return
window frmPropertyReleaseOut
# Past Remove Item to Save.
key Tab Tab Return
window FrmRegistration
EOF
  released
  cat <<'EOF'
# Back from Property Release to Save: the check-out.
key shift+Tab shift+Tab shift+Tab Return
box alt+y Confirm To Register Out?
window frmItemDeclarationOut
# The list has the focus: its first row, ticked.
key Home space
key Tab Return
box alt+y Some Item declared NOT taken out. Continue register out?
EOF
  echo "window FrmRegistration"
  checked_out
}

# Setup > Vehicle Type: a type added, then a vehicle in after a card read,
# of that type, and out after the card is read again.
journey_vehicle_mouse() {
  login
  cat <<'EOF'
click CmdSetup
click cmdVehicleType
window frmVehicleType
click cmdNew
click txtVehicleType
type TIPPER
click txtVehicleDesc
type Tipper lorry
click cmdSave
box alt+y Confirm To Save?
window frmVehicleType
click cmdExit
window tarroMenu
EOF
  vehicle_type_added
  cat <<'EOF'
click CmdRegistration
click cmdVehicle
window FrmVehicleReg
click cmdNewIn
click cmdDeviceReaderIn
window frmShowICPic
click cmdClose
window FrmVehicleReg
click cboBadgeNo_In
type V005
click txtCompany_In
type Contoh Haulage
click txtVehicleNo_In
type WXY 1234
# The type typed into its open list; the first click on Save closes the
# list and saves.
click cboVehicleType_In
type TIPPER
click cmdSaveIn
box alt+y Confirm To Save?
window FrmVehicleReg
EOF
  vehicle_in
  cat <<'EOF'
tab SSTab_Vehicle 2
click cmdNewOut
click cmdDeviceReaderOut
window frmShowICPic
click cmdClose
window FrmVehicleReg
click txtRemarks_Out
type empty
click cmdSaveOut
box alt+y Confirm To Save?
window FrmVehicleReg
EOF
  vehicle_out
}

# The same with the keyboard alone.
journey_vehicle_keys() {
  login
  cat <<'EOF'
# Past Item/Property Tracking to Setup, whose first item takes the focus;
# Vehicle Type is its fourth.
key Tab Tab space
key Tab Tab Tab Return
window frmVehicleType
key Return
type TIPPER
key Tab
type Tipper lorry
key Tab Return
box alt+y Confirm To Save?
window frmVehicleType
# The save leaves the focus on Exit.
key Return
window tarroMenu
EOF
  vehicle_type_added
  cat <<'EOF'
# Vehicle Type has the focus again: back past the three items before it and
# the six groups from Help to Registration; Vehicle is its third item.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
key Tab Tab Return
window FrmVehicleReg
# The window opens with the focus on its tabs, shown on IN; New is next,
# which puts the caret in the number; then the card read.
key Tab Return
key Tab Return
window frmShowICPic
key Return
window FrmVehicleReg
# The read leaves the focus in the number: past Device Reader and the name.
key Tab Tab Tab
type V005
key Tab
type Contoh Haulage
key Tab Tab
type WXY 1234
key Tab
type TIPPER
# Back past the boxes, the number and Cancel to Save.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
box alt+y Confirm To Save?
window FrmVehicleReg
EOF
  vehicle_in
  cat <<'EOF'
# Ctrl+Tab to OUT, whose tabs take the focus; New is next, then the card read.
key ctrl+Tab
key Tab Return
key Tab Return
window frmShowICPic
key Return
window FrmVehicleReg
# The read leaves the focus in the number, whose open entry shows as the
# focus leaves it; down the boxes to Remark.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
type empty
# Back past the boxes, the number and Cancel to Save.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
box alt+y Confirm To Save?
window FrmVehicleReg
EOF
  vehicle_out
}

# Under Item Out and Property Return with the keyboard alone, what the demo
# left out: a camera left behind at an earlier visit, a wrench due back.
journey_item_out_keys() {
  login
  cat <<'EOF'
# Past Registration to Item/Property Tracking, whose first item is Item Out.
key Tab space
key Return
window frmItemDeclarationOut
# The identification list has the focus: its first visitor, whose item left
# behind is listed; back past Cancel and Save to the list, the item ticked.
key Down
key shift+Tab shift+Tab shift+Tab Home space
key Tab Return
box Return Saving is completed successfully.
window frmItemDeclarationOut
sql SELECT ItemDateOut IS NOT NULL FROM ItemDeclaration_Details WHERE Model = 'CM-77' => 1
# The save leaves the focus on Save: Cancel is next. Property Return is the
# item after Item Out.
key Tab Return
window tarroMenu
key Tab Return
window frmPropertyReleaseIn
# Past Search to the bearers: the first one's release is listed; back past
# Search, Cancel and Save to the list, the returnable line ticked, and Save.
key Tab Down
key shift+Tab shift+Tab shift+Tab shift+Tab Home space
key Tab Return
window frmPropertyReleaseIn
sql SELECT PRReturnDate IS NOT NULL AND PRReturnTime IS NOT NULL FROM PropertyRelease_Details WHERE Model = 'TW-200' => 1
key Tab Return
window tarroMenu
EOF
}
