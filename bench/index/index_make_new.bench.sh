#!/usr/bin/env bash
# Make new indexes on a catalog of $BENCH_ENTRIES entries with two indexed
# lines, run headless through the index module (confirmed with "Y"), against
# sqlite3 building two indexes on the same keys of a table in the same run;
# the peak memory of both ends the line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(catalog_dir "$BENCH_ENTRIES")
"$bin" build "$dir"
"$bin" check-build "$dir" || { echo "index_make_new: the indexes are wrong" >&2; exit 1; }

db="$dir/peer.db"
peer_table() {
  rm -f "$db"
  printf '.mode tabs\nCREATE TABLE t(name TEXT, city TEXT);\n.import %s t\n' "$dir/KEYS.TSV" | sqlite3 "$db"
}
peer_build() { sqlite3 "$db" "CREATE INDEX i1 ON t(name); CREATE INDEX i2 ON t(city);"; }
best_peer() {
  local best="" t
  for _ in 1 2 3; do
    peer_table
    t=$(seconds_of peer_build)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
peer=$(best_peer)
zeb=$(best "$bin" build "$dir")
zr=$(rss_mib_of "$bin" build "$dir")
peer_table
pr=$(rss_mib_of sqlite3 "$db" "CREATE INDEX i1 ON t(name); CREATE INDEX i2 ON t(city);")
bench_line "index_make_new_$BENCH_SIZE" "$zeb" "$peer" "zeb_rss_mib=$zr peer_rss_mib=$pr"
