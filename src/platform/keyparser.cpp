#include "platform/keyparser.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace zeb {

namespace {

constexpr char kEsc = 0x1B;

// Modifier bits as the parser uses them.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
// Meta counts as Alt.
int ModsFromParam(int param) {
  if (param < 2) return 0;
  const int bits = param - 1;
  int mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & 2) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  if (bits & 8) mods |= kModAlt;
  return mods;
}

// A cursor or editing key (by its plain scan code) with modifiers: the PC's
// Ctrl and Alt codes; Shift gets the plain code + 128. Ctrl wins over Alt,
// Alt over Shift.
struct CursorCodes {
  uint8_t plain, ctrl, alt;
};
constexpr std::array<CursorCodes, 10> kCursorCodes = {{
    {kScanHome, kScanCtrlHome, 151},
    {kScanUp, kScanCtrlUp, 152},
    {kScanPgUp, kScanCtrlPgUp, 153},
    {kScanLeft, kScanCtrlLeft, 155},
    {kScanRight, kScanCtrlRight, 157},
    {kScanEnd, kScanCtrlEnd, 159},
    {kScanDown, kScanCtrlDown, 160},
    {kScanPgDn, kScanCtrlPgDn, 161},
    {kScanIns, 146, 162},
    {kScanDel, 147, 163},
}};

void EmitCursor(uint8_t plain, int mods, std::vector<InputEvent>& out) {
  for (const CursorCodes& c : kCursorCodes) {
    if (c.plain != plain) continue;
    uint8_t scan = c.plain;
    if (mods & kModCtrl) scan = c.ctrl;
    else if (mods & kModAlt) scan = c.alt;
    else if (mods & kModShift) scan = static_cast<uint8_t>(c.plain + kScanShiftFlag);
    out.emplace_back(KeyEvent{0, scan});
    return;
  }
}

// Function key n (1..12) with modifiers. Alt wins over Ctrl, Ctrl over Shift.
void EmitFunction(int n, int mods, std::vector<InputEvent>& out) {
  uint8_t scan = 0;
  if (n >= 1 && n <= 10) {
    const int base = (mods & kModAlt) ? kScanAltF1 : (mods & kModCtrl) ? kScanCtrlF1 : (mods & kModShift) ? kScanShiftF1 : kScanF1;
    scan = static_cast<uint8_t>(base + n - 1);
  } else if (n == 11 || n == 12) {
    // The enhanced keyboard's F11 and F12: 133/134, Shift 135/136, Ctrl
    // 137/138, Alt 139/140.
    const int base = (mods & kModAlt) ? 139 : (mods & kModCtrl) ? 137 : (mods & kModShift) ? 135 : 133;
    scan = static_cast<uint8_t>(base + n - 11);
  } else {
    return;
  }
  out.emplace_back(KeyEvent{0, scan});
}

// The code point of a CP437 character code.
char32_t UnicodeOfCp437(uint8_t code) {
  char32_t cp = 0;
  return DecodeUtf8(Cp437ToUtf8(code), cp) > 0 ? cp : 0;
}

// A printable character as text, with its code point: ASCII as its own key
// (marked as text when pasted), anything else as its CP437 code or, when
// CP437 lacks it, as the characters of its nearest form (each with its own
// code point), all marked as text. A character with no form at all is the
// refused character, which keeps the code point; one that folds to nothing
// (a combining accent after its letter) gives no key. With `keepUnicode` a
// character CP437 lacks is not folded: it is the refused character with its
// code point.
void EmitText(char32_t cp, bool pasted, bool keepUnicode, std::vector<InputEvent>& out) {
  if (cp < 127) {
    out.emplace_back(KeyEvent{static_cast<uint8_t>(cp), 0, pasted, cp});
    return;
  }
  const int code = UnicodeToCp437(cp);
  // A picture glyph of a control code typed as text counts as CP437 lacking
  // it: as a code below 32 it would act as the control key.
  if (code >= 127) {
    out.emplace_back(KeyEvent{static_cast<uint8_t>(code), 0, true, cp});
    return;
  }
  if (keepUnicode) {
    out.emplace_back(KeyEvent{0, 0, true, cp});
    return;
  }
  std::string utf8;
  AppendUtf8(cp, utf8);
  size_t unfoldable = 0;
  const std::string folded = charset::Utf8ToCp437(utf8, &unfoldable);
  if (unfoldable > 0) {
    out.emplace_back(KeyEvent{0, 0, true, cp});
    return;
  }
  for (char c : folded) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 32) out.emplace_back(KeyEvent{b, 0, true, UnicodeOfCp437(b)});
  }
}

// A character key (a Unicode code point, or a control code) with modifiers,
// as keyboard protocols that report modifiers for every key give it.
void EmitCharacter(uint32_t cp, int mods, std::vector<InputEvent>& out, bool keepUnicode = false) {
  if (mods & kModAlt) {
    if (cp < 128) {
      const uint8_t scan = AltScanFor(static_cast<uint8_t>(cp));
      if (scan != 0) {
        out.emplace_back(KeyEvent{0, scan});
        return;
      }
    }
    switch (cp) {
      case 8:
      case 127: out.emplace_back(KeyEvent{0, 14}); return;    // Alt+Backspace
      case 13: out.emplace_back(KeyEvent{0, 28}); return;     // Alt+Enter
      case 9: out.emplace_back(KeyEvent{0, 165}); return;     // Alt+Tab
      case '-': out.emplace_back(KeyEvent{0, 130}); return;   // Alt+-
      case '=': out.emplace_back(KeyEvent{0, 131}); return;   // Alt+=
      case 27: out.emplace_back(KeyEvent{0, 1}); return;      // Alt+Esc
      default: return;  // no PC code: dropped
    }
  }
  if (mods & kModCtrl) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) {
      out.emplace_back(KeyEvent{static_cast<uint8_t>(cp & 0x1F), 0});
      return;
    }
    if (cp == 13) {
      out.emplace_back(KeyEvent{10, 0});  // Ctrl+Enter
      return;
    }
    if (cp == '@' || cp == ' ') {
      out.emplace_back(KeyEvent{0, 3});
      return;
    }
  }
  if (cp == 9 && (mods & kModShift)) {
    out.emplace_back(KeyEvent{0, kScanShiftTab});
    return;
  }
  if (cp == 127 || cp == 8) {
    out.emplace_back(KeyEvent{8, 0});
    return;
  }
  if (cp < 32) {
    if (cp == 0) out.emplace_back(KeyEvent{0, 3});
    else out.emplace_back(KeyEvent{static_cast<uint8_t>(cp), 0});
    return;
  }
  EmitText(cp, false, keepUnicode, out);
}

// Numeric parameters of a CSI sequence: fields separated by ";", a missing
// field is -1; sub-fields after ":" are ignored. Values are capped so that a
// long run of digits cannot overflow.
struct Params {
  std::array<int, 4> v{-1, -1, -1, -1};
  int count = 0;
  int Get(int i, int fallback) const { return (i < count && v[static_cast<size_t>(i)] >= 0) ? v[static_cast<size_t>(i)] : fallback; }
};

Params ParseParams(std::string_view p) {
  Params out;
  if (p.empty()) return out;
  int field = 0;
  bool sub = false;
  out.count = 1;
  for (char c : p) {
    if (c == ';') {
      ++field;
      sub = false;
      if (field < 4) out.count = field + 1;
      continue;
    }
    if (c == ':') {
      sub = true;
      continue;
    }
    if (c < '0' || c > '9' || sub || field >= 4) continue;
    int& value = out.v[static_cast<size_t>(field)];
    if (value < 0) value = 0;
    value = std::min(value * 10 + (c - '0'), 100000);
  }
  return out;
}

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The key of a VT220-style "CSI code ~" sequence with modifiers.
void EmitTildeKey(int code, int mods, std::vector<InputEvent>& out) {
  switch (code) {
    case 1:
    case 7: EmitCursor(kScanHome, mods, out); return;
    case 2: EmitCursor(kScanIns, mods, out); return;
    case 3: EmitCursor(kScanDel, mods, out); return;
    case 4:
    case 8: EmitCursor(kScanEnd, mods, out); return;
    case 5: EmitCursor(kScanPgUp, mods, out); return;
    case 6: EmitCursor(kScanPgDn, mods, out); return;
    case 11: case 12: case 13: case 14: case 15: EmitFunction(code - 10, mods, out); return;
    case 17: case 18: case 19: case 20: case 21: EmitFunction(code - 11, mods, out); return;
    case 23: case 24: EmitFunction(code - 12, mods, out); return;
    // F13..F20: what the Linux console and rxvt send for Shift+F3..F10.
    case 25: case 26: EmitFunction(code - 22, mods | kModShift, out); return;
    case 28: case 29: EmitFunction(code - 23, mods | kModShift, out); return;
    case 31: case 32: case 33: case 34: EmitFunction(code - 24, mods | kModShift, out); return;
    default: return;  // unknown: swallowed
  }
}

}  // namespace

uint64_t KeyParser::MsUntilTimeout(uint64_t nowMs) const {
  if (held_.empty() && !skipping_) return std::numeric_limits<uint64_t>::max();
  const uint64_t due = lastByteMs_ + kEscTimeoutMs;
  return nowMs >= due ? 0 : due - nowMs;
}

void KeyParser::Feed(std::string_view bytes, uint64_t nowMs, std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  // A paste whose end never came is over once its bytes stop coming.
  if (pasting_ && held_.empty() && nowMs - lastByteMs_ >= kPasteTimeoutMs) pasting_ = false;
  held_.append(bytes);
  lastByteMs_ = nowMs;
  Run(false, out);
}

void KeyParser::Tick(uint64_t nowMs, std::vector<InputEvent>& out) {
  if (held_.empty() && !skipping_) return;
  if (MsUntilTimeout(nowMs) > 0) return;
  skipping_ = false;
  Run(true, out);
}

void KeyParser::Run(bool complete, std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < held_.size()) {
    if (skipping_) {
      const auto c = static_cast<unsigned char>(held_[pos]);
      if (c >= 0x20 && c <= 0x3F) {
        ++pos;
        continue;
      }
      skipping_ = false;
      if (IsFinal(c)) ++pos;
      continue;
    }
    const size_t n = DecodeOne(std::string_view(held_).substr(pos), complete, out);
    if (n == 0) break;
    pos += n;
  }
  held_.erase(0, pos);
}

size_t KeyParser::DecodePasted(std::string_view s, bool complete, std::vector<InputEvent>& out) {
  static constexpr std::string_view kPasteEnd = "\x1B[201~";
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) {
    const size_t n = std::min(s.size(), kPasteEnd.size());
    if (s.substr(0, n) == kPasteEnd.substr(0, n)) {
      if (n < kPasteEnd.size()) return complete ? s.size() : 0;  // the end may be on its way
      pasting_ = false;
      return n;
    }
    out.emplace_back(KeyEvent{0, 0, true});  // a control code inside a paste is no text
    return 1;
  }
  if (b == '\r' || b == '\n') {
    // CR, LF and CR LF each end one line.
    if (b == '\r' && s.size() == 1 && !complete) return 0;
    out.emplace_back(KeyEvent{13, 0, true});
    return (b == '\r' && s.size() > 1 && s[1] == '\n') ? 2 : 1;
  }
  if (b == '\t') {
    out.emplace_back(KeyEvent{' ', 0, true});
    return 1;
  }
  if (b < 0x20 || b == 0x7F) {
    out.emplace_back(KeyEvent{0, 0, true});
    return 1;
  }
  if (b < 0x80) {
    EmitText(b, true, keepUnicode_, out);
    return 1;
  }
  char32_t cp = 0;
  const size_t n = DecodeUtf8(s, cp);
  if (n == 0) {
    if (!complete) return 0;
    out.emplace_back(KeyEvent{0, 0, true});  // a cut-off character
    return s.size();
  }
  if ((cp == 0xFFFD && n == 1) || (n > 1 && cp < 0x80) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.emplace_back(KeyEvent{0, 0, true});  // malformed bytes
    return n;
  }
  EmitText(cp, true, keepUnicode_, out);
  return n;
}

size_t KeyParser::DecodeOne(std::string_view s, bool complete, std::vector<InputEvent>& out) {
  if (pasting_) return DecodePasted(s, complete, out);
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return DecodeEscape(s, complete, out);
  if (b < 0x80) {
    switch (b) {
      case 0x0D: out.emplace_back(KeyEvent{13, 0}); break;
      case 0x0A: out.emplace_back(KeyEvent{10, 0}); break;  // Ctrl+Enter
      default: EmitCharacter(b, 0, out); break;
    }
    return 1;
  }
  char32_t cp = 0;
  const size_t n = DecodeUtf8(s, cp);
  if (n == 0) return complete ? s.size() : 0;  // the start of a character only
  // Malformed bytes, over-long forms and surrogates are dropped.
  if (cp == 0xFFFD && n == 1) return 1;
  if ((n > 1 && cp < 0x80) || (cp >= 0xD800 && cp <= 0xDFFF)) return n;
  EmitCharacter(cp, 0, out, keepUnicode_);
  return n;
}

size_t KeyParser::DecodeEscape(std::string_view s, bool complete, std::vector<InputEvent>& out) {
  if (s.size() == 1) {
    if (!complete) return 0;
    out.emplace_back(KeyEvent{27, 0});
    return 1;
  }
  const auto c = static_cast<unsigned char>(s[1]);
  if (c == '[') return DecodeCsi(s, 2, false, complete, out);
  if (c == 'O') {
    if (s.size() == 2) {
      if (!complete) return 0;
      EmitCharacter('O', kModAlt, out);  // Alt+Shift+O
      return 2;
    }
    return DecodeSs3(s, 2, false, complete, out);
  }
  if (c == kEsc) {
    // ESC ESC: Alt with a key sequence (ESC ESC [ A is Alt+Up), or two Esc
    // keys.
    if (s.size() == 2) {
      if (!complete) return 0;
    } else if (s[2] == '[' || s[2] == 'O') {
      const size_t n = s[2] == '[' ? DecodeCsi(s, 3, true, false, out)
                                   : (s.size() == 3 ? 0 : DecodeSs3(s, 3, true, false, out));
      if (n > 0) return n;
      if (!complete) return 0;
    }
    out.emplace_back(KeyEvent{27, 0});
    return 1;  // the second ESC starts afresh
  }
  if (c >= 0x80) {
    // Alt with a character beyond ASCII: no PC code; the character is
    // swallowed with its prefix.
    char32_t cp = 0;
    const size_t n = DecodeUtf8(s.substr(1), cp);
    if (n == 0) return complete ? s.size() : 0;
    return 1 + n;
  }
  EmitCharacter(c, kModAlt, out);
  return 2;
}

size_t KeyParser::DecodeSs3(std::string_view s, size_t start, bool alt, bool complete, std::vector<InputEvent>& out) {
  // SS3 [modifier digits] final.
  size_t i = start;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 4) ++i;
  if (i >= s.size()) return complete ? s.size() : 0;
  const auto f = static_cast<unsigned char>(s[i]);
  if (!IsFinal(f)) {
    if (i == start) {
      // Not a sequence after all: ESC O was Alt+Shift+O (or, after ESC ESC,
      // an Esc comes first).
      if (alt) {
        out.emplace_back(KeyEvent{27, 0});
        return 1;
      }
      EmitCharacter('O', kModAlt, out);
      return 2;
    }
    return i;  // broken: swallowed up to the stray byte
  }
  int mods = 0;
  if (i > start) mods = ModsFromParam(ParseParams(s.substr(start, i - start)).Get(0, 1));
  if (alt) mods |= kModAlt;
  switch (f) {
    case 'A': EmitCursor(kScanUp, mods, out); break;
    case 'B': EmitCursor(kScanDown, mods, out); break;
    case 'C': EmitCursor(kScanRight, mods, out); break;
    case 'D': EmitCursor(kScanLeft, mods, out); break;
    case 'H': EmitCursor(kScanHome, mods, out); break;
    case 'F': EmitCursor(kScanEnd, mods, out); break;
    case 'P': case 'Q': case 'R': case 'S': EmitFunction(f - 'P' + 1, mods, out); break;
    // rxvt's Ctrl+cursor keys.
    case 'a': EmitCursor(kScanUp, mods | kModCtrl, out); break;
    case 'b': EmitCursor(kScanDown, mods | kModCtrl, out); break;
    case 'c': EmitCursor(kScanRight, mods | kModCtrl, out); break;
    case 'd': EmitCursor(kScanLeft, mods | kModCtrl, out); break;
    // The keypad in application mode.
    case 'M': EmitCharacter(13, mods, out); break;
    case 'j': EmitCharacter('*', mods, out); break;
    case 'k': EmitCharacter('+', mods, out); break;
    case 'l': EmitCharacter(',', mods, out); break;
    case 'm': EmitCharacter('-', mods, out); break;
    case 'n': EmitCharacter('.', mods, out); break;
    case 'o': EmitCharacter('/', mods, out); break;
    case 'X': EmitCharacter('=', mods, out); break;
    default:
      if (f >= 'p' && f <= 'y') EmitCharacter('0' + (f - 'p'), mods, out);
      break;  // anything else: swallowed
  }
  return i + 1;
}

size_t KeyParser::DecodeCsi(std::string_view s, size_t start, bool alt, bool complete, std::vector<InputEvent>& out) {
  const int altMods = alt ? kModAlt : 0;
  if (start >= s.size()) return complete ? s.size() : 0;

  // The Linux console's F1..F5: ESC [ [ A..E.
  if (s[start] == '[') {
    if (start + 1 >= s.size()) return complete ? s.size() : 0;
    const char f = s[start + 1];
    if (f >= 'A' && f <= 'E') EmitFunction(f - 'A' + 1, altMods, out);
    return start + 2;
  }

  // X10 mouse report: ESC [ M and three bytes, each value + 32.
  if (s[start] == 'M') {
    if (s.size() < start + 4) return complete ? s.size() : 0;
    const int code = static_cast<unsigned char>(s[start + 1]) - 32;
    const int column = static_cast<unsigned char>(s[start + 2]) - 32;
    const int row = static_cast<unsigned char>(s[start + 3]) - 32;
    if (code >= 0) {
      const bool release = (code & 3) == 3 && !(code & 32);
      MouseReport(code, column, row, release, out);
    }
    return start + 4;
  }

  // Parameter bytes, intermediate bytes, a final byte. rxvt ends its
  // Shift forms with "$", which is otherwise an intermediate byte.
  const bool privateForm = s[start] >= 0x3C && s[start] <= 0x3F;
  size_t i = start;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x30 && c <= 0x3F) {
      ++i;
      continue;
    }
    if (c == '$' && !privateForm) break;
    if (c >= 0x20 && c <= 0x2F) {
      ++i;
      continue;
    }
    break;
  }
  if (i >= s.size()) {
    if (i - start > kMaxSequence) {
      skipping_ = true;
      return s.size();
    }
    return complete ? s.size() : 0;
  }
  const auto f = static_cast<unsigned char>(s[i]);
  if (!IsFinal(f) && f != '$') return i;  // broken: swallowed up to the stray byte
  const size_t end = i + 1;

  size_t paramEnd = start;
  while (paramEnd < i && static_cast<unsigned char>(s[paramEnd]) >= 0x30 && static_cast<unsigned char>(s[paramEnd]) <= 0x3F) ++paramEnd;
  const std::string_view params = s.substr(start, paramEnd - start);
  const bool hasIntermediates = paramEnd != i;

  if (privateForm) {
    if (params[0] == '<' && (f == 'M' || f == 'm') && !hasIntermediates) {
      const Params p = ParseParams(params.substr(1));
      if (p.count >= 3 && p.Get(0, -1) >= 0) MouseReport(p.Get(0, 0), p.Get(1, 1), p.Get(2, 1), f == 'm', out);
    }
    return end;  // other private forms are reports we never asked for
  }
  if (hasIntermediates) return end;

  const Params p = ParseParams(params);
  switch (f) {
    case 'A': EmitCursor(kScanUp, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'B': EmitCursor(kScanDown, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'C': EmitCursor(kScanRight, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'D': EmitCursor(kScanLeft, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'H': EmitCursor(kScanHome, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'F': EmitCursor(kScanEnd, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'P': case 'Q': case 'R': case 'S': EmitFunction(f - 'P' + 1, ModsFromParam(p.Get(1, 1)) | altMods, out); break;
    case 'Z': out.emplace_back(KeyEvent{0, kScanShiftTab}); break;
    // rxvt's Shift+cursor keys.
    case 'a': if (p.count == 0) EmitCursor(kScanUp, kModShift | altMods, out); break;
    case 'b': if (p.count == 0) EmitCursor(kScanDown, kModShift | altMods, out); break;
    case 'c': if (p.count == 0) EmitCursor(kScanRight, kModShift | altMods, out); break;
    case 'd': if (p.count == 0) EmitCursor(kScanLeft, kModShift | altMods, out); break;
    case '~':
      if (p.Get(0, 0) == 200 && p.count == 1 && !alt) {
        pasting_ = true;  // bracketed paste: text until ESC [ 201 ~
      } else if (p.Get(0, 0) == 27 && p.count >= 3) {
        // xterm's "modify other keys": CSI 27 ; modifier ; code ~.
        EmitCharacter(static_cast<uint32_t>(p.Get(2, 0)), ModsFromParam(p.Get(1, 1)) | altMods, out, keepUnicode_);
      } else {
        EmitTildeKey(p.Get(0, 0), ModsFromParam(p.Get(1, 1)) | altMods, out);
      }
      break;
    // rxvt: "^" Ctrl, "$" Shift, "@" Ctrl+Shift after a "~" code.
    case '^': EmitTildeKey(p.Get(0, 0), kModCtrl | altMods, out); break;
    case '$': EmitTildeKey(p.Get(0, 0), kModShift | altMods, out); break;
    case '@': EmitTildeKey(p.Get(0, 0), kModCtrl | kModShift | altMods, out); break;
    // Keyboard protocols that report every key: CSI code ; modifier u.
    case 'u':
      if (p.Get(0, -1) >= 0) EmitCharacter(static_cast<uint32_t>(p.Get(0, 0)), ModsFromParam(p.Get(1, 1)) | altMods, out, keepUnicode_);
      break;
    default: break;  // unknown: swallowed
  }
  return end;
}

void KeyParser::MouseReport(int code, int column, int row, bool release, std::vector<InputEvent>& out) {
  if (code & 64) return;  // the wheel: not a button of the PC mouse
  static constexpr std::array<int, 4> kButtonBit = {1, 4, 2, 0};  // left, middle, right, none
  const int bit = kButtonBit[static_cast<size_t>(code & 3)];
  if (release) {
    mouseButtons_ = bit ? (mouseButtons_ & ~bit) : 0;
  } else if (code & 32) {
    mouseButtons_ = bit ? (mouseButtons_ | bit) : 0;  // motion: with that button held, or none
  } else {
    mouseButtons_ |= bit;
  }
  MouseEvent e;
  e.row = std::clamp(row, 1, kMaxMouseCell);
  e.column = std::clamp(column, 1, kMaxMouseCell);
  e.buttons = mouseButtons_;
  out.emplace_back(e);
}

}  // namespace zeb
