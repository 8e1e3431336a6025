#!/usr/bin/env bash
# A global search over the 100,000 entries of the index benchmarks' catalog,
# run headless through the search module and sent to the Quick View list,
# against grep counting the lines of the entry file that hold the same text
# (the file has no line ends, so grep -c reads it whole: the same bytes).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/index_cases.sh"
dir=$(catalog_dir 100000)
text="Note 7777"
"$bin" search "$dir" "$text" || { echo "search_global_100k: the search did not run to its end" >&2; exit 1; }
peer=$(best grep -c -F -- "$text" "$dir/BIG.DAT")
zeb=$(best "$bin" search "$dir" "$text")
bench_line search_global_100k "$zeb" "$peer"
