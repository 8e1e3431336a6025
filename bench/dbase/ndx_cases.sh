# Shared steps of the index benchmarks (sourced by the *.bench.sh scripts).
# The peer is sqlite3 building an index on the same keys in the same run.
bin="$BENCH_BUILD/bench/dbase/ndx_bench"

# keys_file COUNT BLANKPERCENT: makes (once) and prints the key file.
keys_file() {
  local f="$BENCH_WORK/ndx_keys_$1_$2.txt"
  [ -s "$f" ] || "$bin" gen "$1" "$2" 42 "$f"
  echo "$f"
}

# sqlite_table KEYS DB: a table t(k) holding the keys, row id = line number.
sqlite_table() {
  rm -f "$2"
  printf '.mode csv\nCREATE TABLE t(k TEXT);\n.import %s t\n' "$1" | sqlite3 "$2"
}

# build_case NAME COUNT BLANKPERCENT [rss]: adds the keys and walks them in
# order, against sqlite3's CREATE INDEX and a walk of that index, in
# interleaved pairs (the peer's index dropped before each of its runs); the
# keys walked are checked against the peer's count. With "rss" the peak
# memory of both ends the line.
build_case() {
  local name=$1 more=""
  keys=$(keys_file "$2" "$3")
  dir="$BENCH_WORK/$name"
  rm -rf "$dir" && mkdir -p "$dir"
  db="$dir/peer.db"
  sqlite_table "$keys" "$db"
  query="CREATE INDEX i ON t(k); SELECT count(*) FROM t INDEXED BY i WHERE k >= '';"
  zeb_build() { "$bin" build "$keys" "$dir" BENCH; }
  peer_build() { sqlite3 "$db" "$query"; }
  peer_drop() { sqlite3 "$db" "DROP INDEX IF EXISTS i;"; }
  local walked counted
  walked=$(zeb_build | awk '{ print $4 }')
  peer_drop
  counted=$(peer_build)
  same_count "$name" "$walked" "$counted" || return 1
  paired zeb_build peer_build "" peer_drop
  if [ "${4:-}" = rss ]; then
    local zr pr
    zr=$(rss_mib_of "$bin" build "$keys" "$dir" BENCH)
    peer_drop
    pr=$(rss_mib_of sqlite3 "$db" "$query")
    more="zeb_rss_mib=$zr peer_rss_mib=$pr "
  fi
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$more$(spread)"
}
