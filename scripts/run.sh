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
if [ ! -e "$home/QUILSTON.SET" ]; then
  # First run: the shipped samples, and the book catalog as the current one.
  if [ -d "$top/data/samples" ]; then
    cp -n "$top"/data/samples/* "$home"/ 2>/dev/null || true
  fi
fi
cd "$home"
export ZEB_DATA_DIR="${ZEB_DATA_DIR:-$top/data}"
exec "$build/app/zeb" "$@"
