// Macro files built byte by byte for the macro tests.
#pragma once

#include <string>
#include <vector>

namespace zeb::test {

// One 70-byte macro record: the text blank-padded to 68, then the Int16
// marker.
inline std::string MacroRecord(const std::string& text, int marker) {
  std::string r(70, ' ');
  for (size_t i = 0; i < text.size() && i < 68; ++i) r[i] = text[i];
  r[68] = static_cast<char>(marker & 0xFF);
  r[69] = static_cast<char>((marker >> 8) & 0xFF);
  return r;
}

inline std::string MacroFile(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  return bytes;
}

}  // namespace zeb::test
