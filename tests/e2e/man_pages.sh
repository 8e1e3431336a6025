#!/usr/bin/env bash
# The manual pages: each renders without a warning from groff (and through
# man -l where man is installed) with its NAME, SYNOPSIS and DESCRIPTION;
# zeb(1) names every setting of the README's settings table; cmake --install
# puts every page in share/man/man1, and zebovl beside zeb in bin/.
# Usage: man_pages.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when groff is not installed.
set -u
SRC=$1
BUILD=$2
command -v groff >/dev/null 2>&1 || {
  echo "SKIP: groff is not installed"
  exit 77
}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

pages="zeb zebdb zebmanul zebovl"
for p in $pages; do
  page="$SRC/man/$p.1"
  [ -f "$page" ] || {
    fail "no man/$p.1"
    continue
  }
  groff -man -Tutf8 -ww -z "$page" 2>"$WORK/warnings"
  [ -s "$WORK/warnings" ] && fail "$p.1: groff warns: $(head -3 "$WORK/warnings")"
  groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g' >"$WORK/$p.txt"
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    grep -q "^$section" "$WORK/$p.txt" || fail "$p.1: no $section section"
  done
  grep -Eq "^       $p +- " "$WORK/$p.txt" || fail "$p.1: the NAME line does not name $p"
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$page" >"$WORK/man.txt" 2>"$WORK/man.err" || fail "$p.1: man -l fails: $(head -3 "$WORK/man.err")"
    grep -q "SYNOPSIS" "$WORK/man.txt" || fail "$p.1: man -l shows no SYNOPSIS"
  fi
done

settings=$(grep -o '^| `[A-Z_]*`' "$SRC/README.md" | tr -d '|` ')
for name in $settings; do
  grep -qF -- "$name" "$WORK/zeb.txt" || fail "zeb.1 does not name $name"
done

cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || fail "cmake --install failed: $(tail -3 "$WORK/install.log")"
for p in $pages; do
  [ -f "$WORK/prefix/share/man/man1/$p.1" ] || fail "$p.1 is not installed in share/man/man1"
done
for p in zeb zebovl; do
  [ -x "$WORK/prefix/bin/$p" ] || fail "$p is not installed in bin"
done

if [ "$FAILURES" -gt 0 ]; then
  echo "man pages: $FAILURES failure(s)"
  exit 1
fi
echo "man pages: ok"
