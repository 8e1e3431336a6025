// Pieces the index screens share.
#pragma once

#include <string>
#include <string_view>

#include "lowlevel/lowlevel.h"
#include "platform/platform.h"

namespace zeb {

class Program;

// The text of the standard windows and the full screens of this folder:
// 7 on 0.
constexpr int kWindowTextAttr = 7;


// The cursor of the page shown to a position.
inline void CursorAt(Platform& p, ScreenPoint at) { p.screen().SetCursor(-1, at.row, at.column); }
// The cursor just after a text printed at `at`.
inline void CursorAfter(Platform& p, ScreenPoint at, std::string_view text) {
  CursorAt(p, {at.row, at.column + static_cast<int>(text.size())});
}

// A kit status as the screens print it: one leading and one trailing blank.
std::string FormatStatus(int status);

// The catalog the settings file names, as the start-up set-up finds it:
// its stem (the stored name cut at its first blank and first ".").
std::string CatalogStemFromSettings(Program& prog);

// Reopens the entry file of a stem for the shell.
void ReopenEntryFile(Program& prog, const std::string& stem);

}  // namespace zeb
