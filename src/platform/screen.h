// The text screen the program sees: two pages of 25 x 80 cells.
//
// Each cell holds one Unicode character and a DOS attribute byte
// (background x 16 + foreground, blink bit 128). One page is written to
// (the active page), one is shown (the visual page). Each page keeps its own
// cursor position, as the PC's video BIOS does; visibility and shape are
// one setting of the adapter. Only the screen routines of the low-level layer
// write cells; a backend shows the visual page.
//
// Characters in cells:
// - The screens are drawn in CP437 bytes. A byte written to a cell (a `char`
//   or `uint8_t`, or an `int` 0-255) is stored as its Unicode character
//   (kCp437Characters: the IBM glyphs for 1-31 and 127, CP437's letters,
//   lines and shades above 127, code 0 as U+0000, shown as a blank), and
//   `Cell::Cp437()` reads it back as that byte. A `char32_t` is stored as it
//   is: Unicode text goes into cells as characters (lowlevel's PrintUtf8).
// - A double-width character (CJK ideographs, Hangul, full-width forms, most
//   emoji: CharacterWidth 2) takes two cells: the lead cell holds the
//   character, the cell to its right holds kWideTail. It never breaks the
//   80-column grid: a double-width character without its tail cell (at
//   column 80, where only one cell was left, or after the tail was written
//   over) is shown as one replacement character (U+FFFD) in its own cell,
//   and a tail cell without its lead is shown as a blank. ShowRow says what
//   each cell shows; the terminal and the tests read the screen through it.
// - A character that takes no cell of its own (a combining mark, a control
//   character: CharacterWidth 0) is shown as the replacement character when
//   it stands in a cell; the writers of Unicode text join a combining mark to
//   the character before it instead (ComposeCharacters) or leave it out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace zeb {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenPages = 2;

// The right half of a double-width character: the cell after its lead.
// Beyond Unicode, so never a character of a text.
constexpr char32_t kWideTail = 0x110000;
// What stands for a character that cannot be shown in its cell.
constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Cell {
  char32_t character = U' ';  // a Unicode character, or kWideTail
  uint8_t attr = 7;

  constexpr Cell() = default;
  // A Unicode character.
  constexpr Cell(char32_t c, uint8_t a) : character(c), attr(a) {}
  // A CP437 code: its Unicode character (kCp437Characters).
  constexpr Cell(uint8_t cp437, uint8_t a) : character(kCp437Characters[cp437]), attr(a) {}
  constexpr Cell(char cp437, uint8_t a) : Cell(static_cast<uint8_t>(cp437), a) {}
  constexpr Cell(int cp437, uint8_t a) : Cell(static_cast<uint8_t>(cp437), a) {}

  // The CP437 code of the character, or -1 where CP437 has none (and for a
  // wide character's tail).
  int Cp437() const;
  bool operator==(const Cell&) const = default;
};

using RowCells = std::array<Cell, kScreenColumns>;
using PageCells = std::array<RowCells, kScreenRows>;

// How many cells a character takes on a terminal (wcwidth in a UTF-8
// locale): 1, 2 for a double-width character, 0 for one that takes none of
// its own (combining marks, zero-width and control characters, and
// anything beyond Unicode).
int CharacterWidth(char32_t c);

// The single character Unicode composes of a character and a combining
// mark that follows it ('e' and U+0302 make U+00EA, U+00EA and U+0303 make
// U+1EC5), or 0 when there is none.
char32_t ComposeCharacters(char32_t base, char32_t mark);

// The cells a UTF-8 text takes where it has room (PrintUtf8 in lowlevel.h):
// 2 for each double-width character, 1 for each other (a malformed byte and
// a control character are one replacement character), 0 for a combining
// mark.
int Utf8Cells(std::string_view utf8);

// What one cell shows: its character (a blank for U+0000, the replacement
// character for one that cannot stand there, kWideTail for the right half
// of the double-width character the cell before shows) and its attribute
// (a tail shows in its lead's).
using ShownCell = Cell;
using ShownRow = RowCells;

// What a row of cells shows, by the rules at the top of this file. Where
// `wide` is false (a terminal that cannot show double-width characters) a
// double-width character shows as the replacement character and its tail as
// a blank.
void ShowRow(const RowCells& row, bool wide, ShownRow& out);

struct CursorState {
  int row = 1;  // 1..25
  int column = 1;  // 1..80
};

class TextScreen {
 public:
  TextScreen();

  // Cell access; rows and columns count from 1. Out-of-range coordinates
  // are ignored on writes and read as a blank in attribute 7. PutChar
  // writes a CP437 code's character, PutCharacter a Unicode character; both
  // keep the cell's attribute.
  Cell Get(int page, int row, int column) const;
  void Put(int page, int row, int column, Cell cell);
  void PutChar(int page, int row, int column, uint8_t cp437);
  void PutCharacter(int page, int row, int column, char32_t character);
  // Writes Unicode text (UTF-8) from a cell on, going on at the start of
  // the next row past column 80, in at most `maxCells` cells; an `attr` of
  // -1 keeps the cells' attributes. Returns the number of cells written.
  // How characters go into cells is lowlevel's PrintUtf8 (lowlevel.h), which
  // writes at the cursor through this.
  int PutUtf8(int page, int row, int column, std::string_view utf8, int attr,
              int maxCells = kScreenRows * kScreenColumns);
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

  // A row as UTF-8 text, as ShowRow shows it (a wide character's tail adds
  // nothing), or one cell's attribute: what a test reads back.
  std::string RowText(int page, int row) const;
  // `length` cells from a cell on, one CP437 byte for each cell whose
  // character CP437 has, the UTF-8 text of any other character (a wide
  // character's tail adds nothing).
  std::string CellsText(int page, int row, int column, int length) const;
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
