#!/usr/bin/env bash
# zeb's command line: unknown options are refused (usage on stderr, exit 2)
# before anything is created; --help names every setting of the README's
# settings table; --version says what each of its numbers is.
# Usage: zeb_cli.sh ZEB README.md
set -u
BIN=$(realpath "$1")
README=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

for args in "--bogus" "-x" "-" "--help=all" "--versions" "BOOKS --bogus" "-h2"; do
  dir="$WORK/run"
  rm -rf "$dir" && mkdir -p "$dir"
  # shellcheck disable=SC2086 # the words of $args are the arguments
  (cd "$dir" && "$BIN" $args </dev/null >"$WORK/out" 2>"$WORK/err")
  rc=$?
  [ "$rc" = 2 ] || fail "zeb $args: exit $rc, not 2"
  [ -s "$WORK/out" ] && fail "zeb $args: wrote to stdout: $(head -c 200 "$WORK/out")"
  grep -q "^Usage: zeb \[CATALOG\]" "$WORK/err" || fail "zeb $args: no usage on stderr"
  first=${args%% *}
  [ "$first" = BOOKS ] && first=--bogus
  grep -qF -- "unknown option $first" "$WORK/err" || fail "zeb $args: the option is not named"
  left=$(ls -A "$dir")
  [ -z "$left" ] || fail "zeb $args: created $left"
done

# "--" ends the options: what follows is a catalog name even with a "-"
# (here the program cannot start without a terminal, so it only must not
# refuse the name as an option).
(cd "$WORK" && "$BIN" -- -NAME </dev/null >"$WORK/out" 2>"$WORK/err")
grep -q "unknown option" "$WORK/err" && fail "zeb -- -NAME: refused as an option"

"$BIN" --help >"$WORK/help" 2>"$WORK/err"
rc=$?
[ "$rc" = 0 ] || fail "--help: exit $rc"
[ -s "$WORK/err" ] && fail "--help: wrote to stderr"
settings=$(grep -o '^| `[A-Z_]*`' "$README" | tr -d '|` ')
[ -n "$settings" ] || fail "no settings found in the README's table"
for name in $settings; do
  grep -qF -- "$name" "$WORK/help" || fail "--help does not name $name"
done

"$BIN" --version >"$WORK/version" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "--version: exit $rc"
grep -Eq '^zeb [0-9]+\.[0-9]+\.[0-9]+ \(the version of this program\)$' "$WORK/version" ||
  fail "--version: no program version: $(cat "$WORK/version")"
grep -q '^Version 5\.34 (the edition its title screen shows)$' "$WORK/version" ||
  fail "--version: no title screen edition: $(cat "$WORK/version")"

if [ "$FAILURES" -gt 0 ]; then
  echo "zeb_cli: $FAILURES failure(s)"
  exit 1
fi
echo "zeb_cli: ok"
