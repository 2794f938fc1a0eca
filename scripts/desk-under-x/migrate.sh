# The data migration program on a real display: started beside the desk,
# its button pressed from the keyboard, and closed by Escape, which is the
# only way out on a display without a window manager.

# Starts dalmoor in the program folder and waits until its window has the
# keyboard.
step_dalmoor_starts() {
  (cd "$folder" && exec ./dalmoor >"$folder/dalmoor.log" 2>&1) &
  dalmoor_pid=$!
  started+=("$dalmoor_pid")
  wait_for 100 focused_role_is frmMigrate || { fail "the Data Migration window does not have the keyboard"; return 1; }
  sleep 0.5
}

# dalmoor has ended by itself within five seconds.
step_dalmoor_ended() {
  local state
  for _ in $(seq 50); do
    state=$(ps -o stat= -p "$dalmoor_pid" 2>/dev/null) || return 0
    [[ $state == Z* ]] && return 0
    sleep 0.1
  done
  fail "dalmoor is still running"
  return 1
}

journey_dalmoor_escape() {
  cat <<'EOF2'
window tarroMenu
dalmoor_starts
key space
key Escape
dalmoor_ended
EOF2
}
