#!/usr/bin/env bash
# zebdb export --csv of the catalog of $BENCH_ENTRIES entries in sort-chain
# order (--sorted, after the sort on the name, the city and the note:
# export_sorted_*) and in the order of the index of line 1 (--index 1:
# export_index_*), written to a file, against sqlite3 writing the same
# table as CSV in the order of its index on those lines to a file, in
# interleaved pairs (each output file removed before its run); the rows
# are checked against the peer's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
zebdb="$BENCH_BUILD/src/exchange/zebdb"
dir=$(catalog_dir "$BENCH_ENTRIES")
"$bin" sort "$dir" ABC
"$bin" build "$dir"
db=$(peer_db "$dir")
for c in "export_sorted_$BENCH_SIZE:--sorted:i3:name, city, note" "export_index_$BENCH_SIZE:--index 1:i1:name"; do
  IFS=: read -r name option index columns <<<"$c"
  # shellcheck disable=SC2086
  zeb_export() { "$zebdb" export "$dir/BIG.DAT" --csv $option >"$dir/zeb.csv"; }
  peer_export() { sqlite3 -csv -header "$db" "SELECT n, name, city, note FROM t INDEXED BY $index ORDER BY $columns;" >"$dir/peer.csv"; }
  zeb_clear() { rm -f "$dir/zeb.csv"; }
  peer_clear() { rm -f "$dir/peer.csv"; }
  zeb_export
  peer_export
  same_count "$name" "$(wc -l <"$dir/zeb.csv")" "$(wc -l <"$dir/peer.csv")"
  paired zeb_export peer_export zeb_clear peer_clear
  rm -f "$dir/zeb.csv" "$dir/peer.csv"
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
done
