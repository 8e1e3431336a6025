// The mouse driver: a virtual pointer on the 640 x 200 pixel screen.
//
// Terminal mouse reports arrive in text cells and become pixels
// (x = (column - 1) x 8, y = (row - 1) x 8). The driver keeps the button
// state, the press and release counters with the position of the last one,
// the pointer limits, the show counter and the text-pointer masks, like the
// standard mouse driver interface.
#pragma once

#include <array>
#include <cstdint>

#include "platform/input.h"

namespace zeb {

class Mouse {
 public:
  // `available` is false when the mouse is switched off by a setting or the
  // terminal cannot report it; the driver then never answers a reset.
  explicit Mouse(bool available = true) : available_(available) {}

  bool available() const { return available_; }
  void SetAvailable(bool on) { available_ = on; }

  // The standard driver functions used by the program.
  [[nodiscard]] bool Reset();  // function 0: true when a mouse answers
  void Show();   // 1
  void Hide();   // 2
  void Status(int& x, int& y, int& buttons) const;  // 3
  void MoveTo(int x, int y);                        // 4
  // 5 and 6: the press (release) count of a button (0 left, 1 right,
  // 2 middle) since the last call, which clears it, and the position of the
  // last press (release).
  void ButtonPress(int button, int& status, int& count, int& x, int& y);
  void ButtonRelease(int button, int& status, int& count, int& x, int& y);
  void LimitX(int min, int max);  // 7
  void LimitY(int min, int max);  // 8
  // 10 with the software cursor: the screen mask is ANDed with the cell
  // (attribute in the high byte, character in the low byte), then the
  // cursor mask is XORed in.
  void SetTextCursor(uint16_t screenMask, uint16_t cursorMask);
  void SetRatio(int horizontal, int vertical);  // 15

  // A report from the backend.
  void OnEvent(const MouseEvent& e);

  // Whether the buttons changed since the program last asked for them (a
  // status or press/release read). The platform holds back further input
  // meanwhile, so that a press is seen before its release is applied.
  bool changeUnseen() const { return changeUnseen_; }
  void ForgetChange() { changeUnseen_ = false; }

  bool visible() const { return present_ && showCount_ > 0; }
  // The cell (1-based) the pointer is on, and how the pointer changes it.
  int pointerRow() const { return y_ / 8 + 1; }
  int pointerColumn() const { return x_ / 8 + 1; }
  uint16_t ApplyPointer(uint16_t cell) const { return static_cast<uint16_t>((cell & screenMask_) ^ cursorMask_); }

  int ratioX() const { return ratioX_; }
  int ratioY() const { return ratioY_; }
  bool present() const { return present_; }

 private:
  void Clamp();

  bool available_;
  bool present_ = false;
  mutable bool changeUnseen_ = false;
  int showCount_ = 0;  // the pointer is shown while this is above 0
  int x_ = 320, y_ = 96, buttons_ = 0;
  std::array<int, 3> pressCount_{}, releaseCount_{};
  std::array<int, 3> pressX_{}, pressY_{}, releaseX_{}, releaseY_{};
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  uint16_t screenMask_ = 0x77FF, cursorMask_ = 0x7700;
  int ratioX_ = 8, ratioY_ = 16;
};

}  // namespace zeb
