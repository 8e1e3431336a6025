#!/usr/bin/env bash
# Every Program::State<T> lookup in src/ stays inside the folder that
# declares T: another folder reaches a subsystem's run-long state through
# the functions its owner's header gives for it (entry.h's TypedCells and
# running totals, index.h's ShellIndexes ...), never by reading it itself.
# Prints each lookup across folders and exits 1 when there is one.
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
cd "$src"
status=0
checked=0
while IFS=: read -r file line type; do
  [[ "$type" == T ]] && continue  # the template itself
  owners=$(grep -rlE "^[[:space:]]*(struct|class)[[:space:]]+${type}\b[^;]*$" --include='*.h' --include='*.cpp' . |
           sed -E 's|^\./([^/]+)/.*|\1|' | sort -u)
  if [[ -z "$owners" ]]; then
    echo "$file:$line: State<$type>: no folder declares $type" >&2
    status=1
    continue
  fi
  user=$(sed -E 's|^\./([^/]+)/.*|\1|' <<<"$file")
  if ! grep -qx "$user" <<<"$owners"; then
    echo "$file:$line: State<$type> is owned by $(tr '\n' ' ' <<<"$owners")and read from $user/" >&2
    status=1
  fi
  checked=$((checked + 1))
done < <(grep -rnoE 'State<[A-Za-z_:]+>' --include='*.h' --include='*.cpp' . | sed -E 's/State<(zeb::)?([A-Za-z_]+)>$/\2/')
if [[ $checked -eq 0 ]]; then
  echo "no State<T> lookups found under $src" >&2
  exit 1
fi
exit $status
