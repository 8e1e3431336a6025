#!/usr/bin/env bash
# zebdb export and check beside a zebdb import of the same catalog running
# in another process: each waits for the import's lock and then reads the
# whole catalog, or finds none yet, or gives up waiting, naming the import
# (exit 1); none prints part of one.
# zebdb_two_processes.sh ZEBDB
set -uo pipefail
zebdb=$1
work=$(mktemp -d)
trap 'kill "$importer" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
rows=150000
seq 1 "$rows" | awk 'BEGIN { print "Name,City" } { print "Name" $1 ",City" ($1 % 97) }' > big.csv
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$zebdb" import big.csv BIG --titles-from-header 2> import.err &
importer=$!
during=0 whole=0 missing=0 gaveUp=0
# One read: its status, what it printed, and whether that is all of it.
read_beside() {  # read_beside export|check
  "$zebdb" "$1" BIG > out 2> err
  local status=$? lines
  lines=$(wc -l < out)
  if [ "$status" = 0 ]; then
    if [ "$1" = check ]; then
      grep -q "^BIG: sound$" out || fail "check beside the import: $(head -3 out)"
    elif [ "$lines" != $((rows + 1)) ]; then
      fail "export beside the import printed $lines lines, not $((rows + 1))"
    fi
    whole=$((whole + 1))
  elif [ "$status" = 1 ] && grep -q "BIG.DAT: no such catalog" err && [ "$lines" = 0 ]; then
    missing=$((missing + 1))
  elif [ "$status" = 1 ] && grep -qE "BIG: (in use|being changed) by process $importer \(zebdb\)" err && [ "$lines" = 0 ]; then
    gaveUp=$((gaveUp + 1))  # a slow import (a sanitizer build) outlasts the wait
  else
    fail "$1: status $status, $lines lines: $(head -2 err)"
  fi
}
while kill -0 "$importer" 2>/dev/null; do
  during=$((during + 1))
  read_beside export
  read_beside check
done
wait "$importer" || fail "the import failed: $(cat import.err)"
[ "$during" -gt 0 ] || fail "no export ran beside the import"
[ "$("$zebdb" export BIG | wc -l)" = $((rows + 1)) ] || fail "the catalog is not whole after the import"
for left in BIG.IMPORTING BIG.JNL BIG.LCK; do
  [ -e "$left" ] && fail "the import left $left behind"
done
echo "$during rounds of export and check beside the import: $whole read it whole, $missing found no catalog yet, $gaveUp gave up waiting"
[ "$failures" = 0 ]
