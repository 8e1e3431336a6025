#!/usr/bin/env bash
# Runs the benchmarks: bench/run.sh [name ...]
#
# Builds an optimised build in build-bench/, then runs every case script
# bench/<folder>/<name>.bench.sh (or only the named ones). Each case makes
# its data under $BENCH_WORK, times ZEB and a public peer tool doing the same
# work, and prints one line:
#   BENCH <name> zeb=<seconds> peer=<seconds> ratio=<zeb/peer>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
export BENCH_BUILD="$top/build-bench"
export BENCH_WORK="${BENCH_WORK:-$top/build-bench/work}"
mkdir -p "$BENCH_WORK"
cmake -S "$top" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_BENCH=ON -DZEB_TESTS=OFF >/dev/null
cmake --build "$BENCH_BUILD" -j "${BENCH_JOBS:-2}" >/dev/null
source "$here/lib.sh"
status=0
for script in "$here"/*/*.bench.sh; do
  name=$(basename "$script" .bench.sh)
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  bash "$script" || { echo "BENCH $name failed" >&2; status=1; }
done
exit $status
