#!/bin/bash
# The terminal backend end to end: zebtermcheck in a tmux pane of 80 x 25,
# under several TERM values. Keys go in with tmux send-keys; the test reads
# back the key strings the program logged, the glyphs on the pane
# (capture-pane -p) and their colours (capture-pane -e), checks that the
# terminal is back in its normal mode after the program ends (normally and by
# SIGTERM), and that the program uses no CPU while it waits. Under LANG=C the
# frames come in the terminal's line-drawing set and no byte above ASCII is
# sent; under vt100 no padding is written raw and no mouse is asked for; a
# stop (Ctrl+Z, SIGTSTP) in an interactive shell gives the terminal back and
# fg brings back the whole screen, working.
#
# usage: termcheck_tmux.sh PATH/TO/zebtermcheck
# Exit status 77 (skipped) when tmux is not installed.
set -u

BIN=${1:?usage: termcheck_tmux.sh PATH/TO/zebtermcheck}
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
  echo "FAIL [$CURRENT]: $*"
  FAILURES=$((FAILURES + 1))
}

# Waits (up to 10 s) until the pane shows the text (which may run on over
# the end of a row).
wait_for_pane() {
  local text=$1 i
  for i in $(seq 1 100); do
    if T capture-pane -p -t check 2>/dev/null | tr -d '\n' | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits (up to 10 s) until the file has at least n lines.
wait_for_lines() {
  local file=$1 n=$2 i
  for i in $(seq 1 100); do
    if [ -f "$file" ] && [ "$(wc -l <"$file")" -ge "$n" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts zebtermcheck in a new pane under TERM=$1 with extra environment $2.
start_check() {
  local term=$1 extra=$2 log=$3
  : >"$log"
  rm -f "$log.stty" "$log.pid"
  T -u -f /dev/null new-session -d -x 80 -y 25 -s check \
    "env TERM=$term LANG=C.UTF-8 LC_ALL=C.UTF-8 $extra '$BIN' '$log'; stty -a >'$log.stty'; sleep 60"
  wait_for_pane READY
}

# Ends the pane's tmux server and waits until it is gone: a session started
# while the last one's server is still shutting down fails ("server exited
# unexpectedly").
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

# The terminal is back in cooked mode with echo once the program has ended.
check_restored() {
  local log=$1 i
  for i in $(seq 1 50); do
    [ -s "$log.stty" ] && break
    sleep 0.1
  done
  if [ ! -s "$log.stty" ]; then
    fail "the program did not end"
    return
  fi
  grep -qE '(^| )icanon( |$)' "$log.stty" || fail "terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$log.stty" || fail "terminal left without echo"
  grep -qE '(^| )icrnl( |$)' "$log.stty" || fail "terminal left without icrnl"
  # The program's screen is gone (the alternate screen was left).
  if T capture-pane -p -t check | grep -qF "ZEB terminal check"; then
    fail "the program's screen is still shown after it ended"
  fi
}

# Keys to send (tmux key names) and the key strings they must give.
KEYS=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10
  Up Down Left Right Home End PPage NPage IC DC
  C-Left C-Right C-End C-NPage C-Home C-PPage C-Up C-Down
  S-Up S-Left S-F1 C-F2 M-F3 F3
  M-u M-a M-z M-3 M-0 BTab Tab Enter BSpace C-a a Z 7)
WANT=(0\;59 0\;60 0\;61 0\;62 0\;63 0\;64 0\;65 0\;66 0\;67 0\;68
  0\;72 0\;80 0\;75 0\;77 0\;71 0\;79 0\;73 0\;81 0\;82 0\;83
  0\;115 0\;116 0\;117 0\;118 0\;119 0\;132 0\;141 0\;145
  0\;200 0\;203 0\;84 0\;95 0\;106 0\;61
  0\;22 0\;30 0\;44 0\;122 0\;129 0\;15 9 13 8 1 97 90 55)

check_keys() {
  local log=$1 i
  for k in "${KEYS[@]}"; do
    T send-keys -t check "$k"
    sleep 0.02
  done
  # Esc alone: nothing may follow within the parser's wait. Each of the
  # next keys goes in once the one before it is logged, so that a slow
  # machine cannot hand the program Esc and é in one read (Alt+é).
  local n=${#KEYS[@]}
  wait_for_lines "$log" "$n" || fail "only $(wc -l <"$log") of $n keys arrived before Esc"
  sleep 0.2
  T send-keys -t check Escape
  wait_for_lines "$log" $((n + 1)) || fail "Esc did not arrive on its own"
  T send-keys -t check "é"
  wait_for_lines "$log" $((n + 2)) || fail "é did not arrive"
  # A left click at column 10, row 5, dragged to column 12, row 6 (SGR reports).
  T send-keys -t check -H 1b 5b 3c 30 3b 31 30 3b 35 4d
  sleep 0.1
  T send-keys -t check -H 1b 5b 3c 33 32 3b 31 32 3b 36 4d
  sleep 0.1
  T send-keys -t check -H 1b 5b 3c 30 3b 31 32 3b 36 6d
  local want=("${WANT[@]}" 27 130 "press 72,32" "release 88,40")
  if ! wait_for_lines "$log" "${#want[@]}"; then
    fail "only $(wc -l <"$log") of ${#want[@]} keys arrived"
  fi
  mapfile -t got <"$log"
  local names=("${KEYS[@]}" Escape é click release)
  for i in "${!want[@]}"; do
    if [ "${got[$i]:-}" != "${want[$i]}" ]; then
      fail "key ${names[$i]:-?}: got '${got[$i]:-}', want '${want[$i]}'"
    fi
  done
  if [ "${#got[@]}" -gt "${#want[@]}" ]; then
    fail "extra input: ${got[*]:${#want[@]}}"
  fi
  # The status row shows the last keys decoded (drawn after they are logged).
  local shown=0
  for i in $(seq 1 50); do
    if T capture-pane -p -t check | sed -n 24p | grep -qF "0;106 0;61"; then shown=1; break; fi
    sleep 0.1
  done
  [ "$shown" = 1 ] || fail "status row does not show the keys"
}

check_glyphs() {
  local pane
  pane=$(T capture-pane -p -t check)
  local row3 row5 row6 row8
  row3=$(sed -n 3p <<<"$pane")
  row5=$(sed -n 5p <<<"$pane")
  row6=$(sed -n 6p <<<"$pane")
  row8=$(sed -n 8p <<<"$pane")
  [ "$row3" = "  ♦☼►◄↑↓" ] || fail "glyph row reads '$row3'"
  [ "$row5" = "  ╔════════╗" ] || fail "box top reads '$row5'"
  [ "$row6" = "  ║ BOX    ║" ] || fail "box side reads '$row6'"
  [ "$row8" = "  ╚════════╝" ] || fail "box bottom reads '$row8'"
}

# Colours as tmux reports them: $1 is the colour mode (16, 8 or mono).
check_colours() {
  local mode=$1 esc row1 row10
  esc=$(printf '\033')
  row1=$(T capture-pane -p -e -t check | sed -n 1p)
  row10=$(T capture-pane -p -e -t check | sed -n 10p)
  has() { # $1 row text, $2 SGR parameters, $3 text that follows
    grep -qF -- "${esc}[$2m$3" <<<"$1"
  }
  case $mode in
    16)
      # DOS 1F: bright white (97) on blue (44); 0C light red 91; 02 green 32;
      # 01 blue 34; 4F white on red; 30 black on cyan.
      has "$row1" "97m${esc}[44" " ZEB" || fail "title not bright white on blue: $(cat -v <<<"$row1")"
      has "$row10" "91" "LIGHTRED" || fail "light red wrong: $(cat -v <<<"$row10")"
      has "$row10" "32" "GREEN" || fail "green wrong: $(cat -v <<<"$row10")"
      has "$row10" "34" "BLUE" || fail "blue wrong: $(cat -v <<<"$row10")"
      has "$row10" "97m${esc}[41" "WHITEONRED" || fail "white on red wrong: $(cat -v <<<"$row10")"
      has "$row10" "30m${esc}[46" "BLACKONCYAN" || fail "black on cyan wrong: $(cat -v <<<"$row10")"
      ;;
    8)
      # Bright foregrounds are bold.
      grep -qE "${esc}\[1m.*${esc}\[31m(${esc}\[[0-9;]*m)*LIGHTRED" <<<"$row10" ||
        fail "light red not bold red: $(cat -v <<<"$row10")"
      grep -qF "${esc}[32mGREEN" <<<"$row10" || fail "green wrong: $(cat -v <<<"$row10")"
      grep -qE "${esc}\[37m${esc}\[44m( ZEB|.*ZEB)" <<<"$row1" || fail "title not white on blue: $(cat -v <<<"$row1")"
      ;;
    mono)
      # No colours at all; light grey backgrounds are reverse video.
      if grep -qE "${esc}\[(3[0-7]|9[0-7]|4[0-7])m" <<<"$row1$row10"; then
        fail "colours shown with NO_COLOR: $(cat -v <<<"$row10")"
      fi
      T capture-pane -p -e -t check | sed -n 25p | grep -qF "${esc}[7mREADY" || fail "READY not in reverse video"
      ;;
  esac
}

# Idle: under 0.1 s of CPU in 1.5 s of waiting (a busy loop would use all of it).
check_idle_cpu() {
  local log=$1 pid before after
  pid=$(cat "$log.pid" 2>/dev/null)
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 0
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 1.5
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  local hz
  hz=$(getconf CLK_TCK)
  if [ $(((after - before) * 10)) -ge "$hz" ]; then
    fail "the waiting program used $((after - before)) clock ticks of CPU"
  fi
}

RAN=0
for term in xterm-256color tmux-256color screen-256color linux; do
  CURRENT=$term
  if ! infocmp "$term" >/dev/null 2>&1; then
    echo "SKIP [$term]: no terminfo entry"
    continue
  fi
  RAN=$((RAN + 1))
  log="$WORK/$term.log"
  if ! start_check "$term" "" "$log"; then
    fail "the screen never showed READY: $(T capture-pane -p -t check 2>/dev/null | head -3)"
    stop_session
    continue
  fi
  check_glyphs
  if [ "$term" = linux ]; then check_colours 8; else check_colours 16; fi
  [ "$term" = xterm-256color ] && check_idle_cpu "$log"
  check_keys "$log"
  T send-keys -t check C-x
  check_restored "$log"
  stop_session
done

if infocmp xterm-256color >/dev/null 2>&1; then
  # Monochrome with NO_COLOR.
  CURRENT="xterm-256color NO_COLOR"
  log="$WORK/mono.log"
  if start_check xterm-256color "NO_COLOR=1" "$log"; then
    check_glyphs
    check_colours mono
    T send-keys -t check C-x
    check_restored "$log"
  else
    fail "the screen never showed READY"
  fi
  stop_session

  # SIGTERM puts the terminal back before the program ends.
  CURRENT="xterm-256color SIGTERM"
  log="$WORK/term.log"
  if start_check xterm-256color "" "$log"; then
    kill -TERM "$(cat "$log.pid")"
    check_restored "$log"
  else
    fail "the screen never showed READY"
  fi
  stop_session

  # A pane smaller than 80 x 25 shows why, and the screen once it is large
  # enough.
  CURRENT="xterm-256color small"
  log="$WORK/small.log"
  : >"$log"
  T -u -f /dev/null new-session -d -x 60 -y 20 -s check \
    "env TERM=xterm-256color LANG=C.UTF-8 '$BIN' '$log'; sleep 60"
  wait_for_pane "ZEB needs a terminal of at least 80 x 25; this one is 60 x 20." || fail "no message for a small terminal: $(T capture-pane -p -t check | head -2)"
  T resize-window -t check -x 80 -y 25 >/dev/null 2>&1
  wait_for_pane READY || fail "no redraw after the resize: $(T capture-pane -p -t check | head -2)"
  check_glyphs
  T send-keys -t check C-x
  stop_session
fi

# Starts zebtermcheck under TERM=$1 and the locale $2 with every byte it
# writes recorded in $3.bytes (the pane waits until the recording runs).
start_recorded() {
  local term=$1 locale=$2 log=$3
  : >"$log"
  : >"$log.bytes"
  rm -f "$log.pid" "$log.go"
  T -u -f /dev/null new-session -d -x 80 -y 25 -s check \
    "while [ ! -e '$log.go' ]; do sleep 0.05; done; env TERM=$term LANG=$locale LC_ALL=$locale '$BIN' '$log'; sleep 60"
  T pipe-pane -o -t check "cat >>'$log.bytes'"
  touch "$log.go"
  wait_for_pane READY
}

# The pane's row $1 with the cells of the line-drawing set (tmux shows them
# between SO and SI) as the characters they stand for.
drawn_row() {
  T capture-pane -p -e -t check | sed -n "$1p" | sed -e 's/\x1b\[[0-9;]*m//g' | awk '
    BEGIN { split("l ┌ k ┐ m └ j ┘ q ─ x │ t ├ u ┤ w ┬ v ┴ n ┼", m, " "); for (i = 1; i < 22; i += 2) acs[m[i]] = m[i + 1] }
    { out = ""; set = 0
      for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (c == "\016") { set = 1; continue }
        if (c == "\017") { set = 0; continue }
        out = out ((set && (c in acs)) ? acs[c] : c)
      }
      print out }'
}

for term in xterm-256color tmux-256color vt100; do
  infocmp "$term" >/dev/null 2>&1 || continue
  CURRENT="$term LANG=C"
  log="$WORK/$term-c.log"
  if start_recorded "$term" C "$log"; then
    row5=$(drawn_row 5)
    row6=$(drawn_row 6)
    [ "$row5" = "  ┌────────┐" ] || fail "box top in line drawing reads '$row5' ($(T capture-pane -p -e -t check | sed -n 5p | cat -v))"
    [ "$row6" = "  │ BOX    │" ] || fail "box side in line drawing reads '$row6'"
    if LC_ALL=C grep -q '[^[:print:][:cntrl:]]' "$log.bytes"; then
      fail "bytes above ASCII sent under LANG=C: $(LC_ALL=C grep -o '[^[:print:][:cntrl:]]' "$log.bytes" | head -3 | od -An -tx1 | head -1)"
    fi
    grep -qF '$<' "$log.bytes" && fail "padding written raw: $(grep -aoF '$<' "$log.bytes" | head -1)"
    T send-keys -t check a
    wait_for_lines "$log" 1 || fail "no key read"
    T send-keys -t check C-x
  else
    fail "the screen never showed READY: $(T capture-pane -p -t check 2>/dev/null | head -3)"
  fi
  stop_session
done

# vt100 in UTF-8: no padding written raw, no mouse asked for (a click is
# nothing), the frames in UTF-8.
if infocmp vt100 >/dev/null 2>&1; then
  CURRENT="vt100"
  log="$WORK/vt100.log"
  if start_recorded vt100 C.UTF-8 "$log"; then
    check_glyphs
    grep -qF '$<' "$log.bytes" && fail "padding written raw"
    grep -qF $'\e[?100' "$log.bytes" && fail "mouse reporting asked of a terminal without a mouse"
    T send-keys -t check -H 1b 5b 3c 30 3b 31 30 3b 35 4d
    T send-keys -t check -H 1b 5b 3c 30 3b 31 30 3b 35 6d
    T send-keys -t check a
    wait_for_lines "$log" 1 || fail "no key read"
    sleep 0.2
    [ "$(cat "$log")" = 97 ] || fail "want only the key a, got: $(tr '\n' ' ' <"$log")"
    T send-keys -t check C-x
  else
    fail "the screen never showed READY"
  fi
  stop_session
fi

# Stop and continue in an interactive shell with job control: Ctrl+Z and a
# SIGTSTP from elsewhere each give the shell its terminal back in line mode;
# fg brings back the whole screen, which takes keys and waits without CPU.
if infocmp xterm-256color >/dev/null 2>&1 && command -v bash >/dev/null; then
  CURRENT="xterm-256color stop"
  log="$WORK/stop.log"
  : >"$log"
  T -u -f /dev/null new-session -d -x 80 -y 25 -s check \
    "env -u HISTFILE PS1='job\$ ' TERM=xterm-256color LANG=C.UTF-8 bash --norc --noprofile -i"
  wait_for_pane 'job$' || fail "no shell prompt"
  T send-keys -t check "'$BIN' '$log'" Enter
  wait_for_pane READY || fail "the screen never showed READY"
  # shell_mode N WHAT: the shell has the terminal in line mode after stop N.
  shell_mode() {
    wait_for_pane "Stopped" || fail "$2 did not stop the program: $(T capture-pane -p -t check | tail -3)"
    if T capture-pane -p -t check | grep -qF "ZEB terminal check"; then fail "$2 left the program's screen shown"; fi
    T send-keys -t check "stty -a >'$log.stty$1'; clear" Enter
    local i
    for i in $(seq 1 50); do [ -s "$log.stty$1" ] && break; sleep 0.1; done
    grep -qE '(^| )icanon( |$)' "$log.stty$1" || fail "$2 left the terminal without icanon"
    grep -qE '(^| )echo( |$)' "$log.stty$1" || fail "$2 left the terminal without echo"
  }
  back_again() {
    T send-keys -t check "fg" Enter
    wait_for_pane READY || fail "fg after $1 did not bring the screen back: $(T capture-pane -p -t check | head -3)"
    check_glyphs
  }
  T send-keys -t check C-z
  shell_mode 1 "Ctrl+Z"
  back_again "Ctrl+Z"
  T send-keys -t check a
  wait_for_lines "$log" 1 || fail "no key read after Ctrl+Z and fg"
  kill -TSTP "$(cat "$log.pid")"
  shell_mode 2 "SIGTSTP"
  back_again "SIGTSTP"
  T send-keys -t check b
  wait_for_lines "$log" 2 || fail "no key read after SIGTSTP and fg"
  [ "$(tr '\n' ' ' <"$log")" = "97 98 " ] || fail "keys after the stops: $(tr '\n' ' ' <"$log")"
  check_idle_cpu "$log"
  T send-keys -t check C-x
  T send-keys -t check "stty -a >'$log.stty'" Enter
  for i in $(seq 1 50); do [ -s "$log.stty" ] && break; sleep 0.1; done
  grep -qE '(^| )icanon( |$)' "$log.stty" || fail "terminal left without icanon at the end"
  stop_session
fi

if [ "$RAN" -eq 0 ]; then
  echo "SKIP: no terminfo entry for any of the terminals"
  exit 77
fi
if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all terminal checks passed ($RAN terminal types)"
exit 0
