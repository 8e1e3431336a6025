#!/usr/bin/env bash
# The sort on three lines (A the name, then B the city, then C the note) of
# the catalog of $BENCH_ENTRIES entries.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
source "$here/sort_cases.sh"
sort_case "sort_three_lines_$BENCH_SIZE" ABC "-k1,1 -k2,2 -k3,3"
