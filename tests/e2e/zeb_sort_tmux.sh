#!/bin/bash
# The sort menu of the real zeb binary on the sample book catalog in a tmux
# pane of 80 x 25, driven by the main key loop: Utilities, Sort opens it; a
# letter and a click on a line's row (an SGR mouse report) choose two
# levels; F6 and "y" sort, and the shell comes back with the sort on; the
# menu again shows the diagram of that sort, and a click on F8 clears it.
#
# usage: zeb_sort_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_sort_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_sort_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

# The book catalog as the current one (record 2, marker 2) and an access
# code above 500 (record 3), so that no access prompt is shown.
home="$WORK/home"
mkdir -p "$home"
cp "$DATA"/samples/BOOKS* "$home"/
{
  head -c 42 /dev/zero
  printf 'BOOKS%35s\002\000' ''
  printf '\347\003'
  head -c 40 /dev/zero
} >"$home/QUILSTON.SET"
# The sort flag: the first byte of record 26 of the format file, a Real4
# whose exponent byte (its fourth) is 0 for 0 and 129 for 1.
sort_flag() { od -A n -t u1 -j 403 -N 1 "$home/BOOKS.SET" | tr -d ' '; }
click() {  # click ROW COLUMN: a left press and release
  T send-keys -t zeb -l $'\e[<0;'"$2;$1M"
  T send-keys -t zeb -l $'\e[<0;'"$2;$1m"
}
open_sort() {
  T send-keys -t zeb M-u
  wait_for "Sort [" || fail "$1: Alt+U did not open Utilities"
  T send-keys -t zeb S
  sleep 0.3
  T send-keys -t zeb Enter
  wait_for "SORT MENU - FILENAME IN USE: BOOKS" || fail "$1: no sort menu"
}

T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
  "cd '$home' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color '$BIN'; echo ENDED > '$WORK/ended'; sleep 60"
wait_for "Z E B U L O N" || fail "no title screen"
T send-keys -t zeb Enter
wait_for "TITLE" || fail "no entry form"

open_sort "first"
T send-keys -t zeb b
wait_for "└─ AUTHOR" || fail "the letter B did not choose AUTHOR"
click 3 40
wait_for "   └─ TITLE" || fail "a click on row 3 did not choose TITLE"
T send-keys -t zeb F6
wait_for "in the indexes (Y/N)? Yes" || fail "F6 did not ask about blank lines"
T send-keys -t zeb y
wait_for "Make entries  Edit" || fail "the shell did not come back after the sort"
[ "$(sort_flag)" = 129 ] || fail "the sort is not on after sorting (flag byte $(sort_flag))"

open_sort "again"
wait_for "DIAGRAM OF EXISTING SORT." || fail "no diagram of the sort in effect"
pane | grep -qF "└─AUTHOR" || fail "the diagram does not show AUTHOR first"
click 25 40
wait_for "Make entries  Edit" || fail "the shell did not come back after a click on F8"
[ "$(sort_flag)" = 0 ] || fail "a click on F8 did not clear the sort (flag byte $(sort_flag))"

T send-keys -t zeb M-x
wait_for "End the program" || fail "Alt+X did not open eXit"
T send-keys -t zeb Enter
for i in $(seq 1 100); do [ -f "$WORK/ended" ] && break; sleep 0.1; done
[ -f "$WORK/ended" ] || fail "the program did not end"

finish "zeb sort end to end"
