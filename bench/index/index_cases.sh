# Shared steps of the index module benchmarks (sourced by the *.bench.sh
# scripts): a catalog BIG of $entries entries with two indexed lines (a
# name of 20 and a city of 16 characters) and a plain line, and the same
# keys as text files for the peers.
bin="$BENCH_BUILD/bench/index/index_bench"
data="$BENCH_WORK/index"

# catalog_dir COUNT: makes (once) the catalog and the key files, prints the
# directory.
catalog_dir() {
  local dir="$data/big_$1"
  # 83 bytes per record, header included.
  local want=$(( 83 * ($1 + 1) ))
  if [ ! -f "$dir/BIG.DAT" ] || [ "$(stat -c %s "$dir/BIG.DAT")" != "$want" ] || [ ! -s "$dir/NAMES.TSV" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin" make "$dir" "$1"
  fi
  echo "$dir"
}

# best CMD...: the best wall-clock seconds of three runs.
best() {
  local best="" t
  for _ in 1 2 3; do
    t=$(seconds_of "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
