#!/usr/bin/env bash
# A global search over a catalog of $BENCH_ENTRIES entries of 21 lines of 64,
# run headless through the search module and sent to the Quick View list,
# against grep counting the same text. The entry file has no line ends, so
# with one hit the peer is grep -c over the file (one line to grep, read
# whole: the same bytes); with many hits grep -c would stop at the first, so
# the peer is grep -c over a copy with a line end after every entry (1,361
# bytes each, the header one too), which counts the entries that hold it.
# The search text is at most 20 characters, as the prompt takes.
# search_global_*: one entry holds the text; search_global_many_*: one entry
# in a hundred does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(wide_catalog_dir "$BENCH_ENTRIES")
cat "$dir/BIG.DAT" >/dev/null
one=$(printf 'ENTRY %09d' $(( BENCH_ENTRIES * 7 / 9 )))
lines="$dir/BIG.LINES"
if [ ! -f "$lines" ] || [ "$(stat -c %s "$lines")" != $(( $(stat -c %s "$dir/BIG.DAT") / 1361 * 1362 )) ]; then
  fold -b -w 1361 "$dir/BIG.DAT" >"$lines"
  echo >>"$lines"
fi
cat "$lines" >/dev/null
# The count goes through a pipe: grep writing to /dev/null stops at the
# first hit.
count_hits() { grep -c -F -- "$1" "$2" | cat; }
for c in "search_global_$BENCH_SIZE:$dir/BIG.DAT:$one" "search_global_many_$BENCH_SIZE:$lines:77 "; do
  name=${c%%:*}
  rest=${c#*:}
  file=${rest%%:*}
  text=${rest#*:}
  "$bin" search "$dir" "$text" || { echo "$name: the search did not run to its end" >&2; exit 1; }
  peer=$(best count_hits "$text" "$file")
  zeb=$(best "$bin" search "$dir" "$text")
  bench_line "$name" "$zeb" "$peer"
done
