#!/usr/bin/env bash
# Drives the desk program on a real X server with real input, as its users
# do: journeys of clicks and keys sent through the X server (XTest, by
# xdotool) into a program staged in a folder of its own, with a fresh demo
# database, the simulated card reader and cameras. Every journey runs twice:
# under openbox, started here, and with no window manager at all (a kiosk
# display), the two side by side on displays of their own.
#
# Controls are found by name from their window's layout (calvane-layout,
# which makes each window off screen: the desk places every control in
# fixed twips) and windows by their X window role, which the forms layer
# sets to the window's name. A message box's text is read the way a user
# copies it: Ctrl+C on the box, then the clipboard.
#
# What the user typed is checked where it went: in the database (sqlite3,
# read-only) or in the box itself (a click, Ctrl+A, Ctrl+C); a caret that
# should not blink is looked for on the screen.
#
# BUILD_DIR (default build) is the build to use; its targets are built when
# missing. JOURNEYS and SETUPS (openbox, kiosk) pick some of them.
# Screenshots of a failing step are kept under $BUILD_DIR/desk-under-x/
# <set-up>/. Exits non-zero when a journey fails; the last line says
# "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$build/desk-under-x
windows=(TarroMenu FrmRegistration frmShowICPic frmItemDeclarationIn FrmVehicleReg frmVehicleType)

cmake --build "$build" -j"$(nproc)" --target calvane calvane-db Lectora KRD45 qrtapi Quendel calvane-layout >/dev/null
program=$build/program
rm -rf "$work"
mkdir -p "$work"
QT_QPA_PLATFORM=offscreen "$build/tools/xdrive/calvane-layout" "${windows[@]}" >"$work/layout.tsv" 2>/dev/null
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-10)

# ---- the driver -------------------------------------------------------------

# Each set-up runs in a subshell of its own; these are its state.
started=()
calvane_pid=
current_role=
current_window=
folder=
failure=

fail() {
  failure="$*"
  return 1
}

# Waits up to $1 tenths of a second for the command in the other arguments.
wait_for() {
  local tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

role_of() { xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/^WM_WINDOW_ROLE(STRING) = "\(.*\)"$/\1/p'; }

focused_window() { xdotool getwindowfocus 2>/dev/null; }

# The desk window with this role, mapped, when it has the X input focus.
focused_role_is() {
  local w
  w=$(focused_window) || return 1
  [ "$(role_of "$w")" = "$1" ] || return 1
  current_window=$w
}

# A message box (a window of the program with no role) has the focus.
box_has_focus() {
  local w
  w=$(focused_window) || return 1
  [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed 's/.* = //')" = "$calvane_pid" ] || return 1
  [ -z "$(role_of "$w")" ]
}

# A point of a control of the current window, from the layout: its centre,
# or as far across as the fraction given.
centre_of() {
  awk -F'\t' -v w="$current_role" -v c="$1" -v across="${2:-0.5}" \
    '$1 == w && $3 == c { printf "%d %d\n", $4 + $6 * across, $5 + $7 / 2; found = 1; exit } END { exit !found }' \
    "$work/layout.tsv"
}

# The steps of a journey, one a line: a verb and its arguments.
#   window ROLE        the window of that name shows and has the keyboard
#   click CONTROL [F]  a left click on the control of the current window, at
#                      its centre or F of its width across
#   type TEXT          types the text (@password@ is ADMIN's password)
#   key KEY...         presses keys (xdotool names: Tab, Return, alt+l, space)
#   box KEY TEXT       a message box holding TEXT shows; KEY answers it
#   holds CONTROL TEXT a click into the control, Ctrl+A, Ctrl+C: it holds TEXT
#   nocaret CONTROL    no caret blinks in the (empty) box: over a blink
#                      period its inside shows one colour on the screen
#   sql QUERY => ROW   the database answers the query with ROW (read-only)
step() {
  local verb=${1%% *} rest=
  [[ $1 == *" "* ]] && rest=${1#* }
  # Words for the verbs that take words; TEXT, QUERY and ROW are kept as typed.
  # shellcheck disable=SC2086
  set -- $rest
  case $verb in
    window)
      current_role=$1
      wait_for 100 focused_role_is "$1" || { fail "window $1 does not have the keyboard"; return; }
      # The X focus comes before Qt has shown the window's own.
      sleep 0.5
      ;;
    click)
      local at
      at=$(centre_of "$1" "${2:-}") || { fail "no control $1 on $current_role"; return; }
      # shellcheck disable=SC2086
      xdotool mousemove --window "$current_window" $at click 1 2>/dev/null
      ;;
    type) xdotool type --delay 25 -- "${rest//@password@/$password}" ;;
    key) xdotool key --delay 60 "$@" ;;
    box)
      local answer=$1 text=${rest#* } copied
      wait_for 100 box_has_focus || { fail "no message box \"$text\""; return; }
      xdotool key ctrl+c
      sleep 0.2
      copied=$(xclip -o -selection clipboard 2>/dev/null || true)
      [[ $copied == *"$text"* ]] || { fail "message box says \"$(echo "$copied" | tr '\n' ' ')\", not \"$text\""; return; }
      xdotool key "$answer"
      ;;
    holds)
      local control=$1 want=${rest#"$1"} at copied
      want=${want# }
      at=$(centre_of "$control") || { fail "no control $control on $current_role"; return; }
      # shellcheck disable=SC2086
      xdotool mousemove --window "$current_window" $at click 1 2>/dev/null
      sleep 0.3
      # An empty box copies nothing: the clipboard is emptied first, by an
      # owner that serves one read and goes when the program takes it over.
      xclip -selection clipboard -quiet -loops 1 </dev/null >/dev/null 2>&1 &
      local clip=$!
      sleep 0.2
      xdotool key ctrl+a ctrl+c
      sleep 0.2
      copied=$(xclip -o -selection clipboard 2>/dev/null || true)
      kill "$clip" 2>/dev/null || true
      wait "$clip" 2>/dev/null || true
      [ "$copied" = "$want" ] || { fail "$control holds \"$copied\", not \"$want\""; return; }
      ;;
    nocaret)
      local geometry colours
      geometry=$(awk -F'\t' -v w="$current_role" -v c="$1" \
        '$1 == w && $3 == c { printf "%dx%d+%d+%d\n", $6 - 5, $7 - 6, $4 + 2, $5 + 3; found = 1; exit } END { exit !found }' \
        "$work/layout.tsv") || { fail "no control $1 on $current_role"; return; }
      for _ in 1 2 3 4; do
        colours=$(import -window "$current_window" -crop "$geometry" +repage -format %k info: 2>/dev/null)
        [ "$colours" = 1 ] || { fail "a caret shows in $1 ($colours colours)"; return; }
        sleep 0.3
      done
      ;;
    sql)
      local query=${rest%% => *} want=${rest#* => } got
      got=$(sqlite3 -readonly "$folder/TarroDatabase.db" "$query")
      [ "$got" = "$want" ] || { fail "got \"$got\", want \"$want\""; return; }
      ;;
    *)
      fail "unknown step $verb"
      return
      ;;
  esac
  sleep 0.3
}

# Stages a program folder of its own: the built program and libraries, then
# the demo's database, settings, reader and cameras.
stage() {
  folder=$1
  mkdir -p "$folder"
  local f
  for f in "$program"/*; do
    case $(basename "$f") in
      zw.udl | TarroDatabase.db | calvane.ini | images | ADMIN-first-password.txt | *.ini | *.provisioning) ;;
      *) cp -a "$f" "$folder/" ;;
    esac
  done
  CALVANE_ADMIN_PASSWORD=$password bash "$root/scripts/stage-demo.sh" "$folder" "$folder/calvane-db" >/dev/null
}

stop_calvane() {
  if [ -n "$calvane_pid" ]; then
    kill "$calvane_pid" 2>/dev/null || true
    wait "$calvane_pid" 2>/dev/null || true
  fi
  calvane_pid=
}

# Runs one journey in a fresh folder; prints "PASS name" or "FAIL name: why".
run_journey() {
  local setup=$1 name=$2 n=0 line
  stage "$work/$setup/$name"
  (cd "$folder" && exec ./calvane >"$folder/calvane.log" 2>&1) &
  calvane_pid=$!
  failure=
  while IFS= read -r line; do
    [[ -z $line || $line == \#* ]] && continue
    n=$((n + 1))
    if ! step "$line"; then
      import -window root "$work/$setup/$name-step$n.png" 2>/dev/null || true
      failure="step $n ($line): $failure"
      break
    fi
  done < <(journey_"$name")
  stop_calvane
  if [ -n "$failure" ]; then
    echo "FAIL $setup $name: $failure"
  else
    echo "PASS $setup $name"
  fi
}

# ---- the journeys -----------------------------------------------------------

# Login by keyboard: ADMIN's name and password, Enter; the overstay report
# of the demo rows is closed with its accelerator.
login() {
  cat <<'EOF'
window tarroMenu
type ADMIN
key Tab
type @password@
key Return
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

# ---- the set-ups ------------------------------------------------------------

# JOURNEYS and SETUPS (lists, blank between) pick some of them.
read -r -a journeys <<<"${JOURNEYS:-checkin_mouse checkin_keys vehicle_type_new vehicle_box_then_type items_then_type on_site_refusal vehicle_lookup_then_type}"
read -r -a setups <<<"${SETUPS:-openbox kiosk}"

# Stops what a set-up started, by pid: the program, openbox, Xvfb.
stop_setup() {
  stop_calvane
  local p
  for p in "${started[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  started=()
}

# Runs every journey on a display of its own; in a subshell, whose exit (an
# interrupt included) stops what it started.
run_setup() {
  local setup=$1
  started=()
  trap stop_setup EXIT
  mkdir -p "$work/$setup"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/$setup/display" >"$work/$setup/xvfb.log" 2>&1 &
  started=("$!")
  wait_for 100 test -s "$work/$setup/display" || {
    echo "FAIL $setup: Xvfb did not start"
    return
  }
  DISPLAY=:$(cat "$work/$setup/display")
  export DISPLAY
  if [ "$setup" = openbox ]; then
    openbox --sm-disable >"$work/$setup/openbox.log" 2>&1 &
    started=("$!" "${started[@]}")
    wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || {
      echo "FAIL $setup: openbox did not start"
      return
    }
  fi
  local j
  for j in "${journeys[@]}"; do
    run_journey "$setup" "$j"
  done
}

pids=()
for s in "${setups[@]}"; do
  (run_setup "$s") >"$work/$s.results" 2>"$work/$s.log" &
  pids+=($!)
done
wait "${pids[@]}" || true
cat "$work"/*.results
passed=$(cat "$work"/*.results | grep -c '^PASS' || true)
failed=$(cat "$work"/*.results | grep -c '^FAIL' || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
