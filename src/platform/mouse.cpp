/*
 * Turns cell-based mouse reports into a pixel pointer, and keeps button state and counters for the
 * program to poll. Nothing but clearing the unseen-change flag works until Reset() finds the mouse
 * available. OnEvent() then moves the pointer, counts button edges and raises that flag, which
 * Status(), ButtonPress() and ButtonRelease() lower.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace zeb {

bool Mouse::Reset() {
  // A change made by SetAvailable() takes effect only here.
  present_ = available_;
  if (!present_) return false;
  showCount_ = 0;
  x_ = 320;
  y_ = 96;
  pressCount_.fill(0);
  releaseCount_.fill(0);
  minX_ = 0;
  maxX_ = 639;
  minY_ = 0;
  maxY_ = 199;
  screenMask_ = 0x77FF;
  cursorMask_ = 0x7700;
  ratioX_ = 8;
  ratioY_ = 16;
  return true;
}

void Mouse::Show() {
  // Capped at 1, while Hide() has no floor: after Reset() two hides give -2, so three shows are
  // needed.
  if (present_ && showCount_ < 1) ++showCount_;
}

void Mouse::Hide() {
  if (present_) --showCount_;
}

void Mouse::Status(int& x, int& y, int& buttons) const {
  changeUnseen_ = false;
  if (!present_) {
    x = y = buttons = 0;
    return;
  }
  x = x_;
  y = y_;
  buttons = buttons_;
}

void Mouse::Clamp() {
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
}

void Mouse::MoveTo(int x, int y) {
  if (!present_) return;
  x_ = x;
  y_ = y;
  Clamp();
}

void Mouse::ButtonPress(int button, int& status, int& count, int& x, int& y) {
  changeUnseen_ = false;
  status = count = x = y = 0;
  if (!present_ || button < 0 || button > 2) return;
  status = buttons_;
  count = pressCount_[button];
  x = pressX_[button];
  y = pressY_[button];
  // Only the count is cleared; the last press position stays readable.
  pressCount_[button] = 0;
}

void Mouse::ButtonRelease(int button, int& status, int& count, int& x, int& y) {
  changeUnseen_ = false;
  status = count = x = y = 0;
  if (!present_ || button < 0 || button > 2) return;
  status = buttons_;
  count = releaseCount_[button];
  x = releaseX_[button];
  y = releaseY_[button];
  releaseCount_[button] = 0;
}

void Mouse::LimitX(int min, int max) {
  if (!present_) return;
  // std::clamp needs ordered limits: (700, 100) becomes 100..639.
  if (min > max) std::swap(min, max);
  minX_ = std::clamp(min, 0, 639);
  maxX_ = std::clamp(max, 0, 639);
  Clamp();
}

void Mouse::LimitY(int min, int max) {
  if (!present_) return;
  if (min > max) std::swap(min, max);
  minY_ = std::clamp(min, 0, 199);
  maxY_ = std::clamp(max, 0, 199);
  Clamp();
}

void Mouse::SetTextCursor(uint16_t screenMask, uint16_t cursorMask) {
  if (!present_) return;
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
}

void Mouse::SetRatio(int horizontal, int vertical) {
  if (!present_) return;
  ratioX_ = horizontal;
  ratioY_ = vertical;
}

void Mouse::OnEvent(const MouseEvent& e) {
  if (!present_) return;
  x_ = (e.column - 1) * 8;
  y_ = (e.row - 1) * 8;
  // Clamped before the edges are recorded, so press and release positions respect the limits.
  Clamp();
  for (int b = 0; b < 3; ++b) {
    const int bit = 1 << b;
    const bool was = buttons_ & bit, now = e.buttons & bit;
    if (!was && now) {
      ++pressCount_[b];
      pressX_[b] = x_;
      pressY_[b] = y_;
    } else if (was && !now) {
      ++releaseCount_[b];
      releaseX_[b] = x_;
      releaseY_[b] = y_;
    }
  }
  // Must compare before the old state is overwritten; pure motion leaves the flag alone.
  if ((e.buttons & 7) != buttons_) changeUnseen_ = true;
  buttons_ = e.buttons & 7;
}

}  // namespace zeb
