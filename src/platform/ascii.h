// ASCII letter case: the one folding of names, keys and search criteria.
// Only 'a' to 'z' change; every other byte (the CP437 letters above 127
// included) stays as it is, whatever the host's locale.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr unsigned char AsciiUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace zeb
