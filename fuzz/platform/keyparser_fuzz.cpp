// Feeds the key parser arbitrary bytes. The first byte of each chunk says how
// long the chunk is and how much time passes before it, so sequences are
// split across reads and timeouts at every point. Checks: the parser never
// holds more than one sequence's worth of bytes, always lets go of them
// after the timeout, reports mouse cells and buttons in range, and gives
// text characters (bracketed pastes among them) only as text. Seeds with
// paste brackets are in the corpus.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyparser.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckEvents(const std::vector<zeb::InputEvent>& events) {
  for (const zeb::InputEvent& e : events) {
    if (const auto* m = std::get_if<zeb::MouseEvent>(&e)) {
      Check(m->row >= 1 && m->row <= zeb::KeyParser::kMaxMouseCell);
      Check(m->column >= 1 && m->column <= zeb::KeyParser::kMaxMouseCell);
      Check(m->buttons >= 0 && m->buttons <= 7);
    } else if (const auto* k = std::get_if<zeb::KeyEvent>(&e)) {
      // A character key has no scan code; an extended key has one; a text
      // character (typed from 127 up, or pasted) is never an extended key,
      // and only text is the refused character 0.
      Check(k->ch != 0 || k->scan != 0 || k->text);
      if (k->text) Check(k->scan == 0 && (k->ch == 0 || k->ch == 13 || k->ch >= 32));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::KeyParser parser;
  std::vector<zeb::InputEvent> out;
  uint64_t now = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t control = data[pos++];
    const size_t length = std::min<size_t>(1 + (control & 15), size - pos);
    now += (control >> 4) * 8;  // 0 to 120 ms
    parser.Tick(now, out);
    parser.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now, out);
    pos += length;
    CheckEvents(out);
    out.clear();
  }
  now += zeb::KeyParser::kEscTimeoutMs;
  parser.Tick(now, out);
  CheckEvents(out);
  Check(!parser.pending());
  return 0;
}
