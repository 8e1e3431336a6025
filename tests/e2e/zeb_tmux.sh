#!/bin/bash
# The real zeb binary end to end in a tmux pane of 80 x 25: the title screen,
# the access-code prompt of a first start, the main screen of a catalog
# without a format, the Utilities menu opened with Alt+U, and the end of the
# program through the eXit menu, after which the terminal is back to normal.
#
# usage: zeb_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

mkdir -p "$WORK/home"
T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
  "cd '$WORK/home' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color LANG=C.UTF-8 '$BIN'; stty -a > '$WORK/stty'; echo ENDED > '$WORK/ended'; sleep 60"

wait_for "Z E B U L O N" || fail "no title screen"
wait_for "Version  5.34" || fail "no version on the title screen"
T send-keys -t zeb Enter         # ends the title wait
wait_for "*" || fail "no access-code prompt"
T send-keys -t zeb x y z          # three keys that read as 0: full access
wait_for "Make entries  Edit  Search  Utilities  Reports  eXit  Help" || fail "no menu bar"
wait_for "No format set up for this catalog name." || fail "no format note"
pane | grep -qF "CATALOG" || fail "no catalog label"

T send-keys -t zeb M-u
wait_for "Setup New Cat. Format" || fail "Alt+U did not open Utilities"
T send-keys -t zeb Escape
sleep 0.3
T send-keys -t zeb M-x
wait_for "End the program" || fail "Alt+X did not open eXit"
T send-keys -t zeb Enter
for i in $(seq 1 100); do [ -f "$WORK/ended" ] && break; sleep 0.1; done
[ -f "$WORK/ended" ] || fail "the program did not end"
grep -qE -- "(^| )icanon( |$)" "$WORK/stty" 2>/dev/null || fail "terminal left without icanon"
grep -qE -- "(^| )echo( |$)" "$WORK/stty" 2>/dev/null || fail "terminal left without echo"
[ -f "$WORK/home/QUILSTON.SET" ] || fail "no settings file written"
[ -f "$WORK/home/CATALOG.DAT" ] || fail "no catalog file created"

finish "zeb end to end"
