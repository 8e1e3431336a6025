// The scrolling pick list.
//
// Layout, with R and L the cursor's row and column when the list opens:
//
//   row R          ╔═══ width + 2 ═══╗          columns L .. L + width + 3
//   rows R+1 ..    ║ item text      ║ or ↑ ▓ ♦ ▓ ↓ when the list scrolls
//   last + 1       ╚════════════════╝
//   shadow (attribute 8): the two columns right of the box from the first
//   item row to the bottom frame row, and the row below the box from column
//   L + 2 to the right frame column + 2.
//
// The last item row is R + count, or the row above the bottom limit when
// that is reached (the list then scrolls).

#include <algorithm>
#include <cstdint>

#include "lowlevel/lowlevel.h"
#include "platform/ascii.h"
#include "platform/input.h"
#include "shell/editors.h"
#include "shell/pick_list.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr uint8_t kUpArrowChar = 24, kDownArrowChar = 25, kTrackChar = 178, kDiamondChar = 4;
constexpr uint8_t kTopLeft = 201, kHorizontal = 205, kTopRight = 187, kVertical = 186, kBottomLeft = 200,
                  kBottomRight = 188;
constexpr int kShadowAttr = 8;

// Clock ticks (18.2 a second): the double release within 0.5 s, the first
// repeat of a held arrow after 0.25 s and the later ones every 0.05 s (the
// tick is the finest step of the clock).
constexpr uint32_t kDoubleReleaseTicks = 9;
constexpr uint32_t kFirstRepeatTicks = 5;
constexpr uint32_t kRepeatTicks = 1;

// Foreground and background swapped.
int SwapAttr(int attr) {
  const int fg = attr % 16, bg = attr / 16;
  return 16 * (fg % 8) + bg;
}

class PickListBox {
 public:
  PickListBox(Program& prog, const std::vector<std::string>& items, int width, int bottomRow,
              const MenuColourTable& colours)
      : prog_(prog), p_(prog.platform), s_(prog.platform.screen()), items_(items), width_(std::max(width, 1)) {
    count_ = LastUsed(static_cast<int>(items.size()) - 1, items);
    page_ = s_.activePage();
    const CursorState at = s_.cursor(page_);
    top_row_ = std::min(at.row, kScreenRows - 2);
    left_ = at.column;
    first_ = top_row_ + 1;
    last_ = top_row_ + count_;
    if (last_ >= bottomRow) last_ = bottomRow - 1;
    last_ = std::max(std::min(last_, kScreenRows - 1), first_);
    scrolls_ = last_ - first_ + 1 < count_;
    visible_ = last_ - first_ + 1;
    right_ = left_ + width_ + 3;
    frameAttr_ = colours[3];
    itemAttr_ = colours[4];
    currentAttr_ = colours[6];
    barAttr_ = SwapAttr(colours[3]);
    mouse_ = colours[10] != 0;
  }

  int count() const { return count_; }

  // Runs the list; returns the exit key, with the chosen item in `choice`.
  int Run(int& choice) {
    current_ = (choice < 1 || choice > count_) ? 1 : choice;
    firstShown_ = 1;
    KeepVisible();
    saved_rect_ = Rect{top_row_, left_, std::min(last_ + 2, kScreenRows), std::min(right_ + 2, kScreenColumns)};
    SaveRect(p_, saved_rect_, saved_, page_);
    s_.SetCursorVisible(false);
    if (mouse_) MouseShow(p_);
    DrawFrame();
    DrawItems();

    int exitKey = 0;
    while (exitKey == 0) {
      const Key key = ReadKey(prog_);
      if (!key.empty()) {
        exitKey = OnKey(key);
        continue;
      }
      if (mouse_ && OnMouse(exitKey)) continue;
      p_.IdleWait();
    }
    choice = current_;
    RestoreRect(p_, saved_rect_, saved_, page_);
    s_.SetCursorVisible(true);
    return exitKey;
  }

 private:
  enum class Target { kNone, kItems, kUpArrow, kDownArrow, kDiamond, kTrackAbove, kTrackBelow };

  void Put(int row, int column, uint8_t ch, int attr) {
    if (column <= kScreenColumns) s_.Put(page_, row, column, Cell{ch, static_cast<uint8_t>(attr)});
  }

  int LastFirstShown() const { return std::max(1, count_ - visible_ + 1); }
  void KeepVisible() {
    if (current_ < firstShown_) firstShown_ = current_;
    if (current_ > firstShown_ + visible_ - 1) firstShown_ = current_ - visible_ + 1;
    firstShown_ = std::clamp(firstShown_, 1, LastFirstShown());
  }

  // The track row of the diamond for the current item.
  int MarkerRow() const {
    if (count_ < 2 || visible_ < 3) return first_;
    return first_ + 1 + static_cast<int>(static_cast<long long>(current_ - 1) * (visible_ - 3) / (count_ - 1));
  }

  void DrawFrame() {
    Put(top_row_, left_, kTopLeft, frameAttr_);
    Put(last_ + 1, left_, kBottomLeft, frameAttr_);
    for (int c = left_ + 1; c < right_; ++c) {
      Put(top_row_, c, kHorizontal, frameAttr_);
      Put(last_ + 1, c, kHorizontal, frameAttr_);
    }
    Put(top_row_, right_, kTopRight, frameAttr_);
    Put(last_ + 1, right_, kBottomRight, frameAttr_);
    // The shadow keeps the characters under it.
    const int shadowRight = std::min(right_ + 2, kScreenColumns);
    if (right_ + 1 <= kScreenColumns) PaintRectPage(p_, Rect{first_, right_ + 1, last_ + 1, shadowRight}, kShadowAttr, page_);
    if (last_ + 2 <= kScreenRows) PaintRectPage(p_, Rect{last_ + 2, left_ + 2, last_ + 2, shadowRight}, kShadowAttr, page_);
  }

  // Every item row, the highlight and the scroll bar.
  void DrawItems() {
    const int marker = MarkerRow();
    for (int row = first_; row <= last_; ++row) {
      const int item = firstShown_ + row - first_;
      const bool isCurrent = item == current_;
      const int textAttr = isCurrent ? currentAttr_ : itemAttr_;
      Put(row, left_, kVertical, frameAttr_);
      Put(row, left_ + 1, ' ', isCurrent ? currentAttr_ : frameAttr_);
      const std::string& text = item <= count_ ? items_[static_cast<size_t>(item)] : std::string();
      for (int k = 0; k <= width_; ++k) {
        const uint8_t ch = k < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(k)]) : ' ';
        Put(row, left_ + 2 + k, ch, textAttr);
      }
      if (!scrolls_) {
        Put(row, right_, kVertical, frameAttr_);
      } else if (row == first_) {
        Put(row, right_, kUpArrowChar, barAttr_);
      } else if (row == last_) {
        Put(row, right_, kDownArrowChar, barAttr_);
      } else {
        Put(row, right_, row == marker ? kDiamondChar : kTrackChar, barAttr_);
      }
    }
  }

  void MoveTo(int item) {
    current_ = std::clamp(item, 1, count_);
    KeepVisible();
    DrawItems();
  }
  void Up(bool wrap) {
    if (current_ > 1) MoveTo(current_ - 1);
    else if (wrap && !scrolls_) MoveTo(count_);
  }
  void Down(bool wrap) {
    if (current_ < count_) MoveTo(current_ + 1);
    else if (wrap && !scrolls_) MoveTo(1);
  }
  // Moves the window a page, keeping the highlight on its screen row.
  void Page(int direction) {
    const int to = std::clamp(firstShown_ + direction * visible_, 1, LastFirstShown());
    current_ = std::clamp(current_ + to - firstShown_, 1, count_);
    firstShown_ = to;
    DrawItems();
  }

  // Returns the exit key, or 0 when the list goes on.
  int OnKey(const Key& key) {
    if (IsChar(key, kKeyEnter) || IsChar(key, kKeyEsc)) return key.code();
    if (key.IsExtended() || key.IsText()) {  // a text character does nothing here
      switch (key.scan()) {
        case kScanUp: Up(true); break;
        case kScanDown: Down(true); break;
        case kScanPgUp: Page(-1); break;
        case kScanPgDn: Page(1); break;
        case kScanHome: MoveTo(1); break;
        case kScanEnd: MoveTo(count_); break;
        default: break;
      }
      return 0;
    }
    const int ch = key.code();
    if (ch >= '!' && ch <= 'z') {
      const int wanted = AsciiUpper(static_cast<unsigned char>(ch));
      for (int step = 1; step <= count_; ++step) {
        const int item = (current_ - 1 + step) % count_ + 1;
        const std::string& text = items_[static_cast<size_t>(item)];
        if (!text.empty() && AsciiUpper(static_cast<unsigned char>(text[0])) == wanted) {
          MoveTo(item);
          break;
        }
      }
    }
    return 0;
  }

  bool InBox(int row, int column) const {
    return row >= top_row_ && row <= last_ + 1 && column >= left_ && column <= right_;
  }

  Target TargetAt(int row, int column) const {
    if (scrolls_ && column == right_ && row >= first_ && row <= last_) {
      if (row == first_) return Target::kUpArrow;
      if (row == last_) return Target::kDownArrow;
      const int marker = MarkerRow();
      if (row == marker) return Target::kDiamond;
      return row < marker ? Target::kTrackAbove : Target::kTrackBelow;
    }
    return Target::kItems;
  }

  // Looks at the buttons; returns true when something happened. A right
  // press is Esc; a left press inside the box is followed until release.
  bool OnMouse(int& exitKey) {
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(p_, kRightButton, status, presses, x, y);
    if (presses > 0) {
      exitKey = 27;
      return true;
    }
    MouseButtonPress(p_, kLeftButton, status, presses, x, y);
    if (presses == 0) return false;
    const int row = RowOfPixel(y), column = ColumnOfPixel(x);
    if (!InBox(row, column)) return true;  // a press outside the box is ignored
    exitKey = FollowPress(row, column);
    return true;
  }

  // The button went down on (row, column) inside the box. Returns 13 when
  // the release makes a double release, else 0.
  int FollowPress(int row, int column) {
    MouseLimit(p_, top_row_, left_, last_ + 1, right_);
    const Target target = TargetAt(row, column);
    uint32_t nextRepeat = p_.Ticks() + kFirstRepeatTicks;
    int zone = 0;  // items target: -1 dragged above the list, 1 below, 0 on it
    auto startRepeat = [&](int direction) {
      MoveTo(direction < 0 ? firstShown_ : std::min(firstShown_ + visible_ - 1, count_));
      nextRepeat = p_.Ticks() + kFirstRepeatTicks;
    };
    if (target == Target::kUpArrow) startRepeat(-1);
    if (target == Target::kDownArrow) startRepeat(1);

    int releaseRow = row;
    int diamondRow = row;  // the diamond moves the list only when dragged
    for (;;) {
      int x = 0, y = 0, buttons = 0;
      MouseStatus(p_, x, y, buttons);
      const int r = RowOfPixel(y);
      if (!(buttons & kLeftButtonDown)) {
        releaseRow = r;
        break;
      }
      const uint32_t now = p_.Ticks();
      switch (target) {
        case Target::kItems: {
          const int z = r < first_ ? -1 : (r > last_ ? 1 : 0);
          if (z != zone) {
            zone = z;
            if (z != 0) startRepeat(z);
          }
          if (z == 0) {
            const int item = firstShown_ + r - first_;
            if (item != current_ && item <= count_) MoveTo(item);
          } else if (now >= nextRepeat) {
            if (z < 0) Up(false);
            else Down(false);
            nextRepeat = now + kRepeatTicks;
          }
          break;
        }
        case Target::kUpArrow:
        case Target::kDownArrow:
          if (now >= nextRepeat) {
            if (target == Target::kUpArrow) Up(false);
            else Down(false);
            nextRepeat = now + kRepeatTicks;
          }
          break;
        case Target::kDiamond: {
          if (r == diamondRow) break;
          diamondRow = r;
          const int markerRow = std::clamp(r, first_ + 1, last_ - 1);
          const int span = std::max(visible_ - 3, 1);
          const int item = 1 + static_cast<int>(static_cast<long long>(markerRow - first_ - 1) * (count_ - 1) / span);
          if (item != current_) MoveTo(item);
          break;
        }
        default: break;
      }
      p_.IdleWait();
    }
    MouseLimit(p_, 1, 1, kScreenRows, kScreenColumns);

    switch (target) {
      case Target::kItems:
        if (releaseRow >= first_ && releaseRow <= last_) {
          const int item = firstShown_ + releaseRow - first_;
          if (item <= count_) {
            const uint32_t now = p_.Ticks();
            if (lastRelease_ > 0 && now - lastReleaseTick_ <= kDoubleReleaseTicks) {
              // The second release chooses the item the first one made current.
              MoveTo(lastRelease_);
              return 13;
            }
            MoveTo(item);
            lastRelease_ = item;
            lastReleaseTick_ = now;
          }
        }
        break;
      case Target::kTrackAbove: Page(-1); break;
      case Target::kTrackBelow: Page(1); break;
      default: break;
    }
    return 0;
  }

  Program& prog_;
  Platform& p_;
  TextScreen& s_;
  const std::vector<std::string>& items_;
  int width_;
  int count_ = 0;
  int page_ = 0;
  int top_row_ = 1, left_ = 1, first_ = 2, last_ = 2, right_ = 1, visible_ = 1;
  bool scrolls_ = false;
  int frameAttr_ = 7, itemAttr_ = 7, currentAttr_ = 112, barAttr_ = 112;
  bool mouse_ = false;
  int current_ = 1, firstShown_ = 1;
  int lastRelease_ = 0;  // the item the last release over an item made current
  uint32_t lastReleaseTick_ = 0;
  Rect saved_rect_;
  CellBuffer saved_;
};

}  // namespace

void PickList(Program& prog, const std::vector<std::string>& items, int& choice, int width, int bottomRow,
              int& exitKey, int action, const MenuColourTable& menuColours) {
  (void)action;  // every list is modal
  PickListBox box(prog, items, width, bottomRow, menuColours);
  if (box.count() < 1) {  // nothing to choose from
    choice = 0;
    exitKey = 27;
    return;
  }
  exitKey = box.Run(choice);
}

}  // namespace zeb
