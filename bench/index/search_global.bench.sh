#!/usr/bin/env bash
# A global search over a catalog of $BENCH_ENTRIES entries of 21 lines of 64,
# run headless through the search module and sent to the Quick View list,
# against grep finding the same text in the entry file. The file has no
# line ends, so it is one line to grep: with one hit, grep -c reads it whole
# (the same bytes); with many, grep -c would stop at the first, so the peer
# is grep -o, which finds every hit.
# The search text is at most 20 characters, as the prompt takes.
# search_global_*: one entry holds the text; search_global_many_*: one entry
# in a hundred does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(wide_catalog_dir "$BENCH_ENTRIES")
cat "$dir/BIG.DAT" >/dev/null
one=$(printf 'ENTRY %09d' $(( BENCH_ENTRIES * 7 / 9 )))
for c in "search_global_$BENCH_SIZE:-c:$one" "search_global_many_$BENCH_SIZE:-o:77 "; do
  name=${c%%:*}
  rest=${c#*:}
  how=${rest%%:*}
  text=${rest#*:}
  "$bin" search "$dir" "$text" || { echo "$name: the search did not run to its end" >&2; exit 1; }
  peer=$(best grep "$how" -F -- "$text" "$dir/BIG.DAT")
  zeb=$(best "$bin" search "$dir" "$text")
  bench_line "$name" "$zeb" "$peer"
done
