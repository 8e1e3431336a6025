#include "shell/windows.h"

#include <algorithm>

namespace zeb {

void WindowStack::SaveRegion(Platform& p, int level, bool save, int top, int left, int bottom, int right,
                             int frameAttr, int blankAttr) {
  if (save) {
    int d = depth_ + 1;
    if (level > d) d = level;
    if (level == 0) d = depth_ + 1;
    if (d < 1 || d > kLevels || ignored_ > 0) {
      ++ignored_;
      return;
    }
    depth_ = d;
    Level& l = levels_[static_cast<size_t>(d)];
    l.rect = Rect{top, left, bottom, right};
    SaveRect(p, l.rect, l.cells, -1);
    l.used = true;
    ClearRect(p, l.rect, blankAttr, -1);
    if (frameAttr != 0) DrawFrame(p, l.rect, 2, frameAttr, -1);
    return;
  }
  if (ignored_ > 0) {
    --ignored_;
    return;
  }
  if (depth_ < 1) return;
  Level& l = levels_[static_cast<size_t>(depth_)];
  const Rect r = (top == 0 && left == 0 && bottom == 0 && right == 0) ? l.rect : Rect{top, left, bottom, right};
  if (l.used) RestoreRect(p, r, l.cells, -1);
  l.cells.clear();
  l.cells.shrink_to_fit();
  l.used = false;
  --depth_;
}

void WindowStack::OpenWindow(Platform& p, const Rect& r) {
  // Both saves blank in colour 7 on 0; the shadow is cut at the screen's edge.
  SaveRegion(p, 0, true, r.top + 1, r.left + 2, std::min(r.bottom + 1, kScreenRows),
             std::min(r.right + 2, kScreenColumns), 0, 7);
  SaveRegion(p, 0, true, r.top, r.left, r.bottom, r.right, 116, 7);
  TextScreen& s = p.screen();
  s.SetCursor(s.activePage(), 10, 10);
  s.SetCursorShape(1, 4);
  s.SetCursorVisible(true);
}

void WindowStack::CloseWindow(Platform& p) {
  p.mouse().MoveTo(16, 560);
  SaveRegion(p, 0, false, 0, 0, 0, 0, 0);
  SaveRegion(p, 0, false, 0, 0, 0, 0, 0);
}

void WaitForKeyOrClick(Platform& p) {
  for (;;) {
    if (p.KeyWaiting() != 0) return;
    int x, y, buttons;
    p.mouse().Status(x, y, buttons);
    if (buttons & 1) return;
    p.IdleWait();
  }
}

void WaitAnyKey(Platform& p, int attr) {
  PrintAttr(p, " Push any key... ", attr, p.screen().activePage());
  for (;;) {
    if (!p.ReadKey().empty()) return;
    int x, y, buttons;
    p.mouse().Status(x, y, buttons);
    if (buttons & 1) return;
    p.IdleWait();
  }
}

}  // namespace zeb
