#!/bin/bash
# The real zebmanul binary in a tmux pane of 80 x 25: its last words stay on
# the terminal after it has given the terminal back, for a manual printed to
# the end (a short manual: its error screen, then any key) and for Esc at
# the introduction.
#
# usage: zebmanul_tmux.sh PATH/TO/zebmanul
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zebmanul_tmux.sh PATH/TO/zebmanul}
DATA=/nonexistent
source "$(dirname "$0")/zeb_tmux_lib.sh"

RUN="clear; cd '$WORK/home' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color LANG=C.UTF-8 '$BIN'; echo ENDED > '$WORK/ended'; sleep 60"
start() {  # start: zebmanul in $WORK/home, in a new pane or again in the same one
  rm -f "$WORK/ended"
  if T has-session -t zeb 2>/dev/null; then
    T respawn-pane -k -t zeb "$RUN"
  else
    T -f /dev/null new-session -d -x 80 -y 25 -s zeb "$RUN"
  fi
}
ended() {
  local i
  for i in $(seq 1 150); do [ -f "$WORK/ended" ] && return 0; sleep 0.1; done
  return 1
}

mkdir -p "$WORK/home"
printf 'ORDER FORM\r\n' >"$WORK/home/ORDER.FRM"
printf 'MANUAL LINE 1\r\nMANUAL LINE 2\r\n' >"$WORK/home/ZEB.DOC"

start
wait_for "Push any key to print manual, ESC to exit:" || fail "no introduction"
T send-keys -t zeb Enter
# The order form, the form-feed pause (about 10 seconds), then the short
# manual runs out inside the first stretch: the error screen.
for i in $(seq 1 20); do pane | grep -qF "Push any key to continue or ESC to exit..." && break; sleep 1; done
pane | grep -qF "Push any key to continue or ESC to exit..." || fail "no error screen for the short manual"
T send-keys -t zeb Enter
ended || fail "zebmanul did not end"
sleep 0.3
pane | grep -qF "Manual printing is complete." || fail "the last message is not on the terminal"
pane | grep -qF "The printer output went to $WORK/home/PRINTER.OUT." || fail "no word of where the output went"
grep -qF "MANUAL LINE 2" "$WORK/home/PRINTER.OUT" 2>/dev/null || fail "the manual was not printed"

start
wait_for "Push any key to print manual, ESC to exit:" || fail "no introduction the second time"
T send-keys -t zeb Escape
ended || fail "zebmanul did not end on Esc"
sleep 0.3
pane | grep -qF "The manual was not printed." || fail "no message after Esc at the introduction"

finish "zebmanul end to end"
