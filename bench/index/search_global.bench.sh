#!/usr/bin/env bash
# A global search over a catalog of $BENCH_ENTRIES entries of 21 lines of 64,
# run headless through the search module and sent to the Quick View list,
# against grep counting the lines of the entry file that hold the same text
# (the file has no line ends, so grep -c reads it whole: the same bytes).
# The search text is at most 20 characters, as the prompt takes.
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
  "$bin" search "$dir" "$text" || { echo "$name: the search did not run to its end" >&2; exit 1; }
  peer=$(best grep -c -F -- "$text" "$dir/BIG.DAT")
  zeb=$(best "$bin" search "$dir" "$text")
  bench_line "$name" "$zeb" "$peer"
done
