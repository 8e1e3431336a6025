#!/usr/bin/env bash
# Index build and ordered walk of $BENCH_ENTRIES keys of 25 characters, half
# of them blank, in random order; peer: sqlite3 CREATE INDEX on the same keys.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
build_case "ndx_build_halfblank_$BENCH_SIZE" "$BENCH_ENTRIES" 50
