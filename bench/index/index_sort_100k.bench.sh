#!/usr/bin/env bash
# The sort on one line (A, the name, blank lines included) of a catalog of
# 100,000 entries, run headless through the sort module: it builds the
# line's index and links every entry into the chain. The peer is sort(1)
# of the same keys with their entry numbers, stable, in byte order.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(catalog_dir 100000)
"$bin" sort "$dir"
"$bin" check-sort "$dir" || { echo "index_sort_100k: the chain is wrong" >&2; exit 1; }

peer_sort() { LC_ALL=C sort -s -t "$(printf '\t')" -k1,1 "$dir/NAMES.TSV" -o "$dir/peer.sorted"; }
peer=$(best peer_sort)
zeb=$(best "$bin" sort "$dir")
bench_line index_sort_100k "$zeb" "$peer"
