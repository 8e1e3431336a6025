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
