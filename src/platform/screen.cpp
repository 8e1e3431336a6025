/*
 * Holds the text pages in memory and counts the changes a viewer would see. Coordinates are
 * checked first and then turned into indexes from 0, and ResolvePage settles the page number. The
 * cell and cursor setters return early when nothing differs; otherwise Touch raises the count, but
 * only for the page shown. Drawing on the hidden page therefore goes uncounted until SetVisualPage
 * brings it up.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zeb {

namespace {
bool InRange(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}
}  // namespace

TextScreen::TextScreen() = default;

int TextScreen::ResolvePage(int page) const {
  if (page < 0 || page >= kScreenPages) return visual_;
  return page;
}

Cell TextScreen::Get(int page, int row, int column) const {
  if (!InRange(row, column)) return Cell{};
  return pages_[ResolvePage(page)][row - 1][column - 1];
}

void TextScreen::Put(int page, int row, int column, Cell cell) {
  if (!InRange(row, column)) return;
  // Resolved before Touch, which compares with visual_ and would not match -1.
  page = ResolvePage(page);
  Cell& at = pages_[page][row - 1][column - 1];
  if (at == cell) return;
  at = cell;
  Touch(page);
}

void TextScreen::PutChar(int page, int row, int column, uint8_t ch) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  uint8_t& at = pages_[page][row - 1][column - 1].ch;
  if (at == ch) return;
  at = ch;
  Touch(page);
}

void TextScreen::PutAttr(int page, int row, int column, uint8_t attr) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  uint8_t& at = pages_[page][row - 1][column - 1].attr;
  if (at == attr) return;
  at = attr;
  Touch(page);
}

void TextScreen::SetActivePage(int page) {
  // No new generation: choosing where to write leaves the picture as it was.
  if (page >= 0 && page < kScreenPages) active_ = page;
}

void TextScreen::SetVisualPage(int page) {
  if (page >= 0 && page < kScreenPages && page != visual_) {
    visual_ = page;
    ++generation_;
  }
}

void TextScreen::SetCursor(int page, int row, int column) {
  page = ResolvePage(page);
  // Unlike cell writes, a position off the screen is moved to the nearest edge: column 81 becomes
  // 80.
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  CursorState& at = cursor_[page];
  if (at.row == row && at.column == column) return;
  at = {row, column};
  Touch(page);
}

void TextScreen::SetCursorVisible(bool on) {
  if (on != cursorVisible_) {
    cursorVisible_ = on;
    ++generation_;
  }
}

void TextScreen::SetCursorShape(int start, int end) {
  if (start == cursorStart_ && end == cursorEnd_) return;
  cursorStart_ = start;
  cursorEnd_ = end;
  ++generation_;
}

void TextScreen::ScrollUp(int page, int top, int bottom, int left, int right, int lines) {
  if (!InRange(top, left) || !InRange(bottom, right) || top > bottom || left > right || lines <= 0) return;
  page = ResolvePage(page);
  PageCells& cells = pages_[page];
  // More lines than the rectangle has rows blanks all of it, as the copy loop then does not run.
  lines = std::min(lines, bottom - top + 1);
  const size_t width = static_cast<size_t>(right - left + 1);
  // For rows 5 to 10 and 2 lines, rows 5 to 8 take the cells of 7 to 10, and 9 and 10 are blanked.
  // Going downwards reads each source row before it is overwritten.
  for (int row = top; row <= bottom - lines; ++row)
    std::copy_n(&cells[row + lines - 1][left - 1], width, &cells[row - 1][left - 1]);
  for (int row = bottom - lines + 1; row <= bottom; ++row)
    for (size_t c = 0; c < width; ++c) cells[row - 1][left - 1 + c].ch = ' ';
  Touch(page);
}

std::string TextScreen::RowText(int page, int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  // Trailing blanks are kept, and the text can exceed 80 bytes, as CP437 codes above 127 need
  // several bytes in UTF-8.
  for (const Cell& c : pages_[ResolvePage(page)][row - 1]) out += Cp437ToUtf8(c.ch);
  return out;
}

}  // namespace zeb
