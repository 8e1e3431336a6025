#!/usr/bin/env bash
# 100,000 seeks of random keys in an index of 1,000,000 keys of 25 characters;
# peer: sqlite3 looking up the same keys through its index.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
keys=$(keys_file 1000000 0)
dir="$BENCH_WORK/ndx_seek_100k"
rm -rf "$dir" && mkdir -p "$dir"
"$bin" build "$keys" "$dir" SEEK >/dev/null
"$bin" seekkeys "$keys" 100000 7 "$dir/seek.txt"
db="$dir/peer.db"
sqlite_table "$keys" "$db"
printf '.mode csv\nCREATE TABLE s(k TEXT);\n.import %s s\nCREATE INDEX i ON t(k);\n' "$dir/seek.txt" | sqlite3 "$db"
zeb=$(seconds_of "$bin" seek "$keys" "$dir" SEEK 100000 7)
peer=$(seconds_of sqlite3 "$db" "SELECT count(*) FROM s WHERE (SELECT rowid FROM t WHERE t.k >= s.k ORDER BY t.k LIMIT 1) IS NOT NULL;")
bench_line ndx_seek_100k "$zeb" "$peer"
