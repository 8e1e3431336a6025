// The window stack and the standard windows.
//
// Up to 10 nested windows save the screen rectangle they cover and restore
// it when they close. A standard window is drawn with a shadow one row down
// and two columns right, and a double frame in red on light grey.
#pragma once

#include <array>

#include "lowlevel/lowlevel.h"

namespace zeb {

// The standard windows.
constexpr Rect kStandardWindow{7, 3, 14, 77};  // messages, prompts, the error trap
constexpr Rect kSmallWindow{8, 15, 14, 65};    // short prompts
constexpr Rect kHelpWindow{2, 5, 22, 78};      // help pages
constexpr Rect kMiddleWindow{9, 7, 16, 76};    // the access code, paper length ...
constexpr Rect kFullWindow{1, 1, 24, 80};      // the picture command

class WindowStack {
 public:
  static constexpr int kLevels = 10;

  // Save (save = true): the depth grows by 1 (a level above the depth makes
  // it the depth; 0 means the depth itself); depths outside 1..10 do
  // nothing. The rectangle's cells are saved and blanked, and framed in
  // style 2 when the frame attribute is not 0.
  // Restore (save = false): with all four coordinates 0 the level's own
  // rectangle is used; its cells come back and the depth shrinks by 1.
  // The blanks of a save take `blankAttr`.
  void SaveRegion(Platform& p, int level, bool save, int top, int left, int bottom, int right, int frameAttr,
                  int blankAttr = 7);

  // A standard window with its shadow; the cursor goes to row 10, column 10.
  void OpenWindow(Platform& p, const Rect& r);
  // Restores the last window and then its shadow.
  void CloseWindow(Platform& p);

  int depth() const { return depth_; }

 private:
  struct Level {
    Rect rect;
    CellBuffer cells;
    bool used = false;
  };
  std::array<Level, kLevels + 1> levels_{};  // [1..10]
  int depth_ = 0;
  int ignored_ = 0;  // saves beyond 10 levels, whose restores are ignored too
};

// Prints " Push any key... " at the cursor and waits for a key (taken) or a
// left-button press.
void WaitAnyKey(Platform& p, int attr = 7);

// Waits until a key is waiting or the left button is pressed, sleeping
// meanwhile; the key stays in the buffer.
void WaitForKeyOrClick(Platform& p);

}  // namespace zeb
