#!/usr/bin/env bash
# Make new indexes on a catalog of $BENCH_ENTRIES entries with two indexed
# lines, run headless through the index module (confirmed with "Y"), against
# sqlite3 building two indexes on the same keys of a table, in interleaved
# pairs (the peer's indexes dropped before each of its runs); the indexes
# are checked entry by entry and their keys counted against the peer's rows;
# the peak memory of both ends the line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(catalog_dir "$BENCH_ENTRIES")
"$bin" build "$dir"
"$bin" check-build "$dir" || { echo "index_make_new: the indexes are wrong" >&2; exit 1; }

db="$dir/peer.db"
rm -f "$db"
printf '.mode tabs\nCREATE TABLE t(name TEXT, city TEXT);\n.import %s t\n' "$dir/KEYS.TSV" | sqlite3 "$db"
same_count index_make_new "$BENCH_ENTRIES" "$(sqlite3 "$db" "SELECT count(*) FROM t;")"
zeb_build() { "$bin" build "$dir"; }
peer_build() { sqlite3 "$db" "CREATE INDEX i1 ON t(name); CREATE INDEX i2 ON t(city);"; }
peer_drop() { sqlite3 "$db" "DROP INDEX IF EXISTS i1; DROP INDEX IF EXISTS i2;"; }
paired zeb_build peer_build "" peer_drop
zr=$(rss_mib_of "$bin" build "$dir")
peer_drop
pr=$(rss_mib_of sqlite3 "$db" "CREATE INDEX i1 ON t(name); CREATE INDEX i2 ON t(city);")
bench_line "index_make_new_$BENCH_SIZE" "$ZEB_MEDIAN" "$PEER_MEDIAN" "zeb_rss_mib=$zr peer_rss_mib=$pr $(spread)"
