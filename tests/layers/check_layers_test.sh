#!/usr/bin/env bash
# scripts/check_layers.sh on small trees made here, one case a row: an
# include of the same folder or one below passes; one that points up, one
# across subsystems, one into or out of the picture viewer, one to a folder
# of no layer and a folder of no layer fail, naming the file and line; an
# include across subsystems passes once the allow-list names it.
# usage: check_layers_test.sh PATH/TO/check_layers.sh
set -uo pipefail
check=${1:?usage: check_layers_test.sh PATH/TO/check_layers.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED_STATUS FILE INCLUDE ALLOW_LINE MESSAGE_PATTERN
case_() {
  local name=$1 expected=$2 file=$3 include=$4 allowLine=$5 pattern=$6
  local tree="$work/$name"
  mkdir -p "$tree/src/platform" "$tree/src/shell" "$tree/src/search"
  # A tree that keeps its layers: the planted include is the only fault.
  printf '#pragma once\n' >"$tree/src/platform/files.h"
  printf '#include "platform/files.h"\n' >"$tree/src/shell/program.h"
  printf '#include "shell/program.h"\n#include "platform/files.h"\n' >"$tree/src/search/search.h"
  mkdir -p "$tree/src/$(dirname "$file")"
  printf '// planted\n#include <string>\n#include "%s"\n' "$include" >>"$tree/src/$file"
  printf '# FOLDER HEADER  # why\n%s\n' "$allowLine" >"$tree/allowed.txt"
  local out status
  out=$(bash "$check" "$tree/src" "$tree/allowed.txt" 2>&1)
  status=$?
  if [[ $status -ne $expected ]]; then
    echo "FAIL $name: status $status, expected $expected; output:"; echo "$out"
    failures=$((failures + 1))
  elif [[ -n "$pattern" ]] && ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: output lacks /$pattern/:"; echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

#     name                  status file                   include                 allow-list line                   message
case_ same_folder           0 shell/menus.cpp          shell/program.h         ""                                ""
case_ downward              0 search/search_runs.cpp   platform/files.h        ""                                ""
case_ generated_file        0 shell/help.cpp           shipped_help.inc        ""                                ""
case_ upward                1 platform/files.cpp       shell/program.h         ""                                '^platform/files\.cpp:3: includes "shell/program\.h": shell/ is above platform/$'
case_ upward_to_subsystem   1 shell/startup.cpp        search/search.h         ""                                '^shell/startup\.cpp:3: .*search/ is above shell/'
case_ upward_to_app         1 search/search_runs.cpp   app/router.h            ""                                'app/ is above search/'
case_ across_subsystems     1 report/report.cpp        search/search.h         ""                                '^report/report\.cpp:3: includes "search/search\.h": search/ and report/ are side by side$'
case_ across_allowed        0 report/report.cpp        search/search.h         "report search/search.h  # why"   ""
case_ allowed_other_header  1 report/report.cpp        search/search.h         "report search/output.h  # why"   'side by side'
case_ allowed_other_folder  1 report/report.cpp        search/search.h         "index search/search.h  # why"    'side by side'
case_ store_beside_dbase    1 store/codec.cpp          dbase/dbf_file.h        ""                                'dbase/ and store/ are side by side'
case_ into_viewer           1 shell/startup.cpp        viewer/pcx.h            ""                                'viewer/ is a program of its own'
case_ out_of_viewer         1 viewer/pcx.cpp           platform/files.h        ""                                'viewer/ is a program of its own'
case_ unknown_header_folder 1 shell/startup.cpp        gadgets/widget.h        ""                                'gadgets/ is no folder of a layer'
case_ folder_of_no_layer    1 gadgets/widget.cpp       platform/files.h        ""                                'gadgets/: a folder of no layer'
case_ stale_allow_entry     0 shell/menus.cpp          shell/program.h         "index entry/entry.h  # gone"     'no longer used'

if [[ $failures -ne 0 ]]; then
  echo "$failures case(s) failed"
  exit 1
fi
