# Journeys of a guard's first day at the visitor desk: the accounts, the
# visitors in and out, and the records a check-in uses.

windows+=(TarroMenu FrmPassword)

# pick LIST N: a click on the drop-down list with nothing chosen, then a
# click on its Nth entry in the list that drops over it, an entry a line.
step_pick() {
  local list=${1% *} row=${1##* } at
  at=$(centre_of "$list") || { fail "no control $list on $current_role"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove --window "$current_window" $at click 1 2>/dev/null
  sleep 0.4
  set -- $at
  xdotool mousemove --window "$current_window" "$1" $(($2 + (row - 1) * 20)) click 1 2>/dev/null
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
click CmdUtilities
click CmdPassword
window FrmPassword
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
