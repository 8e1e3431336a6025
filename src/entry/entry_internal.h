// Pieces the entry form and its commands share inside src/entry.
#pragma once

#include <string_view>
#include <vector>

#include "lowlevel/lowlevel.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;

namespace entry_detail {

// The width of a line that exists (1 to 64), else 0.
int Width(Program& prog, int line);
// The line the cursor stands on and its width.
int CursorLine(Program& prog);
int CursorWidth(Program& prog);
// A column before position 2: beep, position 1. A column beyond the line's
// end: beep, the last position.
void ClampLeft(Program& prog);
void ClampRight(Program& prog);
// The next row holding a line in a direction (+1 down, -1 up), wrapping.
int NextLineRow(Program& prog, int row, int step);
// Down: the next line, the column clamped to its end. Up likewise.
void MoveDown(Program& prog);
void MoveUp(Program& prog);
// How a stored character is shown: control codes (below 32) as blanks,
// every other character as it is.
unsigned char ShownCharacter(unsigned char c);
// Puts `text` into the cursor's line from the cursor on, printing it in
// reverse colours, up to the line's last position; then the column goes
// back to 16 and the cursor moves down.
void TypeText(Program& prog, std::string_view text);

// " Push any key... " with the cursor at a place of the window, then a key
// or a left-button press.
void WaitAnyKeyAt(Program& prog, ScreenPoint at);

// Keeps the record buffer while other records are read and written.
struct KeepRecord {
  explicit KeepRecord(CatalogStore& s);
  void Restore();
  CatalogStore& store;
  std::vector<uint8_t> bytes;
};

}  // namespace entry_detail
}  // namespace zeb
