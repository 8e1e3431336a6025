#!/usr/bin/env bash
# zebdb import of a CSV file of $BENCH_ENTRIES rows (six columns of books,
# about 70 bytes a row; 70 MB for a million), against cat of the same file:
# the import should be bounded by reading its input.
set -euo pipefail
entries=${BENCH_ENTRIES:-1000000}
size=${BENCH_SIZE:-$( [ "$entries" = 1000000 ] && echo 1m || echo "$entries")}
zebdb="$BENCH_BUILD/src/exchange/zebdb"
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
# Each import makes a new catalog: the one before goes first (untimed).
zeb_clear() { rm -f "$data"/BIG.DAT "$data"/BIG.SET "$data"/BIG.MEM; }
zeb_import() { (cd "$data" && "$zebdb" import books.csv BIG 2>/dev/null); }
peer_cat() { cat "$csv"; }
cat "$csv" >/dev/null  # both read from the page cache
zeb_clear
zeb_import
count=$("$zebdb" export "$data/BIG.DAT" | wc -l)
same_count "import_csv_$size" "$((count - 1))" "$entries"
paired zeb_import peer_cat zeb_clear
zeb_clear
bench_line "import_csv_$size" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
