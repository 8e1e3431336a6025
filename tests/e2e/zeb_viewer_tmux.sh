#!/bin/bash
# The picture command end to end: in a tmux pane of 80 x 25 whose terminal
# has no graphics, Ctrl+PgDn on a sample book with a cover starts zebovl
# (found beside zeb, no ZEB_VIEWER), which shows the cover as character art
# and returns on a key to zeb's screen, drawn again; a cover that is not
# there is said so, and a key returns as well.
#
# usage: zeb_viewer_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_viewer_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_viewer_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"
[ -x "$(dirname "$BIN")/zebovl" ] || {
  echo "FAIL: no zebovl beside $BIN"
  exit 1
}

home="$WORK/home"
books_home "$home"
cp "$DATA"/samples/PRIDE.PCX "$home"/
# The second book's cover is left out, and the file of the first is found
# whatever the case of its name.
mv "$home/PRIDE.PCX" "$home/Pride.pcx"

# TERM=screen: a terminal without kitty graphics or sixels.
T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
  "cd '$home' && env -u ZEB_VIEWER -u KITTY_WINDOW_ID -u TERM_PROGRAM -u VTE_VERSION ZEB_DATA_DIR='$DATA' TERM=screen '$BIN'; echo ENDED > '$WORK/ended'; sleep 60"
wait_for "Z E B U L O N" || fail "no title screen"
T send-keys -t zeb Enter
wait_for "TITLE" || fail "no entry form"

# edit_entry N: Edit, Edit by number, N.
edit_entry() {
  T send-keys -t zeb M-e
  sleep 0.3
  T send-keys -t zeb Enter
  wait_for "ENTRY NUMBER TO EDIT" || fail "no entry number prompt"
  T send-keys -t zeb -l "$1"
  T send-keys -t zeb Enter
}

edit_entry 1
wait_for "Pride and Prejudice" || fail "entry 1 is not shown"
wait_for "PRIDE.PCX" || fail "entry 1 names no cover on line 21"
T send-keys -t zeb C-NPage
wait_for "Push any key" || fail "the viewer did not show the cover"
shown=$(pane)
echo "$shown" | grep -qF "Pride.pcx   Push any key..." || fail "the viewer's last row does not name the file"
# Character art: rows of block characters, and none of zeb's screen.
blocks=$(echo "$shown" | grep -c '[▀▄█▌▐▖▗▘▝▚▞▁▂▃▅▆▇]')
[ "$blocks" -ge 10 ] || fail "no character art ($blocks rows of blocks)"
echo "$shown" | grep -qF "Make entries" && fail "zeb's menu bar shows under the picture"
T send-keys -t zeb Space
wait_for "Make entries" || fail "the key did not return to zeb"
sleep 0.3
back=$(pane)
echo "$back" | grep -qF "Push any key" && fail "the viewer's text stays on zeb's screen"
echo "$back" | grep -qF "Pride and Prejudice" || fail "the entry is not drawn again"
echo "$back" | grep -q '[▀▄█]' && fail "the picture stays on zeb's screen"

# The second book's cover is not there.
edit_entry 2
wait_for "MOBYDICK.PNG" || fail "entry 2 names no cover"
T send-keys -t zeb C-NPage
wait_for "There is no picture MOBYDICK in this directory" || fail "no message for a missing picture"
wait_for "Push any key" || fail "no wait after the message"
T send-keys -t zeb Enter
wait_for "Make entries" || fail "the key did not return to zeb after the message"
sleep 0.3
pane | grep -qF "There is no picture" && fail "the message stays on zeb's screen"
pane | grep -qF "Moby-Dick" || fail "entry 2 is not drawn again"

end_program

# The output by terminal type, written to a file (the key is the end of
# standard input): kitty graphics, sixels, or character art and no
# graphics; ZEBOVL_FORMAT chooses over the terminal type.
VIEWER="$(dirname "$BIN")/zebovl"
for k in "xterm-kitty::kitty" "mlterm::sixels" "screen::symbols" "vt100::symbols" "screen:sixels:sixels" \
  "mlterm:symbols:symbols"; do
  term=${k%%:*}
  rest=${k#*:}
  format=${rest%%:*}
  want=${rest#*:}
  (cd "$home" && env -u KITTY_WINDOW_ID -u TERM_PROGRAM -u VTE_VERSION TERM="$term" ZEBOVL_FORMAT="$format" \
    "$VIEWER" pride </dev/null >"$WORK/out" 2>"$WORK/err")
  rc=$?
  [ "$rc" = 0 ] || fail "zebovl under $term ($format): exit $rc: $(cat "$WORK/err")"
  kitty=$(grep -ac $'\x1b_Ga=T\|\x1b_Gf=' "$WORK/out")
  sixels=$(grep -ac $'\x1bP[0-9;]*q' "$WORK/out")
  blocks=$(grep -ao '[▀▄█▌▐▖▗▘▝▚▞▁▂▃▅▆▇]' "$WORK/out" | wc -l)
  case $want in
    kitty) [ "$kitty" -gt 0 ] && [ "$sixels" = 0 ] || fail "$term ($format): no kitty graphics" ;;
    sixels) [ "$sixels" -gt 0 ] && [ "$kitty" = 0 ] || fail "$term ($format): no sixels" ;;
    symbols) [ "$kitty" = 0 ] && [ "$sixels" = 0 ] && [ "$blocks" -ge 200 ] || fail "$term ($format): no character art" ;;
  esac
done

finish "zeb picture viewer end to end"
