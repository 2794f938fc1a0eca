# Journeys of the employees: one added in Setup > Employee Profile, the
# employees exported to the spreadsheet and read back, one more imported
# from it; a lunch break and an exit permit at the desk.

windows+=(TarroMenu FrmEmployeeProfile FrmBreakTimeRegistration)

# The tab step (a tab of a tab strip clicked) is the gate journeys'.

# LibreOffice, headless, with a profile of the program folder's own, so
# that the set-ups side by side do not share one.
office() {
  soffice -env:UserInstallation="file://$folder/office-profile" --headless "$@" >>"$folder/office.log" 2>&1
}

# A spreadsheet of the program folder as LibreOffice reads it, in CSV.
sheet_rows() {
  rm -rf "$folder/sheet" && office --convert-to csv --outdir "$folder/sheet" "$folder/$1" && cat "$folder/sheet/${1%.*}.csv"
}

#   sheet FILE ROW     LibreOffice reads the spreadsheet FILE and finds the
#                      row ROW (its cells as CSV)
step_sheet() {
  local file=${1%% *} row=${1#* } rows
  rows=$(sheet_rows "$file") || { fail "LibreOffice cannot read $file"; return; }
  grep -qxF -- "$row" <<<"$rows" || { fail "$file has no row \"$row\": $(tr '\n' ' ' <<<"$rows")"; return; }
}

#   sheetplus FROM TO ROW  the spreadsheet TO, made by LibreOffice from the
#                      rows of FROM and one more, ROW (every cell text)
step_sheetplus() {
  local from to row
  read -r from to row <<<"$1"
  sheet_rows "$from" >"$folder/sheet.csv" || { fail "LibreOffice cannot read $from"; return; }
  echo "$row" >>"$folder/sheet.csv"
  mv "$folder/sheet.csv" "$folder/${to%.*}.csv"
  # Eight columns of text, so that 00104 stays 00104.
  office --infilter="CSV:44,34,76,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2" --convert-to 'xls:MS Excel 97' --outdir "$folder" \
    "$folder/${to%.*}.csv" || { fail "LibreOffice cannot write $to"; return; }
}

# Today's lunch break of the employee added, out and back in, and an exit
# permit, out and back in (tracking codes 1 and 2).
lunch_break() {
  cat <<'EOF'
sql SELECT count(*) FROM EmpRegistration WHERE empNo = '00103' AND Date = date('now', 'localtime') AND trackingCode = '1' AND timeOUT IS NOT NULL AND timein IS NOT NULL AND KeyedBy = 'ADMIN' => 1
EOF
}
exit_permit() {
  cat <<'EOF'
sql SELECT count(*) || '|' || Purpose || '|' || approveBy FROM EmpRegistration WHERE empNo = '00103' AND Date = date('now', 'localtime') AND trackingCode = '2' AND timeOUT IS NOT NULL AND timein IS NOT NULL => 1|Bank|Chandra Sample
EOF
}

# The employee added in Employee Profile.
employee_added() {
  cat <<'EOF'
sql SELECT empNo || '|' || empName || '|' || empBadge || '|' || empDept || '|' || empEmail || '|' || empHP FROM Employee WHERE empNo = '00103' => 00103|Eka Contoh|E103|ADM|eka@example.test|0125550103
EOF
}

# The export read back by LibreOffice, and the spreadsheet to import made
# from it with one employee more.
exported() {
  cat <<'EOF'
sheet employeeExport.xls E103,Eka Contoh,00103,ADM,eka@example.test,0125550103,,
sheetplus employeeExport.xls employee.xls E104,Fajar Demo,00104,STO,fajar@example.test,0125550104,,
EOF
}

# The employees after the import: the one more is in.
imported() {
  cat <<'EOF'
sql SELECT group_concat(empNo || ':' || empName || ':' || empBadge || ':' || empDept, ',') FROM (SELECT * FROM Employee ORDER BY empNo) => 00101:Chandra Sample:E101:ENG,00102:Dana Example:E102:STO,00103:Eka Contoh:E103:ADM,00104:Fajar Demo:E104:STO
EOF
}

journey_employees_mouse() {
  login
  cat <<'EOF'
click CmdSetup
click CmdProfile
window FrmEmployeeProfile
click cmdNew
click cboEmpNo
type 00103
click cboEmpName
type Eka Contoh
click txtBadgeNo
type E103
click cboDepartment
type ADM
click txtEmail
type eka@example.test
click txtHP
type 0125550103
click cmdSave
box alt+y Confirm To Save?
window FrmEmployeeProfile
EOF
  employee_added
  cat <<'EOF'
click cmdExport
box alt+y Are you sure you want export employee data to excel file?
box Return Exporting Process Completed!
window FrmEmployeeProfile
EOF
  exported
  cat <<'EOF'
click cmdImport
box alt+y Are you sure you want import employee data from excel file?
box Return Loading Process Completed!
window FrmEmployeeProfile
EOF
  imported
  cat <<'EOF'
click cmdExit
window tarroMenu
click CmdRegistration
click CmdEmployee
window FrmBreakTimeRegistration
click cboEmpID
type 00103
click cmdOK
box alt+y Save Time Out?
window FrmBreakTimeRegistration
click cmdOK
box alt+y Save Time In?
window FrmBreakTimeRegistration
EOF
  lunch_break
  cat <<'EOF'
tab SSTab1 2
click cboEmpID_Exit
type 00103
click txtPurpose_Exit
type Bank
click txtApprove_Exit
type Chandra Sample
click cmdOK_Exit
window FrmBreakTimeRegistration
click cmdOK_Exit
box alt+y Save Time In?
box Return Record is saving successfully.
window FrmBreakTimeRegistration
EOF
  exit_permit
}

# The same with the keyboard alone.
journey_employees_keys() {
  login
  cat <<'EOF'
# Past Item/Property Tracking to Setup, whose first item takes the focus;
# Employee Profile is its third.
key Tab Tab space
key Tab Tab Return
window FrmEmployeeProfile
key Return
caret cboEmpNo
type 00103
key Tab
type Eka Contoh
key Tab
type E103
key Tab
type ADM
key Tab
type eka@example.test
key Tab
caret txtHP
type 0125550103
# Back past the boxes and Cancel to Save, which come before them.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
box alt+y Confirm To Save?
window FrmEmployeeProfile
EOF
  employee_added
  cat <<'EOF'
# The save leaves the focus on Load; Export is next.
key Tab Return
box alt+y Are you sure you want export employee data to excel file?
box Return Exporting Process Completed!
window FrmEmployeeProfile
EOF
  exported
  cat <<'EOF'
# Back from Export to Load.
key shift+Tab Return
box alt+y Are you sure you want import employee data from excel file?
box Return Loading Process Completed!
window FrmEmployeeProfile
EOF
  imported
  cat <<'EOF'
# Past Export and the two sides of the navigation switch to Exit.
key Tab Tab Tab Tab Return
window tarroMenu
# Employee Profile has the focus again: back past Visitor Category, Visitor
# Profile and the six groups from Help to Registration, whose first item
# takes the focus; Employee is its second.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
key Tab Return
window FrmBreakTimeRegistration
# The window opens on its tabs; the Lunch tab's number is next, and Enter
# looks it up.
key Tab
type 00103
key Return
# Past the four boxes that show the break to Save; then Save again.
key Tab Tab Tab Tab Tab Return
box alt+y Save Time Out?
window FrmBreakTimeRegistration
key Return
box alt+y Save Time In?
window FrmBreakTimeRegistration
EOF
  lunch_break
  cat <<'EOF'
# Back past the boxes and the number to the tabs, and the Exit Permit tab.
key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Right
key Tab
type 00103
key Return
# Past the name and the times to Purpose and Approved By.
key Tab Tab Tab Tab
type Bank
key Tab
type Chandra Sample
# Past Keyed By to Save.
key Tab Tab Return
window FrmBreakTimeRegistration
# The save puts the focus in the number again: past the six boxes and
# Property Release, which the open permit enables, to Save.
key Tab Tab Tab Tab Tab Tab Tab Tab Return
box alt+y Save Time In?
box Return Record is saving successfully.
window FrmBreakTimeRegistration
EOF
  exit_permit
}
