#!/usr/bin/env bash
# zebdb import of a CSV file of $BENCH_ENTRIES rows (six columns of books,
# about 70 bytes a row; 70 MB for a million), against cat of the same file:
# the import should be bounded by reading its input.
set -euo pipefail
entries=${BENCH_ENTRIES:-1000000}
size=${BENCH_SIZE:-$( [ "$entries" = 1000000 ] && echo 1m || echo "$entries")}
zebdb="$BENCH_BUILD/src/dbase/tools/zebdb"
data="$BENCH_WORK/import_$size"
mkdir -p "$data"
csv="$data/books.csv"
# Reused when present with the right number of rows (the header aside).
if [ ! -f "$csv" ] || [ "$(($(wc -l <"$csv") - 1))" != "$entries" ]; then
  awk -v n="$entries" 'BEGIN {
    print "Book Id,Title,Author,ISBN,Year Published,Number of Pages"
    for (i = 1; i <= n; i++)
      printf "%d,\"The Book of Things, Volume %d\",Author %d,=\"0%09d\",%d,%d\n", i, i, i % 5000, i, 1900 + i % 125, 100 + i % 900
  }' >"$csv"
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
# Each run makes a new catalog: the one before is removed first.
import_once() {
  rm -f "$data"/BIG.DAT "$data"/BIG.SET "$data"/BIG.MEM
  (cd "$data" && "$zebdb" import books.csv BIG 2>/dev/null)
}
export -f import_once
export data zebdb
cat "$csv" >/dev/null  # both read from the page cache
peer=$(best cat "$csv")
zeb=$(best bash -c import_once)
bench_line "import_csv_$size" "$zeb" "$peer"
