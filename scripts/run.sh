#!/usr/bin/env bash
# Builds ZEB when needed and starts it in its working directory.
#
# The working directory is $ZEB_HOME (default: run/ in this checkout). On the
# first run it receives the help file and the sample catalogs, so that a
# newcomer sees a working catalog at once. Arguments go to zeb (a catalog
# name, --help, --version).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
home=${ZEB_HOME:-$top/run}
build="$top/build"
if [ ! -x "$build/app/zeb" ] || [ -n "$(find "$top/src" "$top/app" -newer "$build/app/zeb" -name '*.[ch]*' -print -quit 2>/dev/null)" ]; then
  [ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target zeb -j "${ZEB_JOBS:-2}" >/dev/null
fi
mkdir -p "$home"
if [ ! -e "$home/QUILSTON.SET" ] && [ -d "$top/data/samples" ]; then
  # First run: the shipped samples, and a settings file (42-byte records)
  # that makes BOOKS the current catalog (record 2, marker 2) and stores an
  # access code above 500 (record 3), so that no access prompt is shown.
  for f in "$top"/data/samples/*.DAT "$top"/data/samples/*.SET "$top"/data/samples/*.MEM "$top"/data/samples/*.MCR "$top"/data/samples/*.FMT; do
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
