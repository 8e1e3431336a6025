// Message blocks written as data: rows of text that a screen prints at
// fixed places, one table per block instead of one print per row.
#pragma once

#include <span>
#include <string_view>

#include "lowlevel/lowlevel.h"

namespace zeb {

// One row of a message block; the block gives the column.
struct TextRow {
  int row;
  std::string_view text;
};

// Prints each row of a block at its row and the block's column.
inline void PrintRows(Platform& p, int column, std::span<const TextRow> rows, int attr) {
  for (const TextRow& r : rows) PrintAt(p, r.row, column, r.text, attr);
}

// A text of a screen and where it starts: the labels of a key bar, the
// pieces of a menu.
struct PlacedText {
  ScreenPoint at;
  std::string_view text;
};

// Prints each text at its place, in the order of the table.
inline void PrintTexts(Platform& p, std::span<const PlacedText> texts, int attr) {
  for (const PlacedText& t : texts) PrintAt(p, t.at, t.text, attr);
}

}  // namespace zeb
