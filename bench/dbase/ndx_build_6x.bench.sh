#!/usr/bin/env bash
# Index build and ordered walk of six times $BENCH_ENTRIES keys (6,000,000
# in the default run: ndx_build_6m), far past what the build gathers in
# memory, with the peak memory; peer: sqlite3 CREATE INDEX on the same keys.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
count=$(( 6 * BENCH_ENTRIES ))
build_case "ndx_build_$(size_name "$count")" "$count" 0 rss
