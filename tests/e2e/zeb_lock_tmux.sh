#!/bin/bash
# Two real zeb programs on one catalog, each in its own tmux pane of
# 80 x 25: the second is told which process has the catalog and opens it
# read only; what it types and saves changes no byte of the catalog; once
# the first is killed (SIGKILL, no chance to let go) the catalog opens as
# usual.
#
# usage: zeb_lock_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_lock_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_lock_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

pane2() { T capture-pane -p -t zeb2 2>/dev/null; }
wait_for2() {  # wait_for2 TEXT: up to 10 s until the second pane shows it
  local i
  for i in $(seq 1 100); do
    pane2 | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
start_second() {
  rm -f "$WORK/ended2"
  T new-session -d -x 80 -y 25 -s zeb2 \
    "cd '$1' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color '$BIN'; echo ENDED > '$WORK/ended2'; sleep 60"
  wait_for2 "Z E B U L O N" || fail "no title screen in the second pane"
  T send-keys -t zeb2 Enter
}
end_second() {
  T send-keys -t zeb2 M-x
  wait_for2 "End the program" || fail "Alt+X did not open eXit in the second pane"
  T send-keys -t zeb2 Enter
  for i in $(seq 1 100); do [ -f "$WORK/ended2" ] && break; sleep 0.1; done
  [ -f "$WORK/ended2" ] || fail "the second program did not end"
  T kill-session -t zeb2
}
sums() { (cd "$home" && md5sum BOOKS.DAT BOOKS.SET BOOKS.MEM BOOKSX01.NDX BOOKSX02.NDX 2>/dev/null); }

home="$WORK/home"
books_home "$home"
start_books "$home"
# The first program: its pane's shell runs zeb as its child.
shell_pid=$(T list-panes -t zeb -F '#{pane_pid}')
first_pid=$(pgrep -P "$shell_pid" | head -n 1)
[ -n "$first_pid" ] || fail "no first program"
[ -f "$home/BOOKS.LCK" ] || fail "the first program holds no lock file"
before=$(sums)

start_second "$home"
wait_for2 "The catalog BOOKS is in use by" || fail "the second program was not told the catalog is in use"
pane2 | grep -qF "process $first_pid (zeb)." || fail "the holder was not named as process $first_pid (zeb)"
pane2 | grep -qF "R - Read only     C - Choose another catalog     E - End" || fail "no choices"
T send-keys -t zeb2 r
wait_for2 "TITLE" || fail "read only did not open the catalog"
# Typed and saved, deleted, a memo: nothing reaches the files.
T send-keys -t zeb2 F7
T send-keys -t zeb2 -l "Read Only Title"
T send-keys -t zeb2 F5 F1 F4 F5
sleep 0.5
end_second
[ "$(sums)" = "$before" ] || fail "the read-only program changed the catalog"

# The first program killed outright: the catalog is free.
kill -KILL "$first_pid"
for i in $(seq 1 100); do [ -f "$WORK/ended" ] && break; sleep 0.1; done
start_second "$home"
wait_for2 "TITLE" || fail "the catalog did not open after its holder was killed"
pane2 | grep -qF "is in use by" && fail "the killed program still held the catalog"
end_second
[ -f "$home/BOOKS.LCK" ] && fail "the lock file stayed after the last program ended"

finish zeb_lock_tmux
