// QEDIT, the memo editor: a full-screen text window with word wrap, insert
// and overwrite modes, paragraph reflow, line insertion and deletion and a
// help box.
#pragma once

#include <string>
#include <vector>

namespace zeb {

class Program;

// Edits `lines` in place; lines[1] .. lines[lines.size() - 1] are the text
// (element 0 is unused; the memo caller passes lines 1 to 20). The caller
// places the cursor where the frame's top-left corner goes. The editor uses
// its fixed geometry whatever the caller passes, and writes it back into
// the arguments. `action` is 1 on entry and 3 while the editor runs; on Esc
// the screen under the editor is restored only when `action` is 0.
void QEdit(Program& prog, std::vector<std::string>& lines, int& width, int& height, int& margin, int& frame,
           int& colour, int& action);

}  // namespace zeb
