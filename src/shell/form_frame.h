// The entry form's frame: titles, markers and empty fields of the lines.
#pragma once

namespace zeb {

class Program;

// Line i (1 to 21) lives on screen row i + 2: the title in columns 1 to 14,
// a marker in column 15, the field in columns 16 to 15 + W, an end marker in
// column 16 + W. Puts the cursor on the first existing line, column 16.
void DrawForm(Program& prog);

}  // namespace zeb
