#!/usr/bin/env bash
# Seeks of random keys (one for every ten keys) in an index of $BENCH_ENTRIES
# keys of 25 characters; peer: sqlite3 looking up the same keys through its
# index. The keys found are checked against the peer's count.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
keys=$(keys_file "$BENCH_ENTRIES" 0)
seeks=$(( BENCH_ENTRIES / 10 ))
dir="$BENCH_WORK/ndx_seek_$BENCH_SIZE"
rm -rf "$dir" && mkdir -p "$dir"
"$bin" build "$keys" "$dir" SEEK >/dev/null
"$bin" seekkeys "$keys" "$seeks" 7 "$dir/seek.txt"
db="$dir/peer.db"
sqlite_table "$keys" "$db"
printf '.mode csv\nCREATE TABLE s(k TEXT);\n.import %s s\nCREATE INDEX i ON t(k);\n' "$dir/seek.txt" | sqlite3 "$db"
zeb_seek() { "$bin" seek "$keys" "$dir" SEEK "$seeks" 7; }
peer_seek() { sqlite3 "$db" "SELECT count(*) FROM s WHERE (SELECT rowid FROM t WHERE t.k >= s.k ORDER BY t.k LIMIT 1) IS NOT NULL;"; }
same_count "ndx_seek_$BENCH_SIZE" "$(zeb_seek | awk '{ print $4 }')" "$(peer_seek)"
paired zeb_seek peer_seek
bench_line "ndx_seek_$BENCH_SIZE" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
