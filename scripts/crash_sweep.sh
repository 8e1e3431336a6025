#!/usr/bin/env bash
# The long crash sweep: every write point of every catalog change in the
# crash tests (the suite's short form tries every point of a change of up
# to 64 writes and 48 spread over a longer one), and the power-cut mode at
# every operation of every change with 12 random mixtures a cut (the
# suite's: the points before each sync, at most 40, and 3 mixtures), on the
# suite's catalog of 300 entries and on one of ZEB_CRASH_ENTRIES (5000
# unless given).
#   bash scripts/crash_sweep.sh [build dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$top/build}"
cmake --build "$build" -j "${ZEB_JOBS:-4}" --target crash_tests >/dev/null
ZEB_CRASH_SWEEP=all "$build/tests/crash/crash_tests"
ZEB_CRASH_SWEEP=all ZEB_CRASH_ENTRIES="${ZEB_CRASH_ENTRIES:-5000}" "$build/tests/crash/crash_tests" --gtest_filter='CrashSweep.*:EveryChange/PowerCut.*'
