// One key as the program reads it from the keyboard buffer, and the names of
// the key codes the screens take as commands.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/input.h"

namespace zeb {

// Key codes as the function-key table of the start-up set-up delivers them.
constexpr int kKeyF1 = 169, kKeyF2 = 170, kKeyF3 = 171, kKeyF4 = 172, kKeyF5 = 173, kKeyF6 = 174, kKeyF7 = 175,
              kKeyF8 = 176, kKeyF9 = 177;
// The one-character keys the screens take as commands (F10 delivers Esc).
constexpr int kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27;
// Ctrl and a letter: the letter's place in the alphabet (Ctrl+A 1 .. Ctrl+Z 26).
// Ctrl+H, Ctrl+I and Ctrl+M are Backspace, Tab and Enter; Ctrl+J is also
// Ctrl+Enter.
constexpr int kKeyCtrlA = 1, kKeyCtrlB = 2, kKeyCtrlC = 3, kKeyCtrlD = 4, kKeyCtrlE = 5, kKeyCtrlF = 6,
              kKeyCtrlG = 7, kKeyCtrlJ = 10, kKeyCtrlK = 11, kKeyCtrlL = 12, kKeyCtrlN = 14, kKeyCtrlO = 15,
              kKeyCtrlP = 16, kKeyCtrlQ = 17, kKeyCtrlR = 18, kKeyCtrlS = 19, kKeyCtrlT = 20, kKeyCtrlU = 21,
              kKeyCtrlV = 22, kKeyCtrlW = 23, kKeyCtrlX = 24, kKeyCtrlY = 25, kKeyCtrlZ = 26;

// A key taken from the keyboard buffer. It is one of:
//  - none: no key was waiting;
//  - a command character: one code 1-255 (a typed ASCII character, a control
//    code, or a code the function-key table delivers: F1 as kKeyF1 ...);
//  - an extended key: character 0 and its PC scan code (cursor keys, Alt and
//    a letter, unprogrammed function keys);
//  - a text character (input.h): a typed character from 127 up or any pasted
//    one, with its CP437 code; a pasted line end is 13 as text. A character
//    CP437 cannot show in any form has CP437 code 0: the refused character.
// Every key that came as a character from the terminal also carries its
// Unicode code point (0 where the key has none: extended keys, codes the
// function-key table delivers); a refused character keeps the code point
// CP437 lacks.
class Key {
 public:
  enum class Kind : uint8_t { kNone, kChar, kScan, kText };

  constexpr Key() = default;
  static constexpr Key Char(int code, char32_t unicode = 0) {
    return Key(Kind::kChar, static_cast<uint8_t>(code), 0, unicode);
  }
  static constexpr Key Scan(int scan) { return Key(Kind::kScan, 0, static_cast<uint8_t>(scan), 0); }
  static constexpr Key Text(int cp437, char32_t unicode = 0) {
    return Key(Kind::kText, static_cast<uint8_t>(cp437), 0, unicode);
  }
  // The key a keyboard event stands for. An event with neither a character
  // nor a scan code is the refused character.
  static constexpr Key FromEvent(const KeyEvent& e) {
    if (e.text || (e.ch == 0 && e.scan == 0)) return Text(e.ch, e.unicode);
    if (e.ch != 0) return Char(e.ch, e.unicode);
    return Scan(e.scan);
  }

  constexpr Kind kind() const { return kind_; }
  constexpr bool empty() const { return kind_ == Kind::kNone; }
  // Whether this is the extended key with this scan code.
  constexpr bool IsScan(int scan) const { return kind_ == Kind::kScan && scan_ == scan; }
  // Whether this is the command character `code` (never a text character).
  constexpr bool IsChar(int code) const { return kind_ == Kind::kChar && ch_ == code; }
  // Whether this is an extended key (any scan code).
  constexpr bool IsExtended() const { return kind_ == Kind::kScan; }
  // Whether this is a command character (any code).
  constexpr bool IsCommandChar() const { return kind_ == Kind::kChar; }
  // Whether this is a text character (the refused one included).
  constexpr bool IsText() const { return kind_ == Kind::kText; }
  // The scan code of an extended key, or 0.
  constexpr int scan() const { return kind_ == Kind::kScan ? scan_ : 0; }
  // The code of a command character, or 0.
  constexpr int code() const { return kind_ == Kind::kChar ? ch_ : 0; }
  // The character 32-255 the key types as text, or 0: a typed ASCII
  // character, or a text character (a typed character from 127 up, any
  // pasted one). A command character from 127 up is a code of the
  // function-key table's, never text.
  constexpr int TextChar() const {
    if (kind_ == Kind::kChar) return ch_ >= 32 && ch_ < 127 ? ch_ : 0;
    if (kind_ == Kind::kText && ch_ >= 32) return ch_;
    return 0;
  }
  // A typed or pasted character that CP437 cannot show in any form: the
  // editors refuse it with a beep.
  constexpr bool IsRefusedChar() const { return kind_ == Kind::kText && ch_ == 0; }
  // The end of a line in a paste: the next line, as Enter goes there.
  constexpr bool IsPastedLineEnd() const { return kind_ == Kind::kText && ch_ == 13; }
  // The CP437 code of a command or text character (0 for the refused
  // character), 0 for other keys.
  constexpr int cp437() const { return ch_; }
  // The Unicode code point of a character key, or 0 (see above).
  constexpr char32_t unicode() const { return unicode_; }

  // Keys compare by what the screens see: the kind, the CP437 code and the
  // scan code; the code point rides along.
  constexpr bool operator==(const Key& o) const { return kind_ == o.kind_ && ch_ == o.ch_ && scan_ == o.scan_; }

 private:
  constexpr Key(Kind kind, uint8_t ch, uint8_t scan, char32_t unicode)
      : kind_(kind), ch_(ch), scan_(scan), unicode_(unicode) {}
  Kind kind_ = Kind::kNone;
  uint8_t ch_ = 0;
  uint8_t scan_ = 0;
  char32_t unicode_ = 0;
};

// The predicates as functions, for tests that read as sentences.
constexpr bool IsScan(const Key& key, int scan) { return key.IsScan(scan); }
constexpr bool IsChar(const Key& key, int code) { return key.IsChar(code); }
constexpr int TextChar(const Key& key) { return key.TextChar(); }
constexpr bool IsRefusedChar(const Key& key) { return key.IsRefusedChar(); }
constexpr bool IsPastedLineEnd(const Key& key) { return key.IsPastedLineEnd(); }

// For test messages: "none", "char 65", "scan 72", "text 130 U+00E9".
std::ostream& operator<<(std::ostream& os, const Key& key);

}  // namespace zeb
