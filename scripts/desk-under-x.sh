#!/usr/bin/env bash
# Drives the desk program on a real X server with real input, as its users
# do: journeys of clicks and keys sent through the X server (XTest, by
# xdotool) into a program staged in a folder of its own, with a fresh demo
# database, the simulated card reader and cameras. Every journey runs twice:
# under openbox, started here, and with no window manager at all (a kiosk
# display), side by side on displays of their own (LANES of them a set-up,
# 2 by default, sharing its journeys out).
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
build=$(realpath -m "${BUILD_DIR:-$root/build}")
work=$build/desk-under-x
# The journeys, a file a family (their steps are listed at step() below).
windows=()
for f in "$root"/scripts/desk-under-x/*.sh; do
  # shellcheck disable=SC1090
  source "$f"
done

cmake --build "$build" -j"$(nproc)" --target stage_parts calvane-layout >/dev/null
program=$build/program
rm -rf "$work"
mkdir -p "$work"
mapfile -t windows < <(printf '%s\n' "${windows[@]}" | sort -u)
QT_QPA_PLATFORM=offscreen "$build/tools/xdrive/calvane-layout" "${windows[@]}" >"$work/layout.tsv" 2>/dev/null
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-10)

# ---- the driver -------------------------------------------------------------

# Each set-up runs in a subshell of its own; these are its state.
started=()
lane_dir=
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
#   pick LIST [N]      a click on the drop-down list, then on its Nth entry
#                      (1 by default) in the list that drops over it, its
#                      first entry where the box was, an entry a line
#   type TEXT          types the text (@password@ is ADMIN's password)
#   key KEY...         presses keys (xdotool names: Tab, Return, alt+l, space)
#   box KEY TEXT       a message box holding TEXT shows; KEY answers it
#   holds CONTROL TEXT a click into the control, Ctrl+A, Ctrl+C: it holds TEXT
#   nocaret CONTROL    no caret blinks in the (empty) box: over a blink
#                      period its inside shows one colour on the screen
#   filled CONTROL     the box shows some text, even locked: its inside is
#                      more than one colour on the screen
#   hidden CONTROL     the control does not show: its place on the screen
#                      (bar a rim a neighbour may overlap) is one colour,
#                      as a menu item the level hides
#   captions           no caption of the current window is cut on this
#                      display: each fits its control at the display's
#                      fonts (calvane-layout --captions, run on it)
#   sql QUERY => ROW   the database answers the query with ROW (read-only)
#   run COMMAND        the shell command succeeds in the program's folder
#                      (a PDF read with pdftotext, a file looked for...)
# A journey file may add a verb of its own: a function step_VERB, given the
# rest of the line, that calls fail and returns non-zero when it fails.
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
    pick)
      local at x y
      at=$(centre_of "$1") || { fail "no control $1 on $current_role"; return; }
      read -r x y <<<"$at"
      xdotool mousemove --window "$current_window" "$x" "$y" click 1 2>/dev/null
      # A click within a double-click's time of the opening is not taken.
      sleep 0.5
      xdotool mousemove --window "$current_window" "$x" $((y + 20 * (${2:-1} - 1))) click 1 2>/dev/null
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
    filled)
      local geometry colours
      geometry=$(awk -F'\t' -v w="$current_role" -v c="$1" \
        '$1 == w && $3 == c { printf "%dx%d+%d+%d\n", $6 - 5, $7 - 6, $4 + 2, $5 + 3; found = 1; exit } END { exit !found }' \
        "$work/layout.tsv") || { fail "no control $1 on $current_role"; return; }
      colours=$(import -window "$current_window" -crop "$geometry" +repage -format %k info: 2>/dev/null)
      [ "$colours" -gt 1 ] || { fail "$1 shows no text"; return; }
      ;;
    hidden)
      local geometry colours
      geometry=$(awk -F'\t' -v w="$current_role" -v c="$1" \
        '$1 == w && $3 == c { printf "%dx%d+%d+%d\n", $6 - 4, $7 - 4, $4 + 2, $5 + 2; found = 1; exit } END { exit !found }' \
        "$work/layout.tsv") || { fail "no control $1 on $current_role"; return; }
      colours=$(import -window "$current_window" -crop "$geometry" +repage -format %k info: 2>/dev/null)
      [ "$colours" = 1 ] || { fail "$1 shows ($colours colours where it stands)"; return; }
      ;;
    captions)
      local cut
      cut=$(awk -F'\t' -v w="$current_role" '$1 == w { print $3 }' "$lane_dir/captions.tsv" | paste -sd ';')
      [ -z "$cut" ] || { fail "captions cut: $cut"; return; }
      ;;
    run)
      # A check by an outside reader, in the program's folder.
      (cd "$folder" && bash -c "$rest") >"$folder/run.out" 2>&1 || { fail "\"$rest\": $(tr '\n' ' ' <"$folder/run.out")"; return; }
      ;;
    sql)
      # The save the step before started may still be on its way to the
      # file on a loaded machine: the answer is awaited, not read once.
      local query=${rest%% => *} want=${rest#* => } got
      sql_answers() {
        got=$(sqlite3 -readonly "$folder/TarroDatabase.db" "$query" 2>/dev/null)
        [ "$got" = "$want" ]
      }
      wait_for 50 sql_answers || { fail "got \"$got\", want \"$want\""; return; }
      ;;
    *)
      # A journey file's own verb: a function step_<verb> taking the rest.
      if declare -F "step_$verb" >/dev/null; then
        "step_$verb" "$rest" || return
      else
        fail "unknown step $verb"
        return
      fi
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

# The program has exited (it is gone, or a zombie not yet waited for).
program_ended() {
  local state
  state=$(ps -o stat= -p "$calvane_pid" 2>/dev/null) || return 0
  [[ $state == Z* ]]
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
  if ! stage "$work/$setup/$name"; then
    echo "FAIL $setup $name: the program folder could not be staged"
    return
  fi
  (cd "$folder" && exec ./calvane >"$folder/calvane.log" 2>&1) &
  calvane_pid=$!
  failure=
  while IFS= read -r line; do
    [[ -z $line || $line == \#* ]] && continue
    n=$((n + 1))
    if ! step "$line"; then
      import -window root "$work/$setup/$name-step$n.png" 2>/dev/null || true
      program_ended && failure+=" (the program has ended: $(tr "\n" " " <"$folder/calvane.log" | cut -c1-300))"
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

# ---- the set-ups ------------------------------------------------------------

# JOURNEYS and SETUPS (lists, blank between) pick some of them; every
# journey_ function of the journey files by default.
read -r -a journeys <<<"${JOURNEYS:-$(declare -F | sed -n 's/^declare -f journey_//p' | tr '\n' ' ')}"
read -r -a setups <<<"${SETUPS:-openbox kiosk}"
# Each set-up's journeys are shared out over this many displays of its own.
lanes=${LANES:-2}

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

# Runs a lane's share of the journeys (every lanes-th, from the lane's
# number) on a display of its own; in a subshell, whose exit (an interrupt
# included) stops what it started.
run_setup() {
  local setup=$1 lane=$2
  lane_dir=$work/$setup/lane$lane
  started=()
  trap stop_setup EXIT
  mkdir -p "$lane_dir"
  # No reset when the last client goes: on a display without a window
  # manager that is each poll between two program starts, and a program
  # whose connection the reset catches half made cannot start.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$lane_dir/display" >"$lane_dir/xvfb.log" 2>&1 &
  started=("$!")
  wait_for 100 test -s "$lane_dir/display" || {
    echo "FAIL $setup: Xvfb did not start"
    return
  }
  DISPLAY=:$(cat "$lane_dir/display")
  export DISPLAY
  if [ "$setup" = openbox ]; then
    openbox --sm-disable >"$lane_dir/openbox.log" 2>&1 &
    started=("$!" "${started[@]}")
    wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || {
      echo "FAIL $setup: openbox did not start"
      return
    }
  fi
  # The captions measured with this display's fonts, for the captions step.
  "$build/tools/xdrive/calvane-layout" --captions "${windows[@]}" >"$lane_dir/captions.tsv" 2>"$lane_dir/captions.log" || {
    echo "FAIL $setup: captions not measured: $(tr '\n' ' ' <"$lane_dir/captions.log")"
    return
  }
  local i
  for ((i = lane; i < ${#journeys[@]}; i += lanes)); do
    run_journey "$setup" "${journeys[i]}"
  done
}

pids=()
for s in "${setups[@]}"; do
  for ((l = 0; l < lanes; l++)); do
    (run_setup "$s" "$l") >"$work/$s-$l.results" 2>"$work/$s-$l.log" &
    pids+=($!)
  done
done
wait "${pids[@]}" || true
cat "$work"/*.results
passed=$(cat "$work"/*.results | grep -c '^PASS' || true)
failed=$(cat "$work"/*.results | grep -c '^FAIL' || true)
# A lane that stopped early (its log says why) leaves journeys unreported.
missing=$((${#journeys[@]} * ${#setups[@]} - passed - failed))
if [ "$missing" -gt 0 ]; then
  echo "$missing journeys did not run: see $work/*.log" >&2
  failed=$((failed + missing))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
