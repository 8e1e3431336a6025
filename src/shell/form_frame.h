// The entry form's frame: titles, markers and empty fields of the lines.
#pragma once

#include "lowlevel/lowlevel.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;

// --- The form's geometry -----------------------------------------------------------
// Line i (1 to 21) on row FormRow(i); position p (0, the marker, to 64) of
// a line at column FieldColumn(p).
constexpr int kFirstFormRow = 3;                               // line 1
constexpr int kLastFormRow = kFirstFormRow + kLineCount - 1;   // line 21
constexpr int kMarkerColumn = 15;                              // position 0, before the field
constexpr int FormRow(int line) { return kFirstFormRow + line - 1; }
constexpr int LineOfRow(int row) { return row - kFirstFormRow + 1; }
constexpr int FieldColumn(int pos) { return kMarkerColumn + pos; }
constexpr int PositionOfColumn(int column) { return column - kMarkerColumn; }
constexpr int kFieldColumn = FieldColumn(1);                   // every line's first position
constexpr ScreenPoint FormCell(int line, int pos) { return {FormRow(line), FieldColumn(pos)}; }

// The entry form's insert flag, " INS " over the start of the rule above the
// form (row 2), wherever the form or the main screen shows it.
constexpr ScreenPoint kFormInsertFlagAt{2, 1};

// Line i (1 to 21) lives on screen row i + 2: the title in columns 1 to 14,
// a marker in column 15, the field in columns 16 to 15 + W, an end marker in
// column 16 + W. Puts the cursor on the first existing line, column 16.
void DrawForm(Program& prog);

}  // namespace zeb
