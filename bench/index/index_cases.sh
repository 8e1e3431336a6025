# Shared steps of the index module benchmarks (sourced by the *.bench.sh
# scripts): a catalog BIG of $BENCH_ENTRIES entries with two indexed lines
# (a name of 20 and a city of 16 characters) and a plain line, and the same
# keys as text files for the peers; or a catalog of 21 plain lines of 64.
bin="$BENCH_BUILD/bench/index/index_bench"
data="$BENCH_WORK/index"

# catalog_dir COUNT: makes (once) the catalog and the key files, prints the
# directory.
catalog_dir() {
  local dir="$data/big_$1"
  # 83 bytes per record, header included.
  local want=$(( 83 * ($1 + 1) ))
  if [ ! -f "$dir/BIG.DAT" ] || [ "$(stat -c %s "$dir/BIG.DAT")" != "$want" ] || [ ! -s "$dir/THREE.TSV" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin" make "$dir" "$1"
  fi
  echo "$dir"
}

# wide_catalog_dir COUNT: the same for a catalog of 21 lines of 64.
wide_catalog_dir() {
  local dir="$data/wide_$1"
  local want=$(( 1361 * ($1 + 1) ))
  if [ ! -f "$dir/BIG.DAT" ] || [ "$(stat -c %s "$dir/BIG.DAT")" != "$want" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin" make-wide "$dir" "$1"
  fi
  echo "$dir"
}

# peer_db DIR: (once) sqlite3's copy of the catalog DIR, a table
# t(name, city, note, n) from THREE.TSV with an index on the name (i1) and
# one on the three lines (i3); prints its path.
peer_db() {
  local db="$1/listing.db"
  if [ ! -s "$db" ] || [ "$db" -ot "$1/THREE.TSV" ]; then
    rm -f "$db"
    printf '.mode tabs\nCREATE TABLE t(name TEXT, city TEXT, note TEXT, n INTEGER);\n.import %s t\nCREATE INDEX i1 ON t(name);\nCREATE INDEX i3 ON t(name, city, note);\n' \
      "$1/THREE.TSV" | sqlite3 "$db"
  fi
  echo "$db"
}
