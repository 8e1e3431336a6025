# Shared steps of the tmux tests of the real zeb binary (sourced). Needs
# BIN and DATA set; exits 77 (skipped) when tmux is not installed.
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
# finish NAME: the verdict, with the pane shown when something failed.
finish() {
  if [ "$FAILURES" -gt 0 ]; then
    echo "$1: $FAILURES failure(s)"
    pane
    exit 1
  fi
  echo "$1: ok"
}
# books_home DIR: the sample book catalog in DIR as the current one
# (QUILSTON.SET record 2, marker 2) with an access code above 500 (record
# 3), so that no access prompt is shown.
books_home() {
  mkdir -p "$1"
  cp "$DATA"/samples/BOOKS* "$1"/
  {
    head -c 42 /dev/zero
    printf 'BOOKS%35s\002\000' ''
    printf '\347\003'
    head -c 40 /dev/zero
  } >"$1/QUILSTON.SET"
}
# start_books DIR: the program in a new pane on DIR's book catalog, up to
# its entry form.
start_books() {
  T -f /dev/null new-session -d -x 80 -y 25 -s zeb \
    "cd '$1' && ZEB_DATA_DIR='$DATA' TERM=xterm-256color LANG=C.UTF-8 '$BIN'; echo ENDED > '$WORK/ended'; sleep 60"
  wait_for "Z E B U L O N" || fail "no title screen"
  T send-keys -t zeb Enter
  wait_for "BOOKS" || fail "the book catalog did not open"
  wait_for "TITLE" || fail "no entry form"
}
# end_program: the eXit menu's first item, then the program must end.
end_program() {
  T send-keys -t zeb M-x
  wait_for "End the program" || fail "Alt+X did not open eXit"
  T send-keys -t zeb Enter
  for i in $(seq 1 100); do [ -f "$WORK/ended" ] && break; sleep 0.1; done
  [ -f "$WORK/ended" ] || fail "the program did not end"
}
