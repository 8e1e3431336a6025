#!/bin/bash
# The real zeb binary end to end on a sample catalog in a tmux pane of
# 80 x 25: a new entry typed and saved with F5 lands in the entry file and
# the catalog's indexes, F1
# shows it again, Ctrl+P prints it through the catalog's report format, a
# global search finds it, and the program ends through the eXit menu.
#
# usage: zeb_entry_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_entry_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_entry_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

# The book catalog, current and without an access prompt.
home="$WORK/home"
books_home "$home"
count_before=$(( $(stat -c %s "$home/BOOKS.DAT") ))

start_books "$home"

# A new entry: the title, then Enter to the author line.
T send-keys -t zeb -l "Tmux Test Title"
T send-keys -t zeb Enter
T send-keys -t zeb -l "Tester, Tina"
T send-keys -t zeb F5
# The save is done once the author index has the key (on a loaded machine
# that takes more than a moment).
for i in $(seq 1 100); do grep -qF "Tester, Tina" "$home/BOOKSX02.NDX" 2>/dev/null && break; sleep 0.1; done
grep -qF "Tmux Test Title" "$home/BOOKS.DAT" || fail "the saved entry is not in BOOKS.DAT"
[ "$(stat -c %s "$home/BOOKS.DAT")" -gt "$count_before" ] || fail "BOOKS.DAT did not grow"
# The shipped indexes of TITLE and AUTHOR take the new entry's keys.
grep -qF "Tmux Test Title" "$home/BOOKSX01.NDX" || fail "the title index did not take the new entry"
grep -qF "Tester, Tina" "$home/BOOKSX02.NDX" || fail "the author index did not take the new entry"

# F1 goes back to the entry just saved; Ctrl+P prints it.
T send-keys -t zeb F1
wait_for "Tmux Test Title" || fail "F1 did not show the saved entry"
T send-keys -t zeb C-p
for i in $(seq 1 50); do grep -qF "Tmux Test Title" "$home/PRINTER.OUT" 2>/dev/null && break; sleep 0.1; done
grep -qF "Tester, Tina" "$home/PRINTER.OUT" 2>/dev/null || fail "Ctrl+P printed nothing"

# A global search for the new author finds the entry.
T send-keys -t zeb F7
sleep 0.5
T send-keys -t zeb M-s
wait_for "Global search" || fail "Alt+S did not open Search"
T send-keys -t zeb G Enter
wait_for "Enter search criteria:" || fail "no global search prompt"
T send-keys -t zeb -l "Tina"
T send-keys -t zeb Enter
wait_for "Tester, Tina" || fail "the global search did not find the entry"
T send-keys -t zeb F9
sleep 0.5

end_program

finish "zeb entry end to end"
