// Screen helpers the FL screens share: printing at a cell, printing as a
// line printer does (wrapping at column 80 and scrolling the screen up past
// row 25), and the one-key waits.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lowlevel/lowlevel.h"

namespace zeb {

class Program;

namespace fl {

// Prints at row, column of the active page; the cursor is left after the
// text (on the same row).
void PrintAt(Program& prog, int row, int column, std::string_view text, int attr);
inline void PrintAt(Program& prog, ScreenPoint at, std::string_view text, int attr) {
  PrintAt(prog, at.row, at.column, text, attr);
}
// Positions the file screens share.
constexpr ScreenPoint kScreenTopLeft{1, 1};
constexpr ScreenPoint kMessageAt{23, 5};        // a one-line message that waits for a key
constexpr ScreenPoint kNamePromptAt{20, 5};     // the prompt for a typed name
constexpr ScreenPoint kListHelpAt{3, 5};        // the two rows of help above a file list
constexpr ScreenPoint kListHelpSecondAt{kListHelpAt.row + 1, kListHelpAt.column};
constexpr ScreenPoint kShadeBarTitleAt{1, 27};  // a utility's title on the shade bar
constexpr ScreenPoint kSelectHelpAt{5, 5};      // the line above a utility's file list
constexpr ScreenPoint kFromAt{1, 2};            // the transfer screen's two catalogs
constexpr ScreenPoint kToAt{1, 46};
// A text of a screen block and its row; the block gives the column.
struct BlockLine {
  int row;
  std::string_view text;
};
// Prints each line of a block at its row and the block's column.
void PrintBlock(Program& prog, int column, std::span<const BlockLine> lines, int attr);
// Blanks the whole active page in the attribute and puts the cursor at 1, 1.
void ClearScreen(Program& prog, int attr);
// Places the active page's cursor: where a list or a field starts.
void PlaceCursor(Program& prog, ScreenPoint at);

// Prints from a starting cell the way a line printer does: text wraps at
// column 80, and a line below row 25 scrolls the whole screen up one row.
class Teletype {
 public:
  Teletype(Program& prog, ScreenPoint at, int attr);
  void Print(std::string_view text);
  void NewLine();
  void PrintLine(std::string_view text) {
    Print(text);
    NewLine();
  }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void PlaceCursor();
  Program& prog_;
  int row_, column_, attr_;
};

// Waits for one key (taken) or a press of the left button (counted and
// cleared), sleeping meanwhile.
void WaitOneKey(Program& prog);
// Waits until the left button is up and forgets the presses counted, so that
// the click that ended a field does nothing more.
void EndClick(Program& prog);


// Whether the cell at row, column lies inside the rectangle.
inline bool Holds(const Rect& r, int row, int column) {
  return row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
}

}  // namespace fl
}  // namespace zeb
