// The entry form's frame: titles, markers and empty fields of the lines.
#pragma once

#include "lowlevel/lowlevel.h"

namespace zeb {

class Program;

// The entry form's insert flag, " INS " over the start of the rule above the
// form (row 2), wherever the form or the main screen shows it.
constexpr ScreenPoint kFormInsertFlagAt{2, 1};

// Line i (1 to 21) lives on screen row i + 2: the title in columns 1 to 14,
// a marker in column 15, the field in columns 16 to 15 + W, an end marker in
// column 16 + W. Puts the cursor on the first existing line, column 16.
void DrawForm(Program& prog);

}  // namespace zeb
