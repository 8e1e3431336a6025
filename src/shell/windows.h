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
constexpr Rect kDialogWindow{6, 5, 14, 74};    // the destinations, backup and recovery
constexpr Rect kNarrowWindow{7, 5, 14, 74};    // a new catalog name, a report format without lines
constexpr Rect kFullWindow{1, 1, 24, 80};      // the picture command
constexpr Rect kWholeScreen{1, 1, 25, 80};     // every row, the key bar included

class WindowStack {
 public:
  static constexpr int kLevels = 10;

  // The depth grows by 1 (saves beyond 10 levels do nothing, and neither do
  // their restores). The rectangle's cells are saved and blanked in
  // `blankAttr`, and framed in style 2 when the frame attribute is not 0.
  void SaveRegion(Platform& p, const Rect& r, int frameAttr, int blankAttr = 7);
  // The last saved rectangle's cells come back and the depth shrinks by 1.
  void RestoreRegion(Platform& p);

  // Where a newly opened standard window leaves the cursor.
  static constexpr ScreenPoint kWindowCursorAt{10, 10};
  // A standard window with its shadow; the cursor goes to kWindowCursorAt.
  void OpenWindow(Platform& p, const Rect& r);
  // Restores the last window and then its shadow.
  void CloseWindow(Platform& p);

  int depth() const { return depth_; }
  // Forgets every saved level without drawing: the start-up set-up redraws
  // the whole screen, so windows left open by a restart or the error trap
  // are gone with it.
  void Reset();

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

// A standard window open for as long as the object lives: opened when made,
// closed by Close() or at the end of its scope. Left by an exception (a
// restart, the end of the program or a failure for the error trap) it stays
// drawn, under the error trap's window; the start-up set-up then redraws the
// screen and resets the stack.
class ScopedWindow {
 public:
  ScopedWindow(Platform& p, WindowStack& stack, const Rect& r);
  ~ScopedWindow();
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  // Closes the window now (once; later calls do nothing).
  void Close();
  bool open() const { return open_; }

 private:
  Platform& p_;
  WindowStack& stack_;
  bool open_ = true;
  int exceptions_;  // exceptions in flight when the window opened
};

// Prints " Push any key... " at the cursor and waits for a key (taken) or a
// left-button press.
void WaitAnyKey(Platform& p, int attr = 7);

// Waits until a key is waiting or the left button is pressed, sleeping
// meanwhile; the key stays in the buffer.
void WaitForKeyOrClick(Platform& p);

}  // namespace zeb
