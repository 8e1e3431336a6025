// The modal scrolling pick list: the file screens' lists of catalogs and
// report formats, and any screen that lets the user pick one of a few
// items with the keys or the mouse.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zeb {

class Program;

// The menu colour table (ShellState::MenuColours): entries 1 to 10.
using MenuColourTable = std::array<int, 11>;

// A modal scrolling list of items[1..] (the list ends at the last non-empty
// item), drawn with its top-left corner at the cursor: a double frame,
// one item per row up to the row above `bottomRow`, with a scroll bar in
// the right frame when the items do not fit. `choice` is the item to start
// on (0 or above the count means 1) and comes back as the item chosen;
// `exitKey` comes back as 13 (Enter) or 27 (Esc). `action` 0 is the modal
// list (the only kind). Colours: entries 3 (frame), 4 (items) and 6 (the
// current item) of the colour table; entry 10 is the mouse flag.
void PickList(Program& prog, const std::vector<std::string>& items, int& choice, int width, int bottomRow,
              int& exitKey, int action, const MenuColourTable& menuColours);

}  // namespace zeb
