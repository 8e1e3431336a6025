#!/usr/bin/env bash
# The alphabetical listing of line 1 (the name) of the catalog of
# $BENCH_ENTRIES entries, run headless through the search module and sent
# to the Quick View list (its work file), against sqlite3 writing the rows
# of the same table in the order of its index on the name to a file, in
# interleaved pairs; ZEB's rows are checked against the peer's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(catalog_dir "$BENCH_ENTRIES")
"$bin" build "$dir"
db=$(peer_db "$dir")
out="$dir/peer.listing"
zeb_listing() { "$bin" listing "$dir"; }
peer_listing() { sqlite3 "$db" "SELECT * FROM t INDEXED BY i1 ORDER BY name;" >"$out"; }
peer_clear() { rm -f "$out"; }
rows=$(zeb_listing)
peer_listing
same_count "listing_alpha_$BENCH_SIZE" "$rows" "$(wc -l <"$out")"
paired zeb_listing peer_listing "" peer_clear
rm -f "$out"
bench_line "listing_alpha_$BENCH_SIZE" "$ZEB_MEDIAN" "$PEER_MEDIAN" "rows=$rows $(spread)"
