#!/usr/bin/env bash
# Builds ZEB and runs the whole test suite:
#   1. a normal build and every test (unit, headless screens, tmux end-to-end);
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. each fuzz target briefly over its corpus (clang's libFuzzer).
# Jobs default to 2 so that a two-core machine copes; set ZEB_JOBS to change.
# ZEB_QUICK=1 runs step 1 only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZEB_JOBS:-2}
fuzz_seconds=${ZEB_FUZZ_SECONDS:-20}
cd "$top"

passed=0
failed=0
run_suite() {  # run_suite BUILD_DIR LABEL
  local log="$1/ctest.log" rc=0
  ctest --test-dir "$1" -j "$jobs" --output-on-failure >"$log" 2>&1 || rc=$?
  tail -n 30 "$log"
  local line total nfail
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  total=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
  nfail=$(echo "$line" | sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/')
  if [ -z "$line" ]; then
    echo "$2: ctest printed no summary" >&2
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + total - nfail))
  failed=$((failed + nfail))
  [ "$rc" -eq 0 ] || [ "$nfail" -gt 0 ] || failed=$((failed + 1))
}

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
run_suite build tests

if [ "${ZEB_QUICK:-0}" != "1" ]; then
  echo "== sanitizer build"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" run_suite build-asan sanitized

  if command -v clang++ >/dev/null; then
    echo "== fuzz targets"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEB_FUZZ=ON -DZEB_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs"
    for target in build-fuzz/fuzz/*/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target"); name=${name#fuzz_}
      corpus="fuzz/corpus/$name"
      mkdir -p "build-fuzz/corpus-$name"
      if "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
           "build-fuzz/corpus-$name" "$corpus" >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz $name: ok"
        passed=$((passed + 1))
      else
        echo "fuzz $name: FAILED"; tail -n 40 "build-fuzz/$name.log"
        failed=$((failed + 1))
      fi
    done
  fi
fi

echo "suite: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
