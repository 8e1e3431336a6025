/*
 * Builds the memo editor's constant display data from plain arguments, keeping no state: colour
 * numbers, framed help lines and a ruler string from which the editor cuts the stretch above its
 * visible columns.
 */
#include "memo/memo_text.h"

namespace zeb {

void SplitAttribute(int attr, int& foreground, int& background) {
  foreground = (attr & 15) + ((attr & 128) ? 16 : 0);
  // The mask drops the blink bit, which already went into the foreground: 158 gives foreground 30
  // and background 1.
  background = (attr >> 4) & 7;
}

void HelpText(std::array<std::string, kHelpLines>& text) {
  auto run = [](int n, char c) { return std::string(static_cast<size_t>(n), c); };
  // Border runs must keep each line at kHelpWidth: the top is 1 + 24 + 8 + 23 + 1 = 57.
  text = {
      "\xC9" + run(24, '\xCD') + "\xB5 Help \xC6" + run(23, '\xCD') + "\xBB",
      "\xBA Home/End        - Move cursor to start/end of line    \xBA",
      "\xBA Ctrl-Home/End   - Move cursor to top/bottom of screen \xBA",
      "\xBA PgUp/PgDn       - Display previous/next page          \xBA",
      "\xBA Ctrl-PgUp/PgDn  - Display first/last page             \xBA",
      "\xBA Ctrl-Left/Right - Move cursor by whole words          \xBA",
      "\xBA Shift-Cursor    - Mark block                          \xBA",
      "\xBA Escape          - Exit edit window                    \xBA",
      "\xC7" + run(55, '\xC4') + "\xB6",
      "\xBA To mark a column use Shift-Right and then Shift-Down. \xBA",
      "\xBA Once a block has been marked, any key except Escape   \xBA",
      "\xBA will capture it into the Paste buffer.  If Delete is  \xBA",
      "\xBA pressed, the block will be captured and then deleted. \xBA",
      "\xBA Use Shift-Ins to paste the block at a new location.   \xBA",
      "\xC8" + run(12, '\xCD') + "\xB5 Press Escape to exit help \xC6" + run(14, '\xCD') + "\xBC",
  };
}

std::string MakeRuler(int margin) {
  constexpr char kTee = '\xC2', kCross = '\xC5';
  std::string ruler = "0";
  for (int digit = 1; static_cast<int>(ruler.size()) < kRulerLength; ++digit) {
    for (int i = 0; i < 10; ++i) {
      const char c = i == 4 ? kCross : i == 9 ? static_cast<char>('0' + digit % 10) : kTee;
      ruler.push_back(c);
    }
  }
  // Groups of ten overshoot, from 171 to 181 characters, so the surplus two are cut.
  ruler.resize(kRulerLength);
  ruler[1] = '\x10';
  // Index equals text column, so margin 65 replaces the cross at index 65; a margin outside 1 to
  // 178 gets no mark.
  if (margin >= 1 && margin + 1 <= kRulerLength) ruler[static_cast<size_t>(margin)] = '\x11';
  return ruler;
}

}  // namespace zeb
