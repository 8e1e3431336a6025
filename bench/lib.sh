# Helpers for the benchmark case scripts.

# seconds_of CMD...: runs the command and prints its wall-clock seconds.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l | awk '{printf "%.3f", $1}'
}

# bench_line NAME ZEB_SECONDS PEER_SECONDS
bench_line() {
  local ratio
  ratio=$(echo "$2 / $3" | bc -l | awk '{printf "%.2f", $1}')
  echo "BENCH $1 zeb=$2 peer=$3 ratio=$ratio"
}
export -f seconds_of bench_line
