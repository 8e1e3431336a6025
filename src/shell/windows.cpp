/*
 * Keeps the screen cells that windows cover on a last-in, first-out stack, and waits for the
 * user's key or click. Opening a window pushes two levels, shadow then window, and closing pops
 * both, so saves and restores must stay paired. ScopedWindow does the pairing by scope, except
 * when an exception leaves it.
 */
#include "shell/windows.h"

#include <algorithm>
#include <exception>

namespace zeb {

namespace {

// A standard window's shadow: one row down and two columns right.
constexpr int kShadowRows = 1, kShadowColumns = 2;
// Where the pointer goes when a window closes (pixels, as the mouse driver
// is given them).
constexpr int kClosedPointerX = 16, kClosedPointerY = 560;

}  // namespace

void WindowStack::SaveRegion(Platform& p, const Rect& r, int frameAttr, int blankAttr) {
  const int d = depth_ + 1;
  // Five windows fill the 10 levels; a sixth only raises ignored_ to 2, and its close brings it
  // back to 0 before any real level is popped.
  if (d > kLevels || ignored_ > 0) {
    ++ignored_;
    return;
  }
  depth_ = d;
  Level& l = levels_[static_cast<size_t>(d)];
  l.rect = r;
  SaveRect(p, l.rect, l.cells, -1);
  l.used = true;
  ClearRect(p, l.rect, blankAttr, -1);
  if (frameAttr != 0) DrawFrame(p, l.rect, 2, frameAttr, -1);
}

void WindowStack::RestoreRegion(Platform& p) {
  if (ignored_ > 0) {
    --ignored_;
    return;
  }
  if (depth_ < 1) return;
  Level& l = levels_[static_cast<size_t>(depth_)];
  if (l.used) RestoreRect(p, l.rect, l.cells, -1);
  l.cells.clear();
  l.cells.shrink_to_fit();
  l.used = false;
  --depth_;
}

void WindowStack::Reset() {
  for (Level& l : levels_) l = Level{};
  depth_ = 0;
  ignored_ = 0;
}

void WindowStack::OpenWindow(Platform& p, const Rect& r) {
  // Both saves blank in colour 7 on 0; the shadow is cut at the screen's edge.
  SaveRegion(p,
             Rect{r.top + kShadowRows, r.left + kShadowColumns, std::min(r.bottom + kShadowRows, kScreenRows),
                  std::min(r.right + kShadowColumns, kScreenColumns)},
             0, 7);
  // Saved after the shadow, so these cells include the shadow's blanked part; the restores must
  // run in the opposite order.
  SaveRegion(p, r, 116, 7);
  TextScreen& s = p.screen();
  s.SetCursor(s.activePage(), kWindowCursorAt.row, kWindowCursorAt.column);
  s.SetCursorShape(1, 4);
  s.SetCursorVisible(true);
}

void WindowStack::CloseWindow(Platform& p) {
  p.mouse().MoveTo(kClosedPointerX, kClosedPointerY);
  RestoreRegion(p);
  RestoreRegion(p);
}

ScopedWindow::ScopedWindow(Platform& p, WindowStack& stack, const Rect& r)
    : p_(p), stack_(stack), exceptions_(std::uncaught_exceptions()) {
  stack_.OpenWindow(p_, r);
}

ScopedWindow::~ScopedWindow() {
  // A count above the one taken at opening means this scope is being unwound; a window opened
  // during an earlier unwinding still closes normally.
  if (std::uncaught_exceptions() > exceptions_) return;
  Close();
}

void ScopedWindow::Close() {
  if (!open_) return;
  // Cleared so that the destructor, after an explicit Close, does not pop two levels belonging to
  // another window.
  open_ = false;
  stack_.CloseWindow(p_);
}

void WaitForKeyOrClick(Platform& p) {
  for (;;) {
    if (p.KeyWaiting() != 0) return;
    int x, y, buttons;
    p.mouse().Status(x, y, buttons);
    if (buttons & kLeftButtonDown) return;
    p.IdleWait();
  }
}

void WaitAnyKey(Platform& p, int attr) {
  PrintAttr(p, " Push any key... ", attr, p.screen().activePage());
  for (;;) {
    if (!p.ReadKey().empty()) return;
    int x, y, buttons;
    p.mouse().Status(x, y, buttons);
    if (buttons & kLeftButtonDown) return;
    p.IdleWait();
  }
}

}  // namespace zeb
