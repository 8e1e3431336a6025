#!/bin/bash
# The real zeb binary in a tmux pane on the book catalog made a UTF-8
# catalog (record 39 of BOOKS.SET): letters CP437 lacks, typed on the entry
# form through the terminal, are saved as their UTF-8 bytes and shown again
# as typed; the same letters in the CP437 catalog are folded, as before.
#
# usage: zeb_utf8_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_utf8_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_utf8_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

home="$WORK/home"
books_home "$home"
# Record 39: "UTF-8", nine blanks, code 8.
printf 'UTF-8         \010\000' | dd of="$home/BOOKS.SET" bs=16 seek=38 conv=notrunc status=none

start_books "$home"
T send-keys -t zeb -l "Stanisław Łęcki"
T send-keys -t zeb Enter
T send-keys -t zeb -l "Çiğdem Yılmaz"
T send-keys -t zeb F5
for i in $(seq 1 100); do grep -qF "Yılmaz" "$home/BOOKS.DAT" 2>/dev/null && break; sleep 0.1; done
grep -qF "Stanisław Łęcki" "$home/BOOKS.DAT" || fail "the typed title is not in BOOKS.DAT as UTF-8"
grep -qF "Çiğdem Yılmaz" "$home/BOOKS.DAT" || fail "the typed author is not in BOOKS.DAT as UTF-8"
T send-keys -t zeb F1
wait_for "Stanisław Łęcki" || fail "F1 did not show the saved title as typed"
wait_for "Çiğdem Yılmaz" || fail "F1 did not show the saved author as typed"
end_program
finish "zeb UTF-8 catalog typed end to end"
