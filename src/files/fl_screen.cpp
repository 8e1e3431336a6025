/*
 * Writes text and moves the cursor on whichever page is active, looked up again on each call, and
 * waits on keys and the mouse by polling with an idle pause. Teletype carries its own row and
 * column between calls, so cursor moves made elsewhere do not shift where its next text lands.
 */
#include "files/fl_screen.h"

#include "lowlevel/lowlevel.h"
#include "shell/program.h"
#include "shell/windows.h"

namespace zeb::fl {

void PrintBlock(Program& prog, int column, std::span<const BlockLine> lines, int attr) {
  for (const BlockLine& line : lines) PrintAt(prog, line.row, column, line.text, attr);
}

void PrintAt(Program& prog, int row, int column, std::string_view text, int attr) {
  TextScreen& s = prog.platform.screen();
  const int page = s.activePage();
  s.SetCursor(page, row, column);
  PrintAttr(prog.platform, text, attr, page);
  // Ten characters from column 75 would put the cursor at 85, so it stops at column 80.
  const int after = column + static_cast<int>(text.size());
  s.SetCursor(page, row, after > kScreenColumns ? kScreenColumns : after);
}

void ClearScreen(Program& prog, int attr) {
  ClearRect(prog.platform, kWholeScreen, attr, prog.platform.screen().activePage());
  PlaceCursor(prog, kScreenTopLeft);
}

void PlaceCursor(Program& prog, ScreenPoint at) {
  TextScreen& s = prog.platform.screen();
  s.SetCursor(s.activePage(), at.row, at.column);
}

Teletype::Teletype(Program& prog, ScreenPoint at, int attr)
    : prog_(prog), row_(at.row), column_(at.column), attr_(attr) {
  PlaceCursor();
}

void Teletype::PlaceCursor() {
  TextScreen& s = prog_.platform.screen();
  s.SetCursor(s.activePage(), row_, column_);
}

void Teletype::Print(std::string_view text) {
  TextScreen& s = prog_.platform.screen();
  for (char c : text) {
    // The wrap waits for the next character: text ending in column 80 leaves column_ at 81, so a
    // following NewLine moves down one row, not two.
    if (column_ > kScreenColumns) NewLine();
    s.Put(s.activePage(), row_, column_, Cell{static_cast<uint8_t>(c), static_cast<uint8_t>(attr_)});
    ++column_;
  }
  PlaceCursor();
}

void Teletype::NewLine() {
  column_ = 1;
  if (row_ >= kScreenRows) {
    ScrollUp(prog_.platform, kWholeScreen, 1, prog_.platform.screen().activePage());
    row_ = kScreenRows;
  } else {
    ++row_;
  }
  PlaceCursor();
}

void EndClick(Program& prog) {
  Platform& p = prog.platform;
  for (;;) {
    int x = 0, y = 0, buttons = 0;
    p.mouse().Status(x, y, buttons);
    if (!(buttons & kLeftButtonDown)) break;
    p.IdleWait();
  }
  // Cleared only after release, so presses counted while the button was held go too.
  ClearMousePresses(prog.platform);
}

void WaitOneKey(Program& prog) {
  Platform& p = prog.platform;
  // Drops earlier clicks, which would otherwise end the wait at once.
  ClearMousePresses(prog.platform);
  for (;;) {
    if (!p.ReadKey().empty()) return;
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(p, kLeftButton, status, presses, x, y);
    if (presses > 0) return;
    p.IdleWait();
  }
}

}  // namespace zeb::fl
