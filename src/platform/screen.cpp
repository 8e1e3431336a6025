#include "platform/screen.h"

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
  page = ResolvePage(page);
  pages_[page][row - 1][column - 1] = cell;
  Touch(page);
}

void TextScreen::PutChar(int page, int row, int column, uint8_t ch) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  pages_[page][row - 1][column - 1].ch = ch;
  Touch(page);
}

void TextScreen::PutAttr(int page, int row, int column, uint8_t attr) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  pages_[page][row - 1][column - 1].attr = attr;
  Touch(page);
}

void TextScreen::SetActivePage(int page) {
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
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  cursor_[page] = {row, column};
  Touch(page);
}

void TextScreen::SetCursorVisible(bool on) {
  if (on != cursorVisible_) {
    cursorVisible_ = on;
    ++generation_;
  }
}

void TextScreen::SetCursorShape(int start, int end) {
  cursorStart_ = start;
  cursorEnd_ = end;
  ++generation_;
}

std::string TextScreen::RowText(int page, int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (const Cell& c : pages_[ResolvePage(page)][row - 1]) out += Cp437ToUtf8(c.ch);
  return out;
}

}  // namespace zeb
