#!/usr/bin/env bash
# The terminal writer: $BENCH_ENTRIES / 1000 pictures of a CP437 screen
# (frames, shades, accented letters, two colours), each changing every cell,
# then as many changing one cell, shown on a pseudo-terminal under
# TERM=xterm-256color, against ncursesw's refresh() drawing the same
# pictures, in interleaved pairs; under a UTF-8 locale (screen_paint_*) and
# under C (screen_paint_ascii_*, lines from the terminal's line-drawing set).
# Each side must have drawn every picture and sent at least one byte a cell
# for each whole-screen picture.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib.sh"
bin="$BENCH_BUILD/bench/platform/screen_paint"
frames=$(( BENCH_ENTRIES / 1000 ))
[ "$frames" -ge 10 ] || frames=10
for c in "screen_paint_$BENCH_SIZE:C.UTF-8" "screen_paint_ascii_$BENCH_SIZE:C"; do
  name=${c%%:*}
  lang=${c#*:}
  zeb_paint() { "$bin" zeb "$frames" "$lang"; }
  peer_paint() { "$bin" ncurses "$frames" "$lang"; }
  read -r zeb_drawn zeb_bytes <<<"$(zeb_paint)"
  read -r peer_drawn peer_bytes <<<"$(peer_paint)"
  same_count "$name" "$zeb_drawn" "$peer_drawn"
  for b in "$zeb_bytes" "$peer_bytes"; do
    if [ "$b" -lt $(( frames * 2000 )) ]; then
      echo "$name: the terminal got $b bytes for $frames whole pictures" >&2
      exit 1
    fi
  done
  paired zeb_paint peer_paint
  bench_line "$name" "$ZEB_MEDIAN" "$PEER_MEDIAN" "pictures=$zeb_drawn zeb_bytes=$zeb_bytes peer_bytes=$peer_bytes $(spread)"
done
