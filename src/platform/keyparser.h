// The terminal's key and mouse bytes decoded into PC keyboard events.
//
// A pure object: bytes and the millisecond time they were read go in, input
// events come out. It holds back the start of a sequence that has not ended
// yet (an ESC, a CSI without its final byte, part of a UTF-8 character) until
// more bytes come or the time given to Tick() is kEscTimeoutMs past the last
// byte; then what is held back counts as complete (a lone ESC is the Esc key).
//
// What it understands:
//  - printable UTF-8: the character's CP437 code, marked as text from 127 up;
//    a character CP437 lacks as the characters of its nearest form (charset.h)
//    marked as text, or as the refused character when it has none (input.h);
//    every character key carries its code point (KeyEvent::unicode), the
//    refused character the one CP437 lacks;
//    control codes 1-26 as Ctrl+letter, 0x7F and 0x08 as Backspace 8, CR as
//    Enter 13, LF as Ctrl+Enter 10;
//  - a bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~): every character in it
//    is text, a line end (CR, LF or CR LF) is 13 marked as text, a tab a
//    blank, any other control code the refused character; nothing in a paste
//    is ever a command key. A paste whose end does not come within
//    kPasteTimeoutMs of its last byte is over when the next bytes come;
//  - ESC + letter or digit: Alt+letter, Alt+digit (the PC's Alt scan codes);
//    ESC + a key sequence: that key with Alt;
//  - cursor, editing and function keys in the xterm, VT220, rxvt and Linux
//    console forms (CSI, SS3, "~" forms, modifier parameters, rxvt's "^" "$"
//    "@" finals, the console's ESC [ [ A..E for F1..F5), given the PC's scan
//    codes with Shift, Ctrl and Alt (Shift+cursor keys get the plain code +
//    128, see input.h);
//  - SGR (CSI < b ; x ; y M/m) and X10 (CSI M b x y) mouse reports, as the
//    cell and the buttons held after the report.
// Anything else that starts with ESC is swallowed whole, never typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace zeb {

class KeyParser {
 public:
  // How long an unfinished sequence waits for its next byte.
  static constexpr uint64_t kEscTimeoutMs = 50;
  // A CSI sequence longer than this is damaged and skipped to its end.
  static constexpr size_t kMaxSequence = 48;
  // A paste is over when no byte of it came for this long.
  static constexpr uint64_t kPasteTimeoutMs = 2000;
  // Mouse coordinates are clamped to this range.
  static constexpr int kMaxMouseCell = 1000;

  // Bytes read at time `nowMs`; the events they complete are appended.
  void Feed(std::string_view bytes, uint64_t nowMs, std::vector<InputEvent>& out);
  // The time now, when no bytes came: completes what has waited long enough.
  void Tick(uint64_t nowMs, std::vector<InputEvent>& out);

  // Whether bytes are held back, and how many milliseconds after `nowMs`
  // Tick() will complete them (0 when it would now).
  bool pending() const { return !held_.empty(); }
  uint64_t MsUntilTimeout(uint64_t nowMs) const;

  // The mouse buttons held, as the reports so far tell.
  int mouseButtons() const { return mouseButtons_; }
  // Whether a bracketed paste has begun and not ended.
  bool pasting() const { return pasting_; }

  // Whether a character CP437 lacks comes unfolded: as the refused character
  // with its code point, which a field that holds Unicode takes, instead of
  // the characters of its nearest form. Off unless set.
  void SetKeepUnicode(bool keep) { keepUnicode_ = keep; }

 private:
  // Decodes the event at the start of `s`. Returns the number of bytes it
  // takes, or 0 when `s` is only the start of a sequence and `complete` is
  // false (with `complete` true it always takes at least one byte).
  size_t DecodeOne(std::string_view s, bool complete, std::vector<InputEvent>& out);
  size_t DecodePasted(std::string_view s, bool complete, std::vector<InputEvent>& out);
  size_t DecodeEscape(std::string_view s, bool complete, std::vector<InputEvent>& out);
  size_t DecodeCsi(std::string_view s, size_t start, bool alt, bool complete, std::vector<InputEvent>& out);
  size_t DecodeSs3(std::string_view s, size_t start, bool alt, bool complete, std::vector<InputEvent>& out);
  void Run(bool complete, std::vector<InputEvent>& out);
  void MouseReport(int code, int column, int row, bool release, std::vector<InputEvent>& out);

  std::string held_;
  uint64_t lastByteMs_ = 0;
  bool skipping_ = false;  // inside an over-long CSI sequence, until its final byte
  int mouseButtons_ = 0;
  bool pasting_ = false;
  bool keepUnicode_ = false;
};

}  // namespace zeb
