# The sort benchmarks (sourced): sort_case NAME LETTERS FIELDS runs the sort
# on the lines named by LETTERS (blank lines included) of the index
# benchmarks' catalog, headless through the sort module: it builds each
# line's index and links every entry into the chain. It checks the chain
# against the peer, sort(1) of the same keys with their entry numbers,
# stable, in byte order, on FIELDS (sort key options), and prints the ratio
# against sort(1) with six threads and, in the line ending in _single, with
# one.
sort_case() {
  local name=$1 letters=$2 fields=$3 dir peer single zeb
  dir=$(catalog_dir "$BENCH_ENTRIES")
  local tsv="$dir/THREE.TSV"
  peer_sort() { LC_ALL=C sort -s -t "$(printf '\t')" "$@" "$tsv" -o "$dir/peer.sorted"; }
  # shellcheck disable=SC2086
  peer_sort --parallel=1 $fields
  "$bin" sort "$dir" "$letters"
  "$bin" check-sort "$dir" "$dir/peer.sorted" || { echo "$name: the chain is wrong" >&2; exit 1; }
  # shellcheck disable=SC2086
  peer=$(best peer_sort --parallel=6 $fields)
  # shellcheck disable=SC2086
  single=$(best peer_sort --parallel=1 $fields)
  zeb=$(best "$bin" sort "$dir" "$letters")
  bench_line "$name" "$zeb" "$peer"
  bench_line "${name}_single" "$zeb" "$single"
}
