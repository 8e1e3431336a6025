// The pull-down menus.
#pragma once

#include <string>

#include "platform/key.h"

namespace zeb {

class Program;

struct MenuChoice {
  int menu = 0;  // kMakeEntriesMenu..kHelpMenu, or kNoMenuChosen when the user cancelled
  int item = 0;  // the chosen entry, 0 when none
  Key lastKey;
};

// Runs the menus, starting with `menu` open and `item` selected; returns
// the choice. The screen under the menus (rows 1 to 19) is restored.
[[nodiscard]] MenuChoice PullDownMenu(Program& prog, int menu, int item);

}  // namespace zeb
