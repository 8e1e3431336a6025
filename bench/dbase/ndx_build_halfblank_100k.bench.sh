#!/usr/bin/env bash
# Index build and ordered walk of 100000 keys of 25 characters, 50% of them blank,
# in random order; peer: sqlite3 CREATE INDEX on the same keys.
set -euo pipefail
source "$(dirname "$0")/ndx_cases.sh"
build_case ndx_build_halfblank_100k 100000 50
