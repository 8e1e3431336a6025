# Helpers for the benchmark case scripts.
#
# bench/run.sh exports the size of the run: BENCH_ENTRIES (entries of a
# catalog, 1000000 unless given) and BENCH_SIZE, its short name (1m, 100k),
# which ends every case's name.

# size_name N: 1000000 -> 1m, 6000000 -> 6m, 100000 -> 100k, 2500 -> 2500.
size_name() {
  local n=$1
  if [ $((n % 1000000)) -eq 0 ]; then echo "$((n / 1000000))m"
  elif [ $((n % 1000)) -eq 0 ]; then echo "$((n / 1000))k"
  else echo "$n"; fi
}

# seconds_of CMD...: runs the command and prints its wall-clock seconds.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l | awk '{printf "%.3f", $1}'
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

# rss_mib_of CMD...: runs the command and prints its peak resident memory
# in MiB.
rss_mib_of() {
  local f
  f=$(mktemp)
  /usr/bin/time -f %M -o "$f" "$@" >/dev/null
  awk '{printf "%.1f", $1 / 1024}' "$f"
  rm -f "$f"
}

# bench_line NAME ZEB_SECONDS PEER_SECONDS [MORE]: MORE (name=value pairs)
# ends the line.
bench_line() {
  local ratio
  ratio=$(echo "$2 / $3" | bc -l | awk '{printf "%.2f", $1}')
  echo "BENCH $1 zeb=$2 peer=$3 ratio=$ratio${4:+ $4}"
}
export -f size_name seconds_of best rss_mib_of bench_line
