#!/usr/bin/env bash
# zebdb export --csv of a catalog of $BENCH_ENTRIES entries of 21 x 64
# characters (a 1.36 GB entry file for a million), written to /dev/null,
# against cat of the entry file: the export should be bounded by reading it.
set -euo pipefail
entries=${BENCH_ENTRIES:-1000000}
size=${BENCH_SIZE:-$( [ "$entries" = 1000000 ] && echo 1m || echo "$entries")}
bin="$BENCH_BUILD/bench/store"
zebdb="$BENCH_BUILD/src/dbase/tools/zebdb"
data="$BENCH_WORK/store_$size"
mkdir -p "$data"
# Reused when present with the right size: 1361 bytes per record, header included.
want=$(( 1361 * (entries + 1) ))
if [ ! -f "$data/BIG.DAT" ] || [ "$(stat -c %s "$data/BIG.DAT")" != "$want" ]; then
  "$bin/store_make_catalog" "$data" BIG "$entries"
fi
if ! declare -F best >/dev/null; then
  best() {
    local b="" t
    for _ in 1 2 3; do
      t=$(seconds_of "$@")
      if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
    done
    echo "$b"
  }
fi
# Both read from the page cache: warm it first.
cat "$data/BIG.DAT" >/dev/null
(cd "$data" && "$zebdb" export BIG --csv >/dev/null)
peer=$(best cat "$data/BIG.DAT")
zeb=$(best "$zebdb" export "$data/BIG.DAT" --csv)
bench_line "export_csv_$size" "$zeb" "$peer"
