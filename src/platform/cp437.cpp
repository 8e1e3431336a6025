/*
 * Converts between CP437 bytes, Unicode code points and UTF-8. From CP437 it is a lookup in the
 * glyph table; the other way, a hash map built from that same table finds the code. Strict
 * decoding sits in one function that tells whole, cut and malformed input apart, and a lenient one
 * on top of it turns malformed bytes into U+FFFD so that loops keep moving. The string conversions
 * go one character at a time.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace zeb {
namespace {

constexpr const std::array<std::string_view, 256>& kTable = kCp437Utf8;

// The reverse map, built on first use.
const std::unordered_map<char32_t, uint8_t>& ReverseMap() {
  static const std::unordered_map<char32_t, uint8_t> map = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int code = 255; code >= 1; --code) {
      char32_t cp = 0;
      DecodeUtf8(kTable[code], cp);
      m[cp] = static_cast<uint8_t>(code);
    }
    // Plain ASCII always maps to itself (the glyph table shows 1-31 as
    // pictures, but a typed control character is a control character).
    for (int code = 1; code < 128; ++code) m[static_cast<char32_t>(code)] = static_cast<uint8_t>(code);
    m[0x00A0] = 255;  // no-break space
    return m;
  }();
  return map;
}

}  // namespace

std::string_view Cp437ToUtf8(uint8_t code) { return kTable[code]; }

int UnicodeToCp437(char32_t cp) {
  // ASCII is answered before the map, so U+0000 gives 0 although the map is built from code 1 up.
  if (cp < 128) return static_cast<int>(cp);
  const auto& map = ReverseMap();
  auto it = map.find(cp);
  return it == map.end() ? -1 : it->second;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Utf8Sequence DecodeUtf8Sequence(std::string_view s, char32_t& cp, size_t& length) {
  length = 0;
  if (s.empty()) return Utf8Sequence::kCut;
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t need;
  char32_t min;
  char32_t value;
  if (b0 < 0x80) {
    cp = b0;
    length = 1;
    return Utf8Sequence::kWhole;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2, min = 0x80, value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 3, min = 0x800, value = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4, min = 0x10000, value = b0 & 0x07;
  } else {
    // Stray continuation bytes, C0 and C1 (overlong at best) and F5 to FF (past U+10FFFF) end
    // here.
    return Utf8Sequence::kMalformed;
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return Utf8Sequence::kCut;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return Utf8Sequence::kMalformed;
    // Each byte adds six bits: C3 A9 starts at 3 and gives 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (b & 0x3F);
  }
  // E0 80 80 has the right shape but yields 0, below its minimum of 0x800.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return Utf8Sequence::kMalformed;
  }
  cp = value;
  length = need;
  return Utf8Sequence::kWhole;
}

size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  size_t length;
  switch (DecodeUtf8Sequence(s, cp, length)) {
    case Utf8Sequence::kWhole:
      return length;
    case Utf8Sequence::kCut:
      return 0;
    case Utf8Sequence::kMalformed:
      break;
  }
  cp = 0xFFFD;
  return 1;
}

std::string Cp437StringToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // char may be signed, and a byte from 0x80 on would then index outside the table.
  for (char c : cp437) out += kTable[static_cast<unsigned char>(c)];
  return out;
}

std::string Utf8ToCp437String(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(utf8, cp);
    // A sequence cut off at the end is dropped; going on with n at 0 would loop forever.
    if (n == 0) break;
    utf8.remove_prefix(n);
    int code = UnicodeToCp437(cp);
    // Drops both -1 (no CP437 form) and a NUL.
    if (code > 0) out += static_cast<char>(code);
  }
  return out;
}

}  // namespace zeb
