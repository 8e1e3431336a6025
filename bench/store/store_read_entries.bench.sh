#!/usr/bin/env bash
# Reads every entry of a catalog of 1,000,000 entries of 21 x 64 characters
# (a 1.36 GB entry file) through the store, against cat of the same file.
set -euo pipefail
bin="$BENCH_BUILD/bench/store"
data="$BENCH_WORK/store"
entries=1000000
mkdir -p "$data"
# Reused when present with the right size: 1361 bytes per record, header included.
want=$(( 1361 * (entries + 1) ))
if [ ! -f "$data/BIG.DAT" ] || [ "$(stat -c %s "$data/BIG.DAT")" != "$want" ]; then
  "$bin/store_make_catalog" "$data" BIG "$entries"
fi
# Both read from the page cache: warm it first.
cat "$data/BIG.DAT" >/dev/null
"$bin/store_read_entries" "$data" BIG >/dev/null
best() {
  local best="" t
  for _ in 1 2 3; do
    t=$(seconds_of "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
peer=$(best cat "$data/BIG.DAT")
zeb=$(best "$bin/store_read_entries" "$data" BIG)
bench_line store_read_entries "$zeb" "$peer"
