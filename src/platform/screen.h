// The text screen the program sees: two pages of 25 x 80 cells.
//
// Each cell holds a CP437 character byte and a DOS attribute byte
// (background x 16 + foreground, blink bit 128). One page is written to
// (the active page), one is shown (the visual page). Each page keeps its own
// cursor position, as the PC's video BIOS does; visibility and shape are
// one setting of the adapter. Only the screen routines of the low-level layer
// write cells; a backend shows the visual page.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zeb {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenPages = 2;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

using PageCells = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

struct CursorState {
  int row = 1;  // 1..25
  int column = 1;  // 1..80
};

class TextScreen {
 public:
  TextScreen();

  // Cell access; rows and columns count from 1. Out-of-range coordinates
  // are ignored on writes and read as a blank in attribute 7.
  Cell Get(int page, int row, int column) const;
  void Put(int page, int row, int column, Cell cell);
  void PutChar(int page, int row, int column, uint8_t ch);
  void PutAttr(int page, int row, int column, uint8_t attr);

  // Page arguments of -1 mean the page now shown.
  int ResolvePage(int page) const;
  int activePage() const { return active_; }
  int visualPage() const { return visual_; }
  void SetActivePage(int page);
  void SetVisualPage(int page);

  CursorState cursor(int page) const { return cursor_[ResolvePage(page)]; }
  // The cursor of the active page, where text is printed.
  CursorState& activeCursor() { return cursor_[active_]; }
  void SetCursor(int page, int row, int column);
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool on);
  int cursorStart() const { return cursorStart_; }
  int cursorEnd() const { return cursorEnd_; }
  void SetCursorShape(int start, int end);

  const PageCells& page(int page) const { return pages_[ResolvePage(page)]; }

  // Moves the cells of rows top + lines .. bottom, columns left .. right,
  // up by `lines` rows at once and blanks the characters of the rows left
  // free (their attributes stay). The rectangle must lie on the screen.
  void ScrollUp(int page, int top, int bottom, int left, int right, int lines);

  // A row as UTF-8 text, or one cell's attribute: what a test reads back.
  std::string RowText(int page, int row) const;
  uint8_t AttrAt(int page, int row, int column) const { return Get(page, row, column).attr; }

  // Increases with every change that the shown picture may depend on, so a
  // backend can tell whether there is anything to send. Writing what a cell,
  // the cursor or its shape already holds is no change.
  uint64_t generation() const { return generation_; }

 private:
  void Touch(int page) {
    if (page == visual_) ++generation_;
  }

  std::array<PageCells, kScreenPages> pages_{};
  std::array<CursorState, kScreenPages> cursor_{};
  int active_ = 0;
  int visual_ = 0;
  bool cursorVisible_ = false;
  int cursorStart_ = 6;
  int cursorEnd_ = 7;
  uint64_t generation_ = 1;
};

}  // namespace zeb
