# The sort benchmarks (sourced): sort_case NAME LETTERS FIELDS [COUNT [rss]]
# runs the sort on the lines named by LETTERS (blank lines included) of the
# index benchmarks' catalog of COUNT entries ($BENCH_ENTRIES unless given),
# headless through the sort module: it builds each line's index and links
# every entry into the chain. It checks the chain against the peer, sort(1)
# of the same keys with their entry numbers, stable, in byte order, on
# FIELDS (sort key options), and prints the ratio against sort(1) at its own
# default thread count and, in the line ending in _single, with one; both in
# interleaved pairs. With "rss" the peak memory of both ends the first line.
sort_case() {
  local name=$1 letters=$2 fields=$3 count=${4:-$BENCH_ENTRIES} more=""
  dir=$(catalog_dir "$count")
  tsv="$dir/THREE.TSV"
  sort_fields=$fields
  sort_letters=$letters
  # shellcheck disable=SC2086
  peer_default() { LC_ALL=C sort -s -t "$(printf '\t')" $sort_fields "$tsv" -o "$dir/peer.sorted"; }
  # shellcheck disable=SC2086
  peer_single() { LC_ALL=C sort -s -t "$(printf '\t')" --parallel=1 $sort_fields "$tsv" -o "$dir/peer.sorted"; }
  zeb_sort() { "$bin" sort "$dir" "$sort_letters"; }
  peer_default
  zeb_sort
  "$bin" check-sort "$dir" "$dir/peer.sorted" || { echo "$name: the chain is wrong" >&2; exit 1; }
  same_count "$name" "$count" "$(wc -l <"$dir/peer.sorted")"
  if [ "${5:-}" = rss ]; then
    local zr pr
    zr=$(rss_mib_of "$bin" sort "$dir" "$letters")
    # shellcheck disable=SC2086
    pr=$(rss_mib_of env LC_ALL=C sort -s -t "$(printf '\t')" $fields "$tsv" -o "$dir/peer.sorted")
    more="zeb_rss_mib=$zr peer_rss_mib=$pr "
  fi
  paired zeb_sort peer_default
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$more$(spread)"
  paired zeb_sort peer_single
  bench_line "${name}_single" "$ZEB_MEDIAN" "$PEER_MEDIAN" "$(spread)"
}
