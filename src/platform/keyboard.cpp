/*
 * Queues key events first in, first out, and turns plain function keys into their programmed codes
 * as they enter, so a later table change leaves waiting keys alone. Push fills the queue, Look
 * peeks and Take removes; modifier state is kept apart from it.
 */
#include "platform/keyboard.h"

#include <cstring>

#include "platform/ascii.h"

namespace zeb {

namespace {
// Indexed by scan code minus kScanAltQ; the spaces hold places without a letter, so A at index 14
// is kScanAltQ + 14.
constexpr char kAltLetters[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
constexpr char kAltDigits[] = "1234567890";
}  // namespace

uint8_t AltScanFor(uint8_t ch) {
  ch = AsciiUpper(ch);
  if (ch >= 'A' && ch <= 'Z') {
    const char* p = std::strchr(kAltLetters, ch);
    return p ? static_cast<uint8_t>(p - kAltLetters + kScanAltQ) : 0;
  }
  if (ch >= '0' && ch <= '9') {
    const char* p = std::strchr(kAltDigits, ch);
    // Zero comes last in the row: '0' gives kScanAlt1 + 9.
    return static_cast<uint8_t>(p - kAltDigits + kScanAlt1);
  }
  return 0;
}

char AltKeyChar(int scan) {
  if (scan >= kScanAltQ && scan <= kScanAltM) {
    const char c = kAltLetters[scan - kScanAltQ];
    return c == ' ' ? 0 : c;
  }
  if (scan >= kScanAlt1 && scan <= kScanAlt0) return kAltDigits[scan - kScanAlt1];
  return 0;
}

Keyboard::Keyboard() { ResetFunctionKeys(); }

void Keyboard::ResetFunctionKeys() { functionKeys_.fill(-1); }

void Keyboard::SetFunctionKey(int n, int code) {
  if (n >= 1 && n <= 10) functionKeys_[n - 1] = code;
}

int Keyboard::FunctionKey(int n) const {
  return (n >= 1 && n <= 10) ? functionKeys_[n - 1] : -1;
}

bool Keyboard::Push(KeyEvent key) {
  if (buffer_.size() >= kBufferSize) return false;
  // Pasted text and shifted function keys fail this test and keep their own codes.
  if (!key.text && key.ch == 0 && key.scan >= kScanF1 && key.scan < kScanF1 + 10) {
    int code = functionKeys_[key.scan - kScanF1];
    if (code >= 0) key = KeyEvent{static_cast<uint8_t>(code), 0};  // no code point: a command code
  }
  buffer_.push_back(key);
  return true;
}

Key Keyboard::Take() {
  if (buffer_.empty()) return {};
  const KeyEvent k = buffer_.front();
  buffer_.pop_front();
  return Key::FromEvent(k);
}

int Keyboard::Look() const {
  if (buffer_.empty()) return 0;
  const KeyEvent& k = buffer_.front();
  // Text 65 gives 256 + 65 = 321, while the command character 65 gives 65 and scan code 72 gives
  // -72.
  if (k.text) return kTextLook + k.ch;
  if (k.ch != 0) return k.ch;
  return -static_cast<int>(k.scan);
}

void Keyboard::SetModifiers(const ModifierEvent& m) {
  // Stays set from the first report on; until then altHeld is false.
  realModifiers_ = true;
  modifiers_ = m;
}

bool Keyboard::altHeld() const {
  // Without a report of the real state, Alt counts as released as soon as
  // the Alt key has been read.
  return realModifiers_ && modifiers_.alt;
}

uint8_t Keyboard::statusByte() const {
  uint8_t b = 0;
  if (altHeld()) b |= kStatusAlt;
  if (modifiers_.capsLock) b |= kStatusCapsLock;
  if (modifiers_.numLock) b |= kStatusNumLock;
  return b;
}

}  // namespace zeb
