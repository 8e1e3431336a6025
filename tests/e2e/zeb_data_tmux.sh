#!/bin/bash
# Where the real zeb finds its shipped help file, in a tmux pane of 80 x 25,
# always started from an empty directory without ZEB_DATA_DIR:
#   1. the program in its build tree: the source tree's data/;
#   2. the program installed by `cmake --install` into a prefix: the
#      prefix's share/zeb;
#   3. that installed program with no help file anywhere: the problem report
#      once, then the main screen with working menus, and the eXit menu ends it.
#
# usage: zeb_data_tmux.sh PATH/TO/zeb BUILD_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_data_tmux.sh PATH/TO/zeb BUILD_DIR}
BUILD=${2:?usage: zeb_data_tmux.sh PATH/TO/zeb BUILD_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

start() {  # start PROGRAM: in a new empty directory, the same pane each time
  rm -rf "$WORK/home" "$WORK/ended" "$WORK/stderr"
  mkdir -p "$WORK/home"
  local run="clear; cd '$WORK/home' && env -u ZEB_DATA_DIR TERM=xterm-256color LANG=C.UTF-8 '$1' 2>'$WORK/stderr'; echo ENDED > '$WORK/ended'; sleep 60"
  if T has-session -t zeb 2>/dev/null; then
    T respawn-pane -k -t zeb "$run"
  else
    T -f /dev/null new-session -d -x 80 -y 25 -s zeb "$run"
  fi
}
leave() {  # leave: the eXit menu's first item, then the program must end
  T send-keys -t zeb M-x
  wait_for "End the program" || fail "$1: Alt+X did not open eXit"
  T send-keys -t zeb Enter
  for i in $(seq 1 100); do [ -f "$WORK/ended" ] && break; sleep 0.1; done
  [ -f "$WORK/ended" ] || fail "$1: the program did not end"
}
main_screen() {  # main_screen WHAT: the title ends, the access prompt is answered
  wait_for "Z E B U L O N" || fail "$1: no title screen"
  T send-keys -t zeb Enter
  wait_for "*" || fail "$1: no access-code prompt"
  T send-keys -t zeb x y z
  wait_for "Make entries  Edit  Search  Utilities  Reports  eXit  Help" || fail "$1: no menu bar"
}

# 1. The build tree's program.
start "$BIN"
main_screen "built program"
leave "built program"

# 2. Installed into a prefix.
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || fail "cmake --install failed"
for f in bin/zeb bin/zebmanul share/zeb/QUILLSTN.HLP share/zeb/ZEB.DOC share/zeb/ORDER.FRM share/zeb/samples/BOOKS.DAT; do
  [ -e "$WORK/prefix/$f" ] || fail "not installed: $f"
done
start "$WORK/prefix/bin/zeb"
main_screen "installed program"
leave "installed program"

# 3. No help file anywhere.
rm -f "$WORK/prefix/share/zeb/QUILLSTN.HLP"
start "$WORK/prefix/bin/zeb"
wait_for "PROBLEM REPORT -" || fail "no problem report without a help file"
pane | grep -qF "Basic Error code: 53" || fail "not error 53 without a help file"
T send-keys -t zeb Enter
wait_for "*" || fail "no access-code prompt after the problem report"
T send-keys -t zeb x y z
wait_for "Make entries  Edit  Search  Utilities  Reports  eXit  Help" || fail "no menu bar without a help file"
pane | grep -qF "PROBLEM REPORT" && fail "the problem report came twice"
T send-keys -t zeb M-u
wait_for "Setup New Cat. Format" || fail "Alt+U did not open Utilities without a help file"
T send-keys -t zeb Escape
sleep 0.3
leave "without a help file"
[ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"

finish "zeb data lookup end to end"
