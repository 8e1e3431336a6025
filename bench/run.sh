#!/usr/bin/env bash
# Runs the benchmarks: bench/run.sh [-n ENTRIES] [name ...]
#
# Builds an optimised build in build-bench/, then runs every case script
# bench/<folder>/<name>.bench.sh (or only the named ones: a name is a
# script's name, with or without the size at its end). ENTRIES is the size
# of the catalogs (1000000 unless given; 100k, 1m and the like are taken
# too); each case's name ends with it (store_read_1m, store_read_100k).
# Each case makes its data under $BENCH_WORK, times ZEB and a public peer
# tool doing the same work, and prints one line per measurement:
#   BENCH <name> zeb=<seconds> peer=<seconds> ratio=<zeb/peer> [more]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
entries=1000000
if [ "${1:-}" = "-n" ]; then
  entries=$2
  shift 2
fi
case "$entries" in
  *m) entries=$(( ${entries%m} * 1000000 )) ;;
  *k) entries=$(( ${entries%k} * 1000 )) ;;
esac
export BENCH_BUILD="$top/build-bench"
export BENCH_WORK="${BENCH_WORK:-$top/build-bench/work}"
export BENCH_ENTRIES=$entries
mkdir -p "$BENCH_WORK"
cmake -S "$top" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_BENCH=ON -DZEB_TESTS=OFF >/dev/null
cmake --build "$BENCH_BUILD" -j "${BENCH_JOBS:-2}" >/dev/null
source "$here/lib.sh"
BENCH_SIZE=$(size_name "$entries")
export BENCH_SIZE
status=0
for script in "$here"/*/*.bench.sh; do
  name=$(basename "$script" .bench.sh)
  if [ $# -gt 0 ]; then
    wanted=0
    for w in "$@"; do
      [ "$w" = "$name" ] || [ "$w" = "${name}_$BENCH_SIZE" ] && wanted=1
    done
    [ $wanted = 1 ] || continue
  fi
  bash "$script" || { echo "BENCH $name failed" >&2; status=1; }
done
exit $status
