#!/usr/bin/env bash
# zebdb export --csv of a catalog of $BENCH_ENTRIES entries of 21 x 64
# characters (a 1.36 GB entry file for a million) written to a file, as
# users run it, against cat of the entry file to a file, in interleaved
# pairs (each output file removed before its run); the rows written are
# checked against the catalog's count.
set -euo pipefail
entries=$BENCH_ENTRIES
bin="$BENCH_BUILD/bench/store"
zebdb="$BENCH_BUILD/src/exchange/zebdb"
data="$BENCH_WORK/store_$BENCH_SIZE"
mkdir -p "$data"
# Reused when present with the right size: 1361 bytes per record, header included.
want=$(( 1361 * (entries + 1) ))
if [ ! -f "$data/BIG.DAT" ] || [ "$(stat -c %s "$data/BIG.DAT")" != "$want" ]; then
  "$bin/store_make_catalog" "$data" BIG "$entries"
fi
out="$BENCH_WORK/export_out"
mkdir -p "$out"
# Both read from the page cache: warm it first.
cat "$data/BIG.DAT" >/dev/null
zeb_export() { "$zebdb" export "$data/BIG.DAT" --csv >"$out/zeb.csv"; }
peer_copy() { cat "$data/BIG.DAT" >"$out/peer.dat"; }
zeb_clear() { rm -f "$out/zeb.csv"; }
peer_clear() { rm -f "$out/peer.dat"; }
zeb_export
same_count "export_csv_$BENCH_SIZE" "$(( $(wc -l <"$out/zeb.csv") - 1 ))" "$entries"
paired zeb_export peer_copy zeb_clear peer_clear
rm -f "$out/zeb.csv" "$out/peer.dat"
bench_line "export_csv_$BENCH_SIZE" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
