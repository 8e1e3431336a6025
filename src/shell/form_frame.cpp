/*
 * Paints the empty entry form from the store's line widths and the format's titles, leaving the
 * cursor position in the shared state for the key loop to apply.
 */
#include "shell/form_frame.h"

#include "shell/program.h"

namespace zeb {

namespace {

// The double line above the form (the insert flag prints over it).
constexpr ScreenPoint kFrameBarAt{2, 1};
constexpr int kFrameBarLength = 20;
// A line's title, left of its marker.
constexpr int kFrameTitleColumn = 1;
constexpr size_t kFrameTitleWidth = 14;

}  // namespace

void DrawForm(Program& prog) {
  Platform& p = prog.platform;
  const Colours& c = prog.state.colours;
  // Row 0 stands for "no line drawn yet", so only the first line drawn sets it.
  prog.state.CursorRow = 0;
  prog.state.CursorColumn = kFieldColumn;
  PrintAt(p, kFrameBarAt, std::string(kFrameBarLength, '\xCD'), prog.LineAttr());
  for (int i = 1; i <= kLineCount; ++i) {
    const int w = prog.store.LineWidth(i);
    // A skipped line leaves its row blank; later lines do not move up.
    if (w < 1 || w > kMaxLineWidth) continue;
    const int row = FormRow(i);
    if (prog.state.CursorRow == 0) prog.state.CursorRow = row;
    std::string title = prog.format.LineTitle[static_cast<size_t>(i)];
    title.resize(kFrameTitleWidth, ' ');
    PrintAt(p, row, kFrameTitleColumn, title, prog.TextAttr());
    PrintAt(p, row, kMarkerColumn, "\x11", Program::Attr(c.accent, c.background));
    PrintAt(p, row, kFieldColumn, std::string(static_cast<size_t>(w), '\xB1'), Program::Attr(c.accent, c.text));
    // With w = 30 the field fills columns 16 to 45 and this marker lands in 46.
    PrintAt(p, row, FieldColumn(w + 1), prog.format.IsValueLine(i) ? "\xF0" : "\x10",
            Program::Attr(c.accent, c.background));
    if (prog.format.IsIndexedLine(i)) PrintAt(p, row, kMarkerColumn, "\x0F", Program::Attr(c.text, c.accent));
  }
  if (prog.state.CursorRow == 0) prog.state.CursorRow = kFirstFormRow;
  // Must follow the bar, which starts at the same cell and would erase it.
  if (prog.state.insertMode) PrintAt(p, kFormInsertFlagAt, " INS ", prog.LineAttr());
}

}  // namespace zeb
