// The keyboard buffer, the function-key table and the keyboard status byte.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/input.h"
#include "platform/key.h"

namespace zeb {

class Keyboard {
 public:
  // Bits of the keyboard status byte at 0040:0017.
  static constexpr uint8_t kStatusAlt = 8;
  static constexpr uint8_t kStatusNumLock = 32;
  static constexpr uint8_t kStatusCapsLock = 64;
  static constexpr size_t kBufferSize = 64;

  Keyboard();

  // Programs function key n (1..10) to deliver one character; -1 restores
  // the key's own extended code.
  void SetFunctionKey(int n, int code);
  int FunctionKey(int n) const;
  void ResetFunctionKeys();

  // A key from the backend. Plain F1..F10 go through the function-key table.
  // False when the buffer is full and the key was not taken (the caller
  // keeps it for later: nothing typed is lost).
  [[nodiscard]] bool Push(KeyEvent key);
  bool full() const { return buffer_.size() >= kBufferSize; }
  bool HasKey() const { return !buffer_.empty(); }
  // Takes the first key (key.h); none when the buffer is empty.
  Key Take();
  // Looks without taking: 0 none, the character code of an ordinary key,
  // minus the scan code of an extended key, kTextLook + the code of a text
  // character (never equal to a command's code).
  static constexpr int kTextLook = 0x100;
  int Look() const;
  void Clear() { buffer_.clear(); }

  uint8_t statusByte() const;
  void SetModifiers(const ModifierEvent& m);
  bool altHeld() const;
  bool realModifiers() const { return realModifiers_; }

 private:
  std::deque<KeyEvent> buffer_;
  std::array<int, 10> functionKeys_{};
  bool realModifiers_ = false;
  ModifierEvent modifiers_{};
};

// The scan code that Alt gives together with a letter or digit, or 0.
uint8_t AltScanFor(uint8_t ch);
// The upper-case letter or the digit of an Alt scan code, or 0.
char AltKeyChar(int scan);

}  // namespace zeb
