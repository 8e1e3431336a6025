#!/bin/bash
# The real zeb binary printing in a tmux pane of 80 x 25: Ctrl+P through a
# printer program that fails with a line on its standard error shows the
# problem report with that line, and nothing of the program's own output
# lands on the screen (the entry form's TITLE row stays as it was; after the
# report the line is gone); then Ctrl+P to a PDF gives a document with the
# entry in it.
#
# usage: zeb_print_tmux.sh PATH/TO/zeb DATA_DIR
# Exit status 77 (skipped) when tmux is not installed.
set -u
BIN=${1:?usage: zeb_print_tmux.sh PATH/TO/zeb DATA_DIR}
DATA=${2:?usage: zeb_print_tmux.sh PATH/TO/zeb DATA_DIR}
source "$(dirname "$0")/zeb_tmux_lib.sh"

home="$WORK/home"
books_home "$home"
line="lp: Error - No default destination."
printf '#!/bin/sh\ncat >/dev/null\necho "%s" >&2\necho "request id is none"\nexit 1\n' "$line" >"$WORK/lp"
chmod +x "$WORK/lp"

# start_printing SETTING: the program on the book catalog with ZEB_PRINTER.
start_printing() {
  rm -f "$WORK/ended"
  T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
    "cd '$home' && ZEB_PRINTER='$1' ZEB_DATA_DIR='$DATA' TERM=xterm-256color '$BIN'; echo ENDED > '$WORK/ended'; sleep 60"
  wait_for "Z E B U L O N" || fail "no title screen"
  T send-keys -t zeb Enter
  wait_for "TITLE" || fail "no entry form"
  T send-keys -t zeb F1  # the last entry of the catalog
  sleep 0.5
}

start_printing "|$WORK/lp -o raw"
title_row=$(pane | sed -n 3p)
T send-keys -t zeb C-p
wait_for "PROBLEM REPORT -" || fail "a failing printer program did not reach the problem report"
wait_for "Basic Error code: 25" || fail "not reported as a device fault"
[ "$(pane | grep -cF -- "$line")" = 1 ] || fail "the program's line is not shown once, in the report"
pane | grep -qF "request id" && fail "the program's output reached the screen"
[ "$(pane | sed -n 3p)" = "$title_row" ] || fail "the TITLE row was written over"
T send-keys -t zeb Enter
sleep 1
pane | grep -qF -- "$line" && fail "the program's line stayed on the screen after the report"
wait_for "TITLE" || fail "no entry form after the report"
end_program
T kill-server >/dev/null 2>&1

if command -v pdftotext >/dev/null 2>&1; then
  start_printing "$home/entry.pdf"
  shown=$(pane | sed -n 3p | sed -e 's/^TITLE *//' -e 's/☼//g; s/▒//g; s/►//g; s/ *$//')
  [ -n "$shown" ] || fail "no title on the entry form"
  T send-keys -t zeb C-p
  for i in $(seq 1 50); do [ -f "$home/entry.pdf" ] && break; sleep 0.1; done
  [ -f "$home/entry.pdf" ] || fail "Ctrl+P made no PDF"
  pdftotext "$home/entry.pdf" - 2>/dev/null | grep -qF -- "$shown" || fail "the PDF does not hold the entry's title ($shown)"
  end_program
fi

finish "zeb printing end to end"
