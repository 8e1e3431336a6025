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
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi
WORK=$(mktemp -d)
SOCK="$WORK/tmux.sock"
T() { tmux -S "$SOCK" "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
pane() { T capture-pane -p -t zeb 2>/dev/null; }
wait_for() {  # wait_for TEXT: up to 10 s until the pane shows it
  local i
  for i in $(seq 1 100); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

mkdir -p "$WORK/home"
T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
  "cd '$WORK/home' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color '$BIN'; stty -a > '$WORK/stty'; echo ENDED > '$WORK/ended'; sleep 60"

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

if [ "$FAILURES" -gt 0 ]; then
  echo "zeb end to end: $FAILURES failure(s)"
  pane
  exit 1
fi
echo "zeb end to end: ok"
