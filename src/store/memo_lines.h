// The text of a memo as lines: moving elements of a line array and the
// word wrap, as the memo editor does them and zebdb's import repeats them
// when it turns a text into memo lines.
#pragma once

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

}  // namespace zeb
