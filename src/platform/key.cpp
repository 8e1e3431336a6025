/*
 * Prints a key as its kind and code for test messages; character keys go on to a shared Unicode
 * suffix.
 */
#include "platform/key.h"

#include <cstdio>
#include <ostream>

namespace zeb {

std::ostream& operator<<(std::ostream& os, const Key& key) {
  switch (key.kind()) {
    case Key::Kind::kNone: return os << "none";
    case Key::Kind::kChar: os << "char " << key.code(); break;
    case Key::Kind::kScan: return os << "scan " << key.scan();
    case Key::Kind::kText: os << "text " << key.cp437(); break;
  }
  // A refused character still shows its code point here, as in "text 0 U+4E00".
  if (key.unicode() != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(key.unicode()));
    os << buf;
  }
  return os;
}

}  // namespace zeb
