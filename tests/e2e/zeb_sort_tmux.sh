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

# The book catalog, current and without an access prompt.
home="$WORK/home"
books_home "$home"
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

start_books "$home"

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

end_program

finish "zeb sort end to end"
