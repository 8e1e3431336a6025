#!/usr/bin/env bash
# A global search over a catalog of $BENCH_ENTRIES entries of 21 lines of 64,
# run headless through the search module and sent to the Quick View list,
# against grep over the same entry file, in interleaved pairs. The entry
# file has no line ends: the peer counts the occurrences of the text
# (grep -o -F, counted by wc -l), which is the number of entries that hold
# it when no entry holds it twice; ZEB's count of entries found is checked
# against it. The search text is at most 20 characters, as the prompt takes.
# search_global_*: one entry holds the text; search_global_many_*: one entry
# in a hundred does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(wide_catalog_dir "$BENCH_ENTRIES")
cat "$dir/BIG.DAT" >/dev/null
one=$(printf 'ENTRY %09d' $(( BENCH_ENTRIES * 7 / 9 )))
for c in "search_global_$BENCH_SIZE:$one" "search_global_many_$BENCH_SIZE:77 "; do
  name=${c%%:*}
  text=${c#*:}
  zeb_search() { "$bin" search "$dir" "$text"; }
  peer_count() { grep -a -o -F -- "$text" "$dir/BIG.DAT" | wc -l; }
  found=$(zeb_search) || { echo "$name: the search did not run to its end" >&2; exit 1; }
  same_count "$name" "$found" "$(peer_count)"
  paired zeb_search peer_count
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "found=$found $(spread)"
done
