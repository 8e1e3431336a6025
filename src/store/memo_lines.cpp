#include "store/memo_lines.h"

#include <algorithm>
#include <utility>

namespace zeb {

namespace {

// The last index of the range [first, first + count] that the array holds,
// or -1 when `first` is not an element.
int RangeEnd(const std::vector<std::string>& a, int first, int count) {
  const int size = static_cast<int>(a.size());
  if (first < 0 || first >= size) return -1;
  if (count < 0) count = 0;
  return std::min(first + count, size - 1);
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
    for (int i = std::min(margin, len(text) - 1); i >= 0; --i)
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

}  // namespace zeb
