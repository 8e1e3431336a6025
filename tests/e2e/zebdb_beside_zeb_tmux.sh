#!/bin/bash
# zebdb beside a real zeb program in a tmux pane of 80 x 25: while zeb has
# the book catalog open and idle, zebdb export and check read it whole; an
# export started as zeb sorts it waits for the sort and reads the whole
# catalog, never part of the sort's work; once zeb has ended, both read the
# whole catalog, sorted.
#
# usage: zebdb_beside_zeb_tmux.sh PATH/TO/zeb PATH/TO/zebdb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zebdb_beside_zeb_tmux.sh PATH/TO/zeb PATH/TO/zebdb DATA_DIR}
ZEBDB=${2:?usage: zebdb_beside_zeb_tmux.sh PATH/TO/zeb PATH/TO/zebdb DATA_DIR}
DATA=${3:?usage: zebdb_beside_zeb_tmux.sh PATH/TO/zeb PATH/TO/zebdb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

home="$WORK/home"
books_home "$home"
entries=$(cd "$home" && "$ZEBDB" export BOOKS | wc -l)
[ "$entries" -gt 100 ] || fail "the sample catalog exports $entries lines"

# beside COMMAND...: exit 0 with every line of the catalog, or (a change
# that outlasts the wait) exit 1 naming zeb and printing nothing.
beside() {
  local status
  (cd "$home" && "$ZEBDB" "$@" > "$WORK/out" 2> "$WORK/err")
  status=$?
  if [ "$status" = 0 ]; then
    if [ "$1" = export ]; then
      [ "$(wc -l < "$WORK/out")" = "$entries" ] ||
        fail "zebdb $* beside zeb printed $(wc -l < "$WORK/out") lines, not $entries"
    else
      grep -qx "BOOKS: sound" "$WORK/out" || fail "zebdb $* beside zeb: $(cat "$WORK/out")"
    fi
  elif [ "$status" = 1 ]; then
    grep -qF "BOOKS: being changed by process $first_pid (zeb)" "$WORK/err" ||
      fail "zebdb $* beside zeb did not name process $first_pid (zeb): $(cat "$WORK/err")"
    [ -s "$WORK/out" ] && fail "zebdb $* beside zeb printed $(wc -l < "$WORK/out") lines"
  else
    fail "zebdb $* beside zeb: status $status ($(head -2 "$WORK/err"))"
  fi
}

start_books "$home"
shell_pid=$(T list-panes -t zeb -F '#{pane_pid}')
first_pid=$(pgrep -P "$shell_pid" | head -n 1)
[ -n "$first_pid" ] || fail "no zeb program"

# Idle, zeb changes nothing: both read the catalog at once.
(cd "$home" && "$ZEBDB" export BOOKS > "$WORK/out" 2> "$WORK/err") || fail "export beside an idle zeb: $(cat "$WORK/err")"
[ "$(wc -l < "$WORK/out")" = "$entries" ] || fail "export beside an idle zeb printed $(wc -l < "$WORK/out") lines"
(cd "$home" && "$ZEBDB" check BOOKS > "$WORK/out" 2>&1) || fail "check beside an idle zeb: $(cat "$WORK/out")"
grep -qx "BOOKS: sound" "$WORK/out" || fail "check beside an idle zeb: $(cat "$WORK/out")"

# The sort, with an export started as it begins: it waits for the sort's
# change to end and reads the whole catalog; it never prints the catalog as
# the sort leaves it part-way (the header alone).
T send-keys -t zeb M-u
wait_for "Sort [" || fail "Alt+U did not open Utilities"
T send-keys -t zeb S
sleep 0.3
T send-keys -t zeb Enter
wait_for "SORT MENU - FILENAME IN USE: BOOKS" || fail "no sort menu"
T send-keys -t zeb b
wait_for "└─ AUTHOR" || fail "the letter B did not choose AUTHOR"
T send-keys -t zeb F6
wait_for "in the indexes (Y/N)? Yes" || fail "F6 did not ask about blank lines"
T send-keys -t zeb y
beside export BOOKS --sorted
wait_for "Make entries  Edit" || fail "the shell did not come back after the sort"

end_program
(cd "$home" && "$ZEBDB" export BOOKS --sorted > "$WORK/out" 2> "$WORK/err") ||
  fail "export after zeb ended: $(cat "$WORK/err")"
[ "$(wc -l < "$WORK/out")" = "$entries" ] || fail "the sorted export has $(wc -l < "$WORK/out") lines, not $entries"
(cd "$home" && "$ZEBDB" check BOOKS > "$WORK/out" 2>&1) || fail "check after the sort: $(cat "$WORK/out")"
grep -qx "BOOKS: sound" "$WORK/out" || fail "check after the sort: $(cat "$WORK/out")"

finish zebdb_beside_zeb_tmux
