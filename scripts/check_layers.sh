#!/usr/bin/env bash
# The folders of src/ point downward: a file includes headers of its own
# folder and of the layers below it, never of a layer above it, and the
# subsystems (one room each) never include one another's headers. The
# layers, bottom up:
#
#   0  platform/                 the host
#   1  lowlevel/
#   2  dbase/  store/            side by side: neither includes the other
#   3  shell/
#   4  entry/ memo/ macro/ files/ index/ report/ search/ settings/ calc/
#      manual/ exchange/         the subsystems and zebdb: no one of them
#                                includes another
#   5  app/                      (outside src/) main() and the wiring
#
# viewer/ (zebovl) is a program of its own: it includes only itself, and no
# other folder includes it.
#
# What still crosses between subsystems is listed in the allow-list
# (scripts/layer_exceptions.txt unless a second argument names another):
# one "FOLDER HEADER" pair a line, each with a comment that says why. An
# entry that no include uses any more is reported, so the list can shrink.
#
# usage: check_layers.sh [SRC_DIR [ALLOW_LIST]]
# Prints each include that breaks the layers and exits 1 when there is one.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="${1:-$here/../src}"
allow="${2:-$here/layer_exceptions.txt}"

declare -A level=(
  [platform]=0 [lowlevel]=1 [dbase]=2 [store]=2 [shell]=3
  [entry]=4 [memo]=4 [macro]=4 [files]=4 [index]=4 [report]=4 [search]=4
  [settings]=4 [calc]=4 [manual]=4 [exchange]=4
  [app]=5
)
island=viewer

declare -A allowed=() used=()
if [[ -f "$allow" ]]; then
  while read -r from header _; do
    [[ -z "$from" || "$from" == \#* ]] && continue
    allowed["$from $header"]=1
  done <"$allow"
else
  echo "no allow-list at $allow" >&2
  exit 1
fi

cd "$src"
status=0
checked=0
for dir in */; do
  dir=${dir%/}
  if [[ -z "${level[$dir]+x}" && "$dir" != "$island" ]]; then
    echo "$dir/: a folder of no layer (add it to the table in $(basename "$0"))" >&2
    status=1
  fi
done
while IFS=: read -r file line text; do
  from=${file#./}
  from=${from%%/*}
  header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  [[ "$header" == */* ]] || continue  # a file beside the source (generated .inc)
  to=${header%%/*}
  checked=$((checked + 1))
  [[ "$to" == "$from" ]] && continue
  why=""
  if [[ "$from" == "$island" || "$to" == "$island" ]]; then
    why="$island/ is a program of its own"
  elif [[ -z "${level[$to]+x}" ]]; then
    why="$to/ is no folder of a layer"
  elif [[ -z "${level[$from]+x}" ]]; then
    why="$from/ is no folder of a layer"
  elif (( level[$to] > level[$from] )); then
    why="$to/ is above $from/"
  elif (( level[$to] == level[$from] )); then
    if [[ -n "${allowed["$from $header"]+x}" ]]; then
      used["$from $header"]=1
      continue
    fi
    why="$to/ and $from/ are side by side"
  else
    continue
  fi
  echo "$file:$line: includes \"$header\": $why" >&2
  status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' . | sed 's|^\./||')
for pair in "${!allowed[@]}"; do
  [[ -n "${used[$pair]+x}" ]] || echo "note: the allow-list's \"$pair\" is no longer used" >&2
done
if [[ $checked -eq 0 ]]; then
  echo "no includes found under $src" >&2
  exit 1
fi
exit $status
