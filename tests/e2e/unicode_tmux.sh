#!/bin/bash
# Unicode text on a real terminal: zebtermcheck draws lines of UTF-8 text
# (Czech, Polish, Nordic, Turkish, Vietnamese with combining marks and
# precomposed, Greek, Cyrillic, CJK, an emoji) into its cells, each from
# column 3 with a "|" at column 40, in a tmux pane of 80 x 25. The test reads
# the pane back (capture-pane -p): under a UTF-8 locale every line shows as
# written (the combining marks joined), and the "|" stays at column 40 after
# double-width characters, under TERM=xterm-256color and TERM=screen-256color;
# under LANG=C the letters are folded to ASCII, a double-width character is
# "?" and a blank, and the columns stay too.
#
# usage: unicode_tmux.sh PATH/TO/zebtermcheck
# Exit status 77 (skipped) when tmux is not installed.
set -u

BIN=${1:?usage: unicode_tmux.sh PATH/TO/zebtermcheck}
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
export LC_ALL=C.UTF-8

FAILURES=0
fail() {
  echo "FAIL [$CURRENT]: $*"
  FAILURES=$((FAILURES + 1))
}

# The lines drawn, and what each shows under a UTF-8 locale and under C.
LINES=(
  "Dvořák Čapek"
  "Stanisław Łódź"
  "Søren Ødegård Ålund"
  "Çiğdem Yılmaz İzmir"
  $'Nguye\xcc\x82\xcc\x83n Thi\xcc\xa3 Ngu\xcc\x83gi\xcc\x83'
  "Nguyễn Thị Ngũgĩ"
  "Καζαντζάκης"
  "Достоевский"
  "村上春樹"
  "📚 Books"
)
SHOWN=(
  "Dvořák Čapek"
  "Stanisław Łódź"
  "Søren Ødegård Ålund"
  "Çiğdem Yılmaz İzmir"
  "Nguyễn Thị Ngũgĩ"
  "Nguyễn Thị Ngũgĩ"
  "Καζαντζάκης"
  "Достоевский"
  "村上春樹"
  "📚 Books"
)
# Under C: only the lines whose folding is plain to say.
ASCII=(
  "Dvorak Capek"
  "Stanislaw Lodz"
  ""
  ""
  ""
  ""
  ""
  ""
  "? ? ? ?"
  "?  Books"
)
printf '%s\n' "${LINES[@]}" >"$WORK/text"

# Waits (up to 10 s) until the pane shows the text.
wait_for_pane() {
  local i
  for i in $(seq 1 100); do
    if T capture-pane -p -t check 2>/dev/null | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

stop_session() {
  local pid i
  pid=$(T display-message -p '#{pid}' 2>/dev/null)
  T kill-server >/dev/null 2>&1
  [ -n "$pid" ] || return 0
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
}

# The pane's row (from 1) from column 3 up to the "|" at column 40, as
# tmux shows it: a double-width character once, for two columns.
row_text() {
  T capture-pane -p -t check | sed -n "${1}p" | cut -c3- | sed 's/ *|.*$//'
}

# The column of the "|" on a row, counted in the terminal's columns.
bar_column() {
  local line
  line=$(T capture-pane -p -t check | sed -n "${1}p")
  line=${line%%|*}
  # The columns before it as the locale counts them (wcwidth, as tmux does).
  echo $(($(printf '%s' "$line" | wc -L) + 1))
}

run_case() {
  local term=$1 lang=$2 log="$WORK/log" i want row
  CURRENT="TERM=$term LANG=$lang"
  : >"$log"
  T -u -f /dev/null new-session -d -x 80 -y 25 -s check \
    "env TERM=$term LANG=$lang LC_ALL=$lang ZEB_TERMCHECK_TEXT='$WORK/text' '$BIN' '$log'; sleep 60"
  if ! wait_for_pane READY; then
    fail "the program did not start"
    stop_session
    return
  fi
  for i in "${!LINES[@]}"; do
    row=$((12 + i))
    if [ "$lang" = C ]; then
      want=${ASCII[$i]}
      if LC_ALL=C grep -q '[^ -~]' <<<"$(T capture-pane -p -t check | sed -n "${row}p")"; then
        fail "row $row holds more than ASCII"
      fi
    else
      want=${SHOWN[$i]}
    fi
    if [ -n "$want" ] && [ "$(row_text $row)" != "$want" ]; then
      fail "row $row shows '$(row_text $row)', not '$want'"
    fi
    [ "$(bar_column $row)" = 40 ] || fail "row $row: the | at column $(bar_column $row), not 40 ('$(T capture-pane -p -t check | sed -n "${row}p")')"
  done
  T send-keys -t check C-x
  stop_session
}

for term in xterm-256color screen-256color; do
  if ! infocmp "$term" >/dev/null 2>&1; then
    echo "SKIP [$term]: no terminfo entry"
    continue
  fi
  run_case "$term" C.UTF-8
done
run_case xterm-256color C

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES failure(s)"
  exit 1
fi
echo "all passed"
