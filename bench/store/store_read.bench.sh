#!/usr/bin/env bash
# Reads every entry of a catalog of $BENCH_ENTRIES entries of 21 x 64
# characters (1.36 GB for a million) through the store, against cat of the
# same file, in interleaved pairs; the entries read as saved are checked
# against the catalog's count.
set -euo pipefail
bin="$BENCH_BUILD/bench/store"
data="$BENCH_WORK/store_$BENCH_SIZE"
entries=$BENCH_ENTRIES
mkdir -p "$data"
# Reused when present with the right size: 1361 bytes per record, header included.
want=$(( 1361 * (entries + 1) ))
if [ ! -f "$data/BIG.DAT" ] || [ "$(stat -c %s "$data/BIG.DAT")" != "$want" ]; then
  "$bin/store_make_catalog" "$data" BIG "$entries"
fi
# Both read from the page cache: warm it first.
cat "$data/BIG.DAT" >/dev/null
zeb_read() { "$bin/store_read_entries" "$data" BIG; }
peer_read() { cat "$data/BIG.DAT"; }
same_count "store_read_$BENCH_SIZE" "$(zeb_read | awk '{ print $1 }')" "$entries"
paired zeb_read peer_read
bench_line "store_read_$BENCH_SIZE" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
