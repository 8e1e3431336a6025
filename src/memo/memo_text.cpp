#include "memo/memo_text.h"

#include <utility>

namespace zeb {

namespace {

// The last index of the range [first, first + count] that the array holds,
// or -1 when `first` is not an element.
int RangeEnd(const std::vector<std::string>& a, int first, int count) {
  const int size = static_cast<int>(a.size());
  if (first < 0 || first >= size) return -1;
  if (count < 0) count = 0;
  return Minimum(first + count, size - 1);
}

}  // namespace

void DeleteElement(std::vector<std::string>& a, int first, int count) {
  const int end = RangeEnd(a, first, count);
  if (end < 0) return;
  std::string moved = std::move(a[static_cast<size_t>(first)]);
  for (int i = first; i < end; ++i) a[static_cast<size_t>(i)] = std::move(a[static_cast<size_t>(i + 1)]);
  a[static_cast<size_t>(end)] = std::move(moved);
}

void InsertElement(std::vector<std::string>& a, int first, std::string& text, int count) {
  const int end = RangeEnd(a, first, count);
  if (end < 0) return;
  std::string out = std::move(a[static_cast<size_t>(end)]);
  for (int i = end; i > first; --i) a[static_cast<size_t>(i)] = std::move(a[static_cast<size_t>(i - 1)]);
  a[static_cast<size_t>(first)] = std::move(text);
  text = std::move(out);
}

void WrapLines(std::vector<std::string>& lines, int from, int last, int margin,
               const std::function<void(int line, int start, bool inserted)>& moved) {
  auto line = [&](int n) -> std::string& { return lines[static_cast<size_t>(n)]; };
  auto len = [](const std::string& s) { return static_cast<int>(s.size()); };
  int L = from;
  while (L >= 1 && L <= last && len(line(L)) > margin) {
    std::string& text = line(L);
    int blank = -1;  // the last blank at or before column margin + 1
    for (int i = Minimum(margin, len(text) - 1); i >= 0; --i)
      if (text[static_cast<size_t>(i)] == ' ') {
        blank = i;
        break;
      }
    if (blank < 0) return;  // a word longer than the margin stays
    int start = blank + 1;  // index of the word to move
    while (start < len(text) && text[static_cast<size_t>(start)] == ' ') ++start;
    if (start >= len(text)) {  // only blanks follow
      ++L;
      continue;
    }
    if (L == last) return;
    std::string rest = text.substr(static_cast<size_t>(start));
    const bool inserted = line(L + 1).empty() || text.back() == kHardReturn;
    if (inserted) {
      // A new line is needed. With every line in use the text stays where
      // it is rather than push the last line out of the array.
      if (!line(last).empty()) return;
      text.resize(static_cast<size_t>(start));
      InsertElement(lines, L + 1, rest, last - L - 1);
    } else {
      text.resize(static_cast<size_t>(start));
      std::string& next = line(L + 1);
      // Keep the moved word apart from the first word of the next line.
      if (rest.back() != ' ' && next.front() != ' ') rest.push_back(' ');
      next.insert(0, rest);
    }
    moved(L, start, inserted);
    ++L;
  }
}

void SplitAttribute(int attr, int& foreground, int& background) {
  foreground = (attr & 15) + ((attr & 128) ? 16 : 0);
  background = (attr >> 4) & 7;
}

void HelpText(std::array<std::string, kHelpLines>& text) {
  auto run = [](int n, char c) { return std::string(static_cast<size_t>(n), c); };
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
  ruler.resize(kRulerLength);
  ruler[1] = '\x10';
  if (margin >= 1 && margin + 1 <= kRulerLength) ruler[static_cast<size_t>(margin)] = '\x11';
  return ruler;
}

}  // namespace zeb
