// Code page 437: the character set of every cell of the text screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

// The UTF-8 text of each CP437 code, as Cp437ToUtf8 gives it.
inline constexpr std::array<std::string_view, 256> kCp437Utf8 = {
#include "platform/cp437_table.inc"
};

// The Unicode character of each CP437 code: the IBM glyphs for 1-31 and
// 127, CP437 for 128-255, and U+0000 for code 0 (shown as a blank). No two
// codes share a character, so a cell written from a CP437 code reads back
// as that code.
inline constexpr std::array<char32_t, 256> kCp437Characters = [] {
  std::array<char32_t, 256> out{};
  for (size_t code = 1; code < 256; ++code) {
    const std::string_view s = kCp437Utf8[code];
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1) out[code] = b(0);
    else if (s.size() == 2) out[code] = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    else out[code] = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  return out;
}();

// The UTF-8 text of a CP437 code as the PC shows it: the IBM glyphs for
// 1-31 and 127 (4 is a diamond, 16 a right pointer, 24 an up arrow ...),
// CP437 for 128-255. Code 0 shows as a blank.
std::string_view Cp437ToUtf8(uint8_t code);

// The CP437 code of a Unicode code point, or -1 when CP437 has none.
// Plain ASCII maps to itself; the IBM glyphs map back to 1-31 and 127.
int UnicodeToCp437(char32_t cp);

// Whole strings: CP437 bytes to UTF-8, and UTF-8 to CP437 (characters
// CP437 lacks are dropped).
std::string Cp437StringToUtf8(std::string_view cp437);
std::string Utf8ToCp437String(std::string_view utf8);

// What DecodeUtf8Sequence found at the start of a text.
enum class Utf8Sequence {
  kWhole,      // a well-formed sequence (its code point and length given)
  kCut,        // only the beginning of a sequence: more bytes are needed
  kMalformed,  // not UTF-8: a stray byte, an overlong form, a surrogate
};

// Decodes one UTF-8 sequence at the start of `s`, strictly (overlong forms,
// surrogates and code points past U+10FFFF are malformed). `length` is the
// sequence's length for kWhole, else 0.
Utf8Sequence DecodeUtf8Sequence(std::string_view s, char32_t& cp, size_t& length);

// Decodes one UTF-8 sequence at the start of `s` for text that must go on
// whatever it holds (keys, host file names). Returns the number of bytes it
// takes (0 when `s` is empty or holds only the beginning of a sequence), and
// the code point, or U+FFFD for a malformed byte (which then counts as one
// byte).
size_t DecodeUtf8(std::string_view s, char32_t& cp);

// Appends the UTF-8 form of a code point.
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace zeb
