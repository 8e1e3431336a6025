#!/usr/bin/env bash
# Builds zeb, zebmanul, zebdb and the picture viewer zebovl when needed and
# starts zeb in its working directory.
#
# The working directory is $ZEB_HOME (default: run/ in this checkout). On the
# first run it receives the sample catalogs with their README.TXT, so that a
# newcomer sees a working catalog at once. Arguments go to zeb (a catalog
# name, --help, --version). The build uses every core (ZEB_JOBS to change).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
home=${ZEB_HOME:-$top/run}
build="$top/build"
jobs=${ZEB_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Runs the build quietly; when it takes more than a moment, one line shows how
# far it has got. On a failure the build's own output is shown.
build_programs() {
  local log="$build/run-build.log" start=${EPOCHREALTIME/./} shown=0 line rc=0
  mkdir -p "$build"
  : >"$log"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || {
      cat "$log" >&2
      return 1
    }
  fi
  set +e
  cmake --build "$build" --target zeb zebmanul zebdb zebovl -j "$jobs" 2>&1 | tee -a "$log" | while IFS= read -r line; do
    case $line in
      \[*/*\]*)
        if [ "$shown" = 1 ] || [ $((${EPOCHREALTIME/./} - start)) -gt 1000000 ]; then
          shown=1
          printf '\rBuilding zeb, zebmanul, zebdb and zebovl (%s jobs): %s ' "$jobs" "${line%%]*}]" >&2
        fi
        ;;
    esac
  done
  rc=${PIPESTATUS[0]}
  set -e
  printf '\r\033[K' >&2
  if [ "$rc" -ne 0 ]; then
    grep -v '^\[' "$log" >&2 || true
    echo "run.sh: the build failed (full output in $log)" >&2
    return 1
  fi
}

# Ninja rebuilds only what changed, so an up-to-date build costs a moment.
build_programs
mkdir -p "$home"
if [ ! -e "$home/QUILSTON.SET" ] && [ -d "$top/data/samples" ]; then
  # First run: the shipped samples, and a settings file (42-byte records)
  # that makes BOOKS the current catalog (record 2, marker 2) and stores an
  # access code above 500 (record 3), so that no access prompt is shown.
  for f in "$top"/data/samples/*.DAT "$top"/data/samples/*.SET "$top"/data/samples/*.MEM \
           "$top"/data/samples/*.MCR "$top"/data/samples/*.FMT "$top"/data/samples/*.NDX \
           "$top"/data/samples/*.PCX "$top"/data/samples/*.PNG "$top"/data/samples/README.TXT; do
    [ -e "$f" ] && cp -n "$f" "$home"/
  done
  {
    head -c 42 /dev/zero
    printf 'BOOKS%35s\002\000' ''
    printf '\347\003'
    head -c 40 /dev/zero
  } >"$home/QUILSTON.SET"
fi
cd "$home"
export ZEB_DATA_DIR="${ZEB_DATA_DIR:-$top/data}"
exec "$build/app/zeb" "$@"
