#!/usr/bin/env bash
# Index build and ordered walk of 1000000 keys of 25 characters, 0% of them blank,
# in random order; peer: sqlite3 CREATE INDEX on the same keys.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
build_case ndx_build_random_1m 1000000 0
