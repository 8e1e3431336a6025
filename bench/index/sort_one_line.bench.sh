#!/usr/bin/env bash
# The sort on one line (A, the name) of the catalog of $BENCH_ENTRIES entries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
source "$here/sort_cases.sh"
sort_case "sort_one_line_$BENCH_SIZE" A "-k1,1"
