// The memo editor's fixed texts and small helpers: the attribute split,
// the help text and the ruler. The memo text itself (the line array
// operations and the word wrap) is store/memo_lines.h.
#pragma once

#include <array>
#include <string>

#include "store/memo_lines.h"

namespace zeb {

constexpr int Maximum(int a, int b) { return a > b ? a : b; }
constexpr int Minimum(int a, int b) { return a < b ? a : b; }

// The foreground (low four bits, + 16 when the blink bit 128 is set) and
// the background (bits 4 to 6) of a text attribute.
void SplitAttribute(int attr, int& foreground, int& background);

// The 15 lines of the editor's help text, 57 characters each (code page
// 437). The help box shows lines 1 to 8 and 15 (elements 0 to 7 and 14).
constexpr int kHelpLines = 15;
constexpr int kHelpWidth = 57;
void HelpText(std::array<std::string, kHelpLines>& text);

// The ruler: 179 characters, "0" and then four "┬", one "┼", four "┬" and
// the next digit, over and over; position 2 holds the left-margin mark
// (code 16) and position margin + 1 the right-margin mark (code 17).
constexpr int kRulerLength = 179;
std::string MakeRuler(int margin);

}  // namespace zeb
