// The array operations of the memo editor and its fixed texts: moving
// elements of a line array, the attribute split, the help text and the
// ruler.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zeb {

// The character that ends a paragraph when it is the last one of a memo line.
constexpr char kHardReturn = '\xFF';

// Removes element `first` of the range a[first] .. a[first + count] by
// moving it to the end of the range; the others move up one place. The
// range is cut to the array; nothing happens when `first` lies outside it.
void DeleteElement(std::vector<std::string>& a, int first, int count);

// Moves the range a[first] .. a[first + count] down one place and puts
// `text` at a[first]; the element pushed out of the range's end is handed
// back in `text`. The range is cut to the array; nothing happens when
// `first` lies outside it.
void InsertElement(std::vector<std::string>& a, int first, std::string& text, int count);

// Word wrap as the memo editor does it: from line `from` of lines[1..last]
// (element 0 is not used), the words that reach past column `margin` move
// down, line by line: onto a new line inserted below when the next line is
// empty or the line ends a paragraph (character kHardReturn last), else to
// the front of the next line, which then wraps in turn. The blanks before a
// moved word stay at the end of its line. A word longer than the margin
// stays where it is, and so does the text when a new line is needed while
// the last line is in use. `moved(line, start, inserted)` is told of every
// move: the text from index `start` of `line` went down, onto a new line
// when `inserted`.
void WrapLines(std::vector<std::string>& lines, int from, int last, int margin,
               const std::function<void(int line, int start, bool inserted)>& moved);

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
