// Input events as the backends deliver them, before the keyboard layer
// applies the function-key table.
#pragma once

#include <cstdint>
#include <variant>

namespace zeb {

// PC scan codes of keys without a character.
enum ScanCode : uint8_t {
  kScanShiftTab = 15,
  kScanAltQ = 16,  // the Alt letters run from Alt+Q, 16, to Alt+M, 50
  kScanAltM = 50,
  kScanF1 = 59,   // F1..F10 are 59..68
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanShiftF1 = 84,  // Shift+F1..F10 are 84..93
  kScanCtrlF1 = 94,   // Ctrl+F1..F10 are 94..103
  kScanAltF1 = 104,   // Alt+F1..F10 are 104..113
  kScanAltF3 = 106,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlPgDn = 118,
  kScanCtrlHome = 119,
  kScanAlt1 = 120,  // Alt+1..9, 0 are 120..129
  kScanAlt0 = 129,
  kScanCtrlPgUp = 132,
  kScanCtrlUp = 141,
  kScanCtrlDown = 145,
  // The PC keyboard gives Shift+cursor keys the plain codes. Terminals tell
  // them apart, so they get codes of our own: the plain code + 128.
  kScanShiftFlag = 128,
  kScanShiftHome = kScanHome + kScanShiftFlag,
  kScanShiftUp = kScanUp + kScanShiftFlag,
  kScanShiftPgUp = kScanPgUp + kScanShiftFlag,
  kScanShiftLeft = kScanLeft + kScanShiftFlag,
  kScanShiftRight = kScanRight + kScanShiftFlag,
  kScanShiftEnd = kScanEnd + kScanShiftFlag,
  kScanShiftDown = kScanDown + kScanShiftFlag,
  kScanShiftPgDn = kScanPgDn + kScanShiftFlag,
  kScanShiftIns = kScanIns + kScanShiftFlag,
  kScanShiftDel = kScanDel + kScanShiftFlag,
};

// One key as the PC keyboard BIOS reports it: an ordinary key has its CP437
// character and no scan code that matters; an extended key has character 0
// and its scan code.
//
// `text` marks a character that is only ever text, never a command: a typed
// character from 127 up (the codes the function-key table also delivers), and
// every character of a paste (a line end in a paste is 13 with `text`). A
// typed or pasted character CP437 cannot show in any form is character 0,
// scan 0 with `text`: the editors refuse it with a beep. Typed ASCII is not
// marked: its keys stay the menu letters and answers they always were.
//
// `unicode` is the code point of a key that came as a character from the
// terminal (the refused character keeps the one CP437 lacks), 0 for any
// other key. Events compare by what the keyboard delivers (ch, scan, text):
// the code point rides along.
struct KeyEvent {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool text = false;
  char32_t unicode = 0;
  bool operator==(const KeyEvent& o) const { return ch == o.ch && scan == o.scan && text == o.text; }
};

// A mouse report in text cells (1-based), with the buttons held after it.
struct MouseEvent {
  int row = 1;
  int column = 1;
  int buttons = 0;  // 1 left, 2 right, 4 middle
  bool operator==(const MouseEvent&) const = default;
};

// Lock and shift states, where the terminal can tell them.
struct ModifierEvent {
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
  bool operator==(const ModifierEvent&) const = default;
};

using InputEvent = std::variant<KeyEvent, MouseEvent, ModifierEvent>;

}  // namespace zeb
