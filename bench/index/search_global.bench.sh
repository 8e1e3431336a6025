#!/usr/bin/env bash
# A global search over a catalog of $BENCH_ENTRIES entries of 21 lines of 64,
# run headless through the search module and sent to the Quick View list,
# against grep over the same entry file, in interleaved pairs. The entry
# file has no line ends; grep takes it as a binary file, whose zero bytes
# end its lines, and the timed peer is grep -c over it (every byte read and
# scanned). ZEB's count of entries
# found is checked, untimed, against the records (1,361 bytes each) that
# hold the occurrences grep finds with their byte offsets (grep -o -b). The search text is at most 20 characters, as the prompt takes.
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
  # The count goes through a pipe: grep writing to /dev/null stops at the
  # first hit.
  peer_scan() { grep -c -F -- "$text" "$dir/BIG.DAT" | cat; }
  peer_records() { grep -a -o -b -F -- "$text" "$dir/BIG.DAT" | awk -F: '{ r = int($1 / 1361) } r != last { n++; last = r } END { print n + 0 }'; }
  found=$(zeb_search) || { echo "$name: the search did not run to its end" >&2; exit 1; }
  same_count "$name" "$found" "$(peer_records)"
  paired zeb_search peer_scan
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "found=$found $(spread)"
done
