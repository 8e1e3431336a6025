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

# best CMD...: the best wall-clock seconds of three runs (kept for quick
# looks; the cases use paired).
best() {
  local best="" t
  for _ in 1 2 3; do
    t=$(seconds_of "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# median VALUE...: the median (the mean of the middle two of an even count).
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m }'
}

# paired ZEB PEER [ZEB_PREP PEER_PREP]: ZEB and PEER (commands or shell
# functions without arguments) in $BENCH_REPS interleaved pairs (5 unless
# set, never fewer), the one that goes first taking turns; a preparation
# (a function, untimed) runs before each timed run of its side. Sets the
# two medians, ZEB_MEDIAN and PEER_MEDIAN, and keeps every time in
# PAIRED_ZEB and PAIRED_PEER for the spread. Run it in the case's own shell
# (not in $(...)), so that they stay set.
paired() {
  local reps=${BENCH_REPS:-5} i
  [ "$reps" -ge 5 ] || reps=5
  PAIRED_ZEB=()
  PAIRED_PEER=()
  run_zeb() { if [ -n "${3:-}" ]; then "$3"; fi; PAIRED_ZEB+=("$(seconds_of "$1")"); }
  run_peer() { if [ -n "${4:-}" ]; then "$4"; fi; PAIRED_PEER+=("$(seconds_of "$2")"); }
  for ((i = 0; i < reps; i++)); do
    if ((i % 2 == 0)); then
      run_zeb "$@"
      run_peer "$@"
    else
      run_peer "$@"
      run_zeb "$@"
    fi
  done
  ZEB_MEDIAN=$(median "${PAIRED_ZEB[@]}")
  PEER_MEDIAN=$(median "${PAIRED_PEER[@]}")
}

# spread: "zeb_range=LOW-HIGH peer_range=LOW-HIGH runs=N" of the last paired run.
spread() {
  local zl zh pl ph
  zl=$(printf '%s\n' "${PAIRED_ZEB[@]}" | sort -g | head -1)
  zh=$(printf '%s\n' "${PAIRED_ZEB[@]}" | sort -g | tail -1)
  pl=$(printf '%s\n' "${PAIRED_PEER[@]}" | sort -g | head -1)
  ph=$(printf '%s\n' "${PAIRED_PEER[@]}" | sort -g | tail -1)
  echo "zeb_range=$zl-$zh peer_range=$pl-$ph runs=${#PAIRED_ZEB[@]}"
}

# same_count WHAT ZEB PEER: fails the case when the two result counts differ.
same_count() {
  if [ "$2" != "$3" ]; then
    echo "$1: ZEB gave $2 results, the peer $3" >&2
    return 1
  fi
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
export -f size_name seconds_of best median paired spread same_count rss_mib_of bench_line
