// The menu colour table (module SETCNF) and the wiring of this folder's
// modules into the shell.
//
//   entry  colour adapter (3, 5, 7)   other adapters   pick list use
//   0      -                          -                -
//   1      the adapter type           the adapter type
//   2      48                         112
//   3      52                         2                frame, blank cells, arrows (swapped)
//   4      48                         10               item text
//   5      56                         4
//   6      79                         112              highlighted item
//   7      76                         80
//   8      30                         7
//   9      13 (7 on type 5)           13
//   10     the mouse-present flag     the mouse-present flag
#include "settings/settings.h"
#include "shell/program.h"

namespace zeb {

void FillMenuColours(Program& prog) {
  static constexpr int kColour[8] = {48, 52, 48, 56, 79, 76, 30, 13};
  static constexpr int kOther[8] = {112, 2, 10, 4, 112, 80, 7, 13};
  std::array<int, 11>& mc = prog.state.MenuColours;
  const int type = GetDisplayType(prog.platform);
  const bool colour = IsColourDisplay(type);
  for (size_t i = 0; i < 8; ++i) mc[i + 2] = colour ? kColour[i] : kOther[i];
  if (type == 5) mc[9] = 7;
  mc[1] = type;
  mc[10] = prog.state.MousePresent;
}

void InstallSettingsModules(Modules& modules) {
  modules.colourSettings = ColourSettings;
  modules.problemReport = ProblemReport;
  modules.titleScreen = TitleScreen;
  modules.fillMenuColours = FillMenuColours;
}

}  // namespace zeb
