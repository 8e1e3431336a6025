#!/usr/bin/env bash
# The sort on three lines of a catalog of ten times $BENCH_ENTRIES entries
# (10,000,000 in the default run: sort_three_lines_10m), past the sort's
# memory bound, with the peak memory of both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
source "$here/sort_cases.sh"
count=$(( 10 * BENCH_ENTRIES ))
sort_case "sort_three_lines_$(size_name "$count")" ABC "-k1,1 -k2,2 -k3,3" "$count" rss
