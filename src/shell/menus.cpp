/*
 * Shows a pulled-down menu over the current screen and keeps control until the user chooses an
 * entry or leaves with Esc. PullDownMenu builds a MenuRunner for one call; its Run saves the rows
 * a menu may cover, opens the first menu and then polls keys and mouse together. OpenMenu leaves
 * the geometry of the drawn menu in box_, which Select, the hit test for entries and the letter
 * search read, so a menu must be open before they are used. Every way out restores the saved rows
 * and returns menu and entry numbers; the caller carries out the command.
 */
#include "shell/menus.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "shell/editors.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr int kMenus = 8;

// The menu bar on row 1 (titles from column 2, two columns apart), the
// pulled-down box under it: its top border on row 2, item i on row i + 2,
// the bottom border under the last item. The rows a menu may cover are
// saved while it is open.
constexpr ScreenPoint kMenuBarAt{1, 1};
constexpr int kMenuBarRow = kMenuBarAt.row;
constexpr int kFirstTitleColumn = 2;
constexpr int kBoxTopRow = 2;
constexpr int kFirstItemRow = kBoxTopRow + 1;
constexpr Rect kMenuArea{1, 1, 19, kScreenColumns};
constexpr int kItemTextOffset = 2;  // an item's text from the box's left border
// The 15th item lies on row 17, the bottom border on 18 and the shadow on 19, the last row of
// kMenuArea; a longer menu would draw over rows that are not saved.
constexpr int kMaxItems = 15;

struct Box {
  int left = 1;       // column of the left border
  int width = 0;      // the longest entry text
  int count = 0;      // entries 1..count
  int titleCol = 1;   // where the title starts on row 1 (its left separator column)
};

class MenuRunner {
 public:
  MenuRunner(Program& prog) : prog_(prog), p_(prog.platform), texts_(prog.state.menuTexts) {}

  MenuChoice Run(int menu, int item);

 private:
  // The item is the first index of the table, and item 0 is the menu's title.
  const std::string& Text(int menu, int item) const {
    return texts_[static_cast<size_t>(item)][static_cast<size_t>(menu)];
  }
  int Attr(int k) const { return prog_.state.MenuColours[static_cast<size_t>(k)]; }
  void Print(int row, int column, std::string_view text, int attr) { PrintAt(p_, row, column, text, attr); }
  static int ItemRow(int item) { return kFirstItemRow + item - 1; }
  int TitleStart(int menu) const;
  Box Layout(int menu) const;
  void DrawBar();
  void DrawBox();
  void Select(int item);
  bool Selectable(int item) const { return item >= 1 && item <= box_.count && Text(menu_, item) != "-"; }
  int EntryAt(int row, int column) const;
  int TitleAt(int column) const;
  void OpenMenu(int menu, int item);
  int FindByLetter(char c) const;

  Program& prog_;
  Platform& p_;
  const MenuTexts& texts_;
  int menu_ = 0;
  int selected_ = 0;
  Box box_;
  CellBuffer saved_;
};

// Each title takes its length and two columns: after a first title of 12 characters the second has
// its separator on column 15 and its text from 16. DrawBar must step in the same way, or clicks
// miss the titles.
int MenuRunner::TitleStart(int menu) const {
  int l = kFirstTitleColumn - 1;  // the separator column before the title
  for (int m = 0; m < menu; ++m) l += static_cast<int>(Text(m, 0).size()) + 2;
  return l;
}

Box MenuRunner::Layout(int menu) const {
  Box b;
  b.titleCol = TitleStart(menu);
  b.left = b.titleCol;
  for (int i = 1; i <= kMaxItems; ++i) {
    const std::string& t = Text(menu, i);
    if (t.empty()) break;
    b.count = i;
    b.width = std::max(b.width, static_cast<int>(t.size()));
  }
  // A box that would pass the right edge moves left until its border is on column 80: left 60 with
  // width 20 reaches 83, so left becomes 57. titleCol stays, since the title itself does not move.
  if (b.left + b.width + 3 > kScreenColumns) b.left = std::max(1, kScreenColumns - b.width - 3);
  return b;
}

void MenuRunner::DrawBar() {
  std::string bar(kScreenColumns, ' ');
  int col = kFirstTitleColumn;
  for (int m = 0; m < kMenus; ++m) {
    const std::string& t = Text(m, 0);
    for (size_t i = 0; i < t.size() && col - 1 + static_cast<int>(i) < kScreenColumns; ++i)
      bar[static_cast<size_t>(col - 1) + i] = t[i];
    col += static_cast<int>(t.size()) + 2;
  }
  Print(kMenuBarAt.row, kMenuBarAt.column, bar, Attr(2));
}

void MenuRunner::DrawBox() {
  // Wipes the previous menu's box and shadow, which may be larger than the new ones. The bar's row
  // is among those restored, so the bar has to be drawn after this.
  RestoreRows(p_, kMenuArea, saved_);
  DrawBar();
  box_ = Layout(menu_);
  const int L = box_.left, w = box_.width, n = box_.count;
  if (n > 0) {
    Print(kBoxTopRow, L, "\xD5" + std::string(static_cast<size_t>(w + 2), '\xCD') + "\xB8", Attr(3));
    for (int i = 1; i <= n; ++i) {
      const int row = ItemRow(i);
      if (Text(menu_, i) == "-") {
        Print(row, L, "\xC3" + std::string(static_cast<size_t>(w + 2), '\xC4') + "\xB4", Attr(3));
      } else {
        Print(row, L, "\xB3" + std::string(static_cast<size_t>(w + 2), ' ') + "\xB3", Attr(3));
        Print(row, L + kItemTextOffset, Text(menu_, i), Attr(4));
      }
    }
    Print(ItemRow(n) + 1, L, "\xC0" + std::string(static_cast<size_t>(w + 2), '\xC4') + "\xD9", Attr(3));
    // The shadow: two columns right of the box and the row under it.
    const int right = L + w + 3;
    const int bottom = ItemRow(n) + 1;
    PaintRectPage(p_, Rect{kFirstItemRow, right + 1, bottom, std::min(right + 2, kScreenColumns)}, 8, -1);
    PaintRectPage(p_, Rect{bottom + 1, L + 2, bottom + 1, std::min(right + 2, kScreenColumns)}, 8, -1);
  }
  // The open title in the bright form of the bar's background on black.
  const int len = static_cast<int>(Text(menu_, 0).size());
  // An attribute holds the background in its high four bits: dividing by 16 makes it the
  // foreground and 8 adds brightness, so 112 gives 7 + 8 = 15.
  PaintRectPage(p_, Rect{kMenuBarRow, box_.titleCol, kMenuBarRow, std::min(box_.titleCol + len + 1, kScreenColumns)},
                Attr(2) / 16 + 8, -1);
}

void MenuRunner::Select(int item) {
  const int L = box_.left, w = box_.width;
  if (selected_ >= 1 && selected_ <= box_.count && Text(menu_, selected_) != "-")
    PaintRectPage(p_, Rect{ItemRow(selected_), L + 1, ItemRow(selected_), L + w + 2}, Attr(4), -1);
  selected_ = item;
  if (selected_ >= 1 && selected_ <= box_.count)
    PaintRectPage(p_, Rect{ItemRow(selected_), L + 1, ItemRow(selected_), L + w + 2}, Attr(6), -1);
}

void MenuRunner::OpenMenu(int menu, int item) {
  // Wraps at both ends. The count is added because -1 % 8 is -1 in C++: Left from menu 0 gives (-1
  // + 8) % 8 = 7.
  menu_ = (menu % kMenus + kMenus) % kMenus;
  selected_ = 0;
  DrawBox();
  if (box_.count > 0 && item >= 1) Select(std::min(item, box_.count));
}

// Gives 0 off the entries and -1 on a separator; Run treats both as no entry. The side borders
// count as part of the entry's row.
int MenuRunner::EntryAt(int row, int column) const {
  if (box_.count == 0) return 0;
  const int item = row - kFirstItemRow + 1;
  if (item < 1 || item > box_.count) return 0;
  if (column < box_.left || column > box_.left + box_.width + 3) return 0;
  return Text(menu_, item) == "-" ? -1 : item;
}

int MenuRunner::TitleAt(int column) const {
  for (int m = 0; m < kMenus; ++m) {
    const int start = TitleStart(m) + 1;
    const int len = static_cast<int>(Text(m, 0).size());
    if (len > 0 && column >= start && column < start + len) return m;
  }
  return -1;
}

// Starts after the highlighted entry and tries that one last, so repeating a letter steps through
// the entries that begin with it. With 5 entries and 3 highlighted the order is 4, 5, 1, 2, 3.
int MenuRunner::FindByLetter(char c) const {
  if (box_.count == 0) return 0;
  for (int step = 1; step <= box_.count; ++step) {
    const int i = (selected_ - 1 + step) % box_.count + 1;
    const std::string& t = Text(menu_, i);
    if (!t.empty() && t != "-" && (static_cast<unsigned char>(t[0]) == static_cast<unsigned char>(c) ||
                                   AsciiUpper(t[0]) == c))
      return i;
  }
  return 0;
}

MenuChoice MenuRunner::Run(int menu, int item) {
  MenuChoice result;
  p_.screen().SetCursorVisible(false);
  // Must come before the first OpenMenu, since DrawBox restores these rows before it draws.
  SaveRows(p_, kMenuArea, saved_);
  OpenMenu(menu, item);
  MouseShow(p_);
  int lastButtons = 0;
  bool chooseOnAltRelease = false;
  auto finish = [&](int m, int i) {
    MouseHide(p_);
    RestoreRows(p_, kMenuArea, saved_);
    saved_.clear();
    result.menu = m;
    result.item = i;
    return result;
  };
  for (;;) {
    // An Alt letter only highlights; the entry is chosen once Alt is let go, so another letter can
    // still change the choice while it is held.
    if (chooseOnAltRelease && AltHeld(p_) == 0) {
      chooseOnAltRelease = false;
      if (selected_ >= 1) return finish(menu_, selected_);
    }
    const Key key = ReadKey(prog_);
    int x = 0, y = 0, buttons = 0;
    p_.mouse().Status(x, y, buttons);
    const int row = RowOfPixel(y), col = ColumnOfPixel(x);
    if (buttons & kLeftButtonDown) {
      if (row == kMenuBarRow) {
        const int m = TitleAt(col);
        if (m >= 0 && m != menu_) OpenMenu(m, 0);
        else if (m >= 0 && selected_ != 0) Select(0);
      } else {
        const int e = EntryAt(row, col);
        if (e != selected_) Select(e > 0 ? e : 0);
      }
    } else if (lastButtons & kLeftButtonDown) {
      // Released.
      if (row == kMenuBarRow) {
        // A menu without entries is itself the choice, returned as item 0. Otherwise the click
        // leaves the menu open with its first entry highlighted.
        if (box_.count == 0) return finish(menu_, 0);
        Select(1);
      } else {
        const int e = EntryAt(row, col);
        if (e > 0) return finish(menu_, e);
      }
    }
    lastButtons = buttons;
    if (key.empty()) {
      p_.IdleWait();
      continue;
    }
    result.lastKey = key;
    if (key.IsExtended() || key.IsText()) {  // a text character does nothing here
      const int scan = key.scan();
      const char altChar = AltKeyChar(scan);
      if (altChar != 0) {
        const int found = FindByLetter(altChar);
        if (found) {
          Select(found);
          chooseOnAltRelease = true;
        }
        continue;
      }
      if (box_.count > 0) {
        if (scan == kScanUp || scan == kScanDown) {
          const int dir = scan == kScanUp ? -1 : 1;
          // Steps past separators and around the ends, one lap at most; if there is nothing but
          // separators the highlight stays. From 0, Down starts at entry 1 and Up at the last.
          int i = selected_;
          for (int step = 0; step < box_.count; ++step) {
            i += dir;
            if (i < 1) i = box_.count;
            if (i > box_.count) i = 1;
            if (Selectable(i)) break;
          }
          if (Selectable(i)) Select(i);
          continue;
        }
        if (scan == kScanHome) {
          Select(1);
          continue;
        }
        if (scan == kScanEnd) {
          Select(box_.count);
          continue;
        }
      }
      // Stands outside the check for entries, so that a menu without any can still be left
      // sideways.
      if (scan == kScanLeft) OpenMenu(menu_ - 1, 1);
      else if (scan == kScanRight) OpenMenu(menu_ + 1, 1);
      continue;
    }
    const int ch = key.code();
    if (ch == kKeyEnter) return finish(menu_, selected_);
    if (ch == kKeyEsc) return finish(kNoMenuChosen, selected_);
    const char c = AsciiUpper(static_cast<char>(ch));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      const int found = FindByLetter(c);
      if (found) Select(found);
      if (found && AltHeld(p_) != 0) chooseOnAltRelease = true;
    }
  }
}

}  // namespace

MenuChoice PullDownMenu(Program& prog, int menu, int item) {
  MenuRunner runner(prog);
  return runner.Run(menu, item);
}

}  // namespace zeb
