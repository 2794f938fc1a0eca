# The password limit on a real display: the staged database was made by
# calvane-db with a password of the longest length it takes, one character
# more is refused, and the longest one typed from the keyboard logs in.

windows+=(TarroMenu)

# The staged password has as many characters as calvane-db --help names,
# and calvane-db refuses one character more, naming the limit.
step_longest_password() {
  local limit
  limit=$("$folder/calvane-db" --help | tr '\n' ' ' | sed -n 's/.*A password has at most \([0-9]*\) characters.*/\1/p')
  [ -n "$limit" ] || { fail "calvane-db --help names no password limit"; return 1; }
  [ "${#password}" = "$limit" ] || { fail "the staged password has ${#password} characters, not the limit $limit"; return 1; }
  if CALVANE_ADMIN_PASSWORD="${password}x" "$folder/calvane-db" create --sqlite "$folder/over.db" 2>"$folder/over.err"; then
    fail "calvane-db took a password of $((limit + 1)) characters"
    return 1
  fi
  grep -q "A password has at most $limit characters." "$folder/over.err" ||
    { fail "calvane-db's refusal names no limit: $(cat "$folder/over.err")"; return 1; }
  [ ! -e "$folder/over.db" ] || { fail "calvane-db made a database for a refused password"; return 1; }
}

journey_longest_password() {
  echo "longest_password"
  # login (keys-and-focus.sh) types ADMIN and the password and closes the
  # overstay report that shows only once the login has been taken.
  login
}
