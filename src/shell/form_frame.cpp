#include "shell/form_frame.h"

#include "shell/program.h"

namespace zeb {

// The double line above the form, and the insert flag printed over it.
constexpr ScreenPoint kFrameBarAt{2, 1};
constexpr ScreenPoint kInsertFlagAt{2, 1};

void DrawForm(Program& prog) {
  Platform& p = prog.platform;
  const Colours& c = prog.state.colours;
  prog.state.CursorRow = 0;
  prog.state.CursorColumn = 16;
  PrintAt(p, kFrameBarAt, std::string(20, '\xCD'), prog.LineAttr());
  for (int i = 1; i <= 21; ++i) {
    const int w = prog.store.LineWidth(i);
    if (w < 1 || w > 64) continue;
    const int row = i + 2;
    if (prog.state.CursorRow == 0) prog.state.CursorRow = row;
    std::string title = prog.format.LineTitle[static_cast<size_t>(i)];
    title.resize(14, ' ');
    PrintAt(p, row, 1, title, prog.TextAttr());
    PrintAt(p, row, 15, "\x11", Program::Attr(c.accent, c.background));
    PrintAt(p, row, 16, std::string(static_cast<size_t>(w), '\xB1'), Program::Attr(c.accent, c.text));
    PrintAt(p, row, 16 + w, prog.format.IsValueLine(i) ? "\xF0" : "\x10", Program::Attr(c.accent, c.background));
    if (prog.format.IsIndexedLine(i)) PrintAt(p, row, 15, "\x0F", Program::Attr(c.text, c.accent));
  }
  if (prog.state.CursorRow == 0) prog.state.CursorRow = 3;
  if (prog.state.insertMode) PrintAt(p, kInsertFlagAt, " INS ", prog.LineAttr());
}

}  // namespace zeb
