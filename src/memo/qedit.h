// QEDIT, the memo editor: a full-screen text window with word wrap, insert
// and overwrite modes, paragraph reflow, line insertion and deletion and a
// help box.
#pragma once

#include <string>
#include <vector>

namespace zeb {

class Program;
struct Modules;

// Edits `lines` in place; lines[1] .. lines[lines.size() - 1] are the text
// (element 0 is unused; the memo caller passes lines 1 to 20). The caller
// places the cursor where the frame's top-left corner goes. The editor uses
// its fixed geometry whatever the caller passes, and writes it back into
// the arguments. `action` is 1 on entry and 3 while the editor runs; on Esc
// the screen under the editor is restored only when `action` is 0.
//
// The value the caller passes in `action` decides the restore: 0 restores
// the screen under the frame, any other value (the memo command's) leaves
// the editor's screen for the caller to redraw; the editor returns with 3.
// Trailing blanks of the lines are taken as padding and dropped. A key that
// would need a line the array has no room for, or make a line's text longer
// than the 71 characters a memo line holds, is refused with a beep.
void QEdit(Program& prog, std::vector<std::string>& lines, int& width, int& height, int& margin, int& frame,
           int& colour, int& action);

// Sets the memo editor hook (QEdit), which the entry form's memo command
// opens.
void InstallMemoModules(Modules& modules);

}  // namespace zeb
