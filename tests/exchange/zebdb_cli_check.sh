#!/usr/bin/env bash
# zebdb's command line: the help text, the exit statuses (0 success, 1 a bad
# file, 2 bad arguments) and errors that name the file and the row.
# zebdb_cli_check.sh ZEBDB SAMPLES_DIR
set -uo pipefail
zebdb=$1
samples=$2
completion=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/exchange" && pwd)/zebdb.bash-completion
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples"/BOOKS* "$samples"/MAILLIST.* "$work"/
cd "$work" || exit 1
failures=0
expect() {  # expect STATUS PATTERN CMD...: exit status and a line of the output
  local want=$1 pattern=$2 out status
  shift 2
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL: $* -> status $status (want $want), output:"
    echo "$out" | head -5
    failures=$((failures + 1))
  fi
}
# The help lists every command, each with an example.
expect 0 "zebdb export BOOKS > books.csv" "$zebdb" --help
for command in export import check ndx dbf; do
  expect 0 "^        zebdb $command " "$zebdb" --help
done
expect 2 "zebdb export CATALOG" "$zebdb"
# The version; a command's own help on standard output; unknown commands
# and options are bad arguments with a hint.
expect 0 "^zebdb [0-9][0-9.]*$" "$zebdb" --version
for command in export import check ndx dbf; do
  expect 0 "^  zebdb $command " "$zebdb" "$command" --help
  out=$("$zebdb" "$command" --help 2>/dev/null)
  if grep -q "^  zebdb \(export\|import\|check\|ndx\|dbf\) " <<<"$out" &&
     [ "$(grep -c "^  zebdb [a-z]" <<<"$out")" != 1 ]; then
    echo "FAIL: zebdb $command --help shows more than its own command"; failures=$((failures + 1))
  fi
done
expect 0 "^  zebdb import FILE CATALOG" "$zebdb" help import
expect 2 "unknown command bogus (the commands are export, import, check, ndx and dbf; zebdb --help" "$zebdb" bogus
expect 2 "unknown command --bogus" "$zebdb" --bogus
expect 2 "unknown option --nope" "$zebdb" import x.csv NEW --nope
expect 2 "width N of 1 to 64" "$zebdb" import x.csv NEW --width TITLE=65
expect 2 "one character (or tab)" "$zebdb" import x.csv NEW --delimiter ab
expect 2 "--dbf writes a file" "$zebdb" export BOOKS --dbf
expect 2 "unknown option --xml" "$zebdb" export BOOKS --xml
expect 2 "choose one of --csv" "$zebdb" export BOOKS --csv --json
expect 2 "choose one of --sorted and --index N" "$zebdb" export BOOKS --sorted --index 1
expect 2 "the line number must be 1 to 21" "$zebdb" export BOOKS --index 22
expect 2 "give the file to read" "$zebdb" import only.csv
expect 2 "utf-8 or cp1252" "$zebdb" import x.csv NEW --encoding latin9
expect 2 "may not hold the digits 1 to 9" "$zebdb" import x.csv NEW2
expect 1 "NOPE.DAT: no such catalog" "$zebdb" export NOPE
expect 1 "MAILLIST.SET: no sort is in force" "$zebdb" export MAILLIST --sorted
# The books are sorted by author, then title, and their indexes are sound.
expect 0 '^84,A Last Meadow and Other Stories,"Abbott, Miriam",' "$zebdb" export BOOKS --sorted
first=$("$zebdb" export BOOKS --sorted | sed -n 2p)
[ "${first%%,*}" = 84 ] || { echo "FAIL: the sorted export starts with: $first"; failures=$((failures + 1)); }
expect 0 "^BOOKSX02.NDX: sound" "$zebdb" check BOOKSX01.NDX BOOKSX02.NDX
# A catalog is checked whole: its indexes against its entries.
expect 0 "^BOOKSX02.NDX: sound, 200 keys, one for each entry" "$zebdb" check BOOKS
expect 0 "^BOOKS: sound" "$zebdb" check BOOKS.DAT
# Entry numbers far apart would make a file of empty records.
printf 'entry,A\n16777216,x\n' > gaps.csv
expect 1 "give --allow-gaps" "$zebdb" import gaps.csv GAPS --titles-from-header
ls GAPS* >/dev/null 2>&1 && { echo "FAIL: a refused import left files"; failures=$((failures + 1)); }
expect 0 "^entry,TITLE," "$zebdb" export BOOKS
expect 0 "^entry,TITLE," "$zebdb" export "$work/books.dat"
printf 'A,B\n1,2\n"3,4\n' > bad.csv
expect 1 "bad.csv: row 3: not valid CSV" "$zebdb" import bad.csv NEW --titles-from-header
"$zebdb" export BOOKS > books.csv
expect 1 "BOOKS.DAT: exists" "$zebdb" import books.csv BOOKS --titles-from-header
expect 0 "NEWBOOKS: 200 entries of" "$zebdb" import books.csv NEWBOOKS --titles-from-header
expect 0 "^1,Pride and Prejudice" "$zebdb" export NEWBOOKS
# Without options: export, import and export again give the same file.
"$zebdb" import books.csv PLAIN 2>/dev/null
"$zebdb" export PLAIN | cmp -s - books.csv || { echo "FAIL: export, import, export without options differ"; failures=$((failures + 1)); }
# A failed write to standard output is an error, not a success.
if [ -w /dev/full ]; then
  "$zebdb" export BOOKS > /dev/full 2>/dev/null
  [ $? = 1 ] || { echo "FAIL: export to a full disk did not exit 1"; failures=$((failures + 1)); }
fi
# Standard streams: - is standard input for import and standard output for
# export; an export read back from a pipe gives the same file.
"$zebdb" export BOOKS - --json | "$zebdb" import - PIPED 2>/dev/null
"$zebdb" export PIPED > piped.csv
"$zebdb" export BOOKS > books2.csv
cmp -s piped.csv books2.csv || { echo "FAIL: export --json | import - | export differs from export"; failures=$((failures + 1)); }
# A file named on the command line, its format from its extension.
"$zebdb" export BOOKS books.tsv && head -c 12 books.tsv | grep -q "^entry	TITLE" ||
  { echo "FAIL: export BOOKS books.tsv wrote no TSV"; failures=$((failures + 1)); }
# Bash completion: the commands, a command's options, the values of
# --encoding, and the files a command takes.
complete_words() {  # complete_words WORD...: what completing the last word offers
  bash -c 'shopt -s extglob; source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zebdb; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd" "' \
    _ "$completion" "$@"
}
check_completion() {  # check_completion EXPECTED WORD...
  local want=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "FAIL: completing '$*' gave '$got', not '$want'"; failures=$((failures + 1)); }
}
check_completion "export" zebdb ex
check_completion "import" zebdb im
check_completion "--decimal-comma --delimiter" zebdb import books.csv NEW --de
check_completion "utf-8" zebdb import books.csv NEW --encoding u
check_completion "--deleted" zebdb export BOOKS --del
check_completion "BOOKSX01.NDX BOOKSX02.NDX" zebdb check BOOKSX
[ "$failures" = 0 ]
