#include "shell/menus.h"

#include <gtest/gtest.h>

#include "shell/program.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Runs one pull-down menu on the test menus; `setup` may change the texts.
MenuChoice RunMenu(HeadlessSession& s, int menu, int item, const std::function<void(Program&)>& setup = {}) {
  MenuChoice choice{-1, -1, Key()};
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    if (setup) setup(prog);
    choice = PullDownMenu(prog, menu, item);
  });
  return choice;
}

TEST(PullDownMenu, DrawsTheBarTheBoxAndTheShadow) {
  HeadlessSession s;
  s.Check([&] {
    EXPECT_EQ(s.Row(1).substr(0, 30), " Make entries  Edit  Search  U");
    EXPECT_EQ(s.Attr(1, 2), 48 / 16 + 8);  // the open title, bright on black
    EXPECT_EQ(s.Attr(1, 16), 48);
  }).Press(keys::Esc);
  RunMenu(s, 0, 1);

  HeadlessSession e;
  e.Check([&] {
    // The Edit box: left column 15, width 12 ("Erase memo" and "Edit entry #").
    EXPECT_EQ(e.Text(2, 15, 16), "\xD5" + std::string(14, '\xCD') + "\xB8");
    EXPECT_EQ(e.Text(3, 15, 16), "\xB3 Edit entry # \xB3");
    EXPECT_EQ(e.Text(4, 15, 16), "\xC3" + std::string(14, '\xC4') + "\xB4");
    EXPECT_EQ(e.Text(13, 15, 16), "\xC0" + std::string(14, '\xC4') + "\xD9");
    EXPECT_EQ(e.Attr(3, 16), 79);  // the selected entry
    EXPECT_EQ(e.Attr(5, 17), 48);  // other entries
    EXPECT_EQ(e.Attr(2, 15), 52);  // the frame
    EXPECT_EQ(e.Attr(3, 31), 8);   // shadow right of the box
    EXPECT_EQ(e.Attr(14, 17), 8);  // shadow under the box
    EXPECT_EQ(e.Attr(14, 16), 7);
  }).Press(keys::Esc);
  RunMenu(e, 1, 1);
}

TEST(PullDownMenu, KeysSelectAndChoose) {
  struct Case {
    const char* name;
    int menu, item;
    std::vector<KeyEvent> keys;
    int wantMenu, wantItem;
  } cases[] = {
      {"Enter chooses the selected entry", 1, 1, {keys::Enter}, 1, 1},
      {"Up on entry 1 goes to the last entry", 1, 1, {keys::Up, keys::Enter}, 1, 10},
      {"Down skips a separator", 1, 1, {keys::Down, keys::Enter}, 1, 3},
      {"Down from the last entry wraps to 1", 1, 10, {keys::Down, keys::Enter}, 1, 1},
      {"Home and End", 1, 4, {keys::End, keys::Enter}, 1, 10},
      {"Esc cancels as menu 7", 2, 1, {keys::Esc}, 7, 1},
      {"Right from Help goes to the empty menu 7", 6, 1, {keys::Right, keys::Enter}, 7, 0},
      {"Right twice from Help reaches Make entries", 6, 1, {keys::Right, keys::Right, keys::Enter}, 0, 1},
      {"Left from Make entries goes to menu 7", 0, 1, {keys::Left, keys::Left, keys::Enter}, 6, 1},
      {"a letter selects the next entry with it", 5, 1, {keys::Char('d'), keys::Enter}, 5, 3},
      {"a letter that no entry has leaves the selection", 5, 1, {keys::Char('q'), keys::Enter}, 5, 1},
      {"Alt+letter chooses when Alt is released", 5, 1, {keys::Alt('B')}, 5, 4},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    for (KeyEvent k : c.keys) s.Press(k);
    MenuChoice m = RunMenu(s, c.menu, c.item);
    EXPECT_EQ(m.menu, c.wantMenu) << c.name;
    EXPECT_EQ(m.item, c.wantItem) << c.name;
  }
}

TEST(PullDownMenu, LetterSelectionWrapsOnce) {
  // Entries beginning with S, T and S: S from entry 1 selects 3, again 1.
  HeadlessSession s;
  s.Type("S").Press(keys::Enter);
  auto sts = [](Program& prog) {
    prog.state.menuTexts[1][2] = "Sort";
    prog.state.menuTexts[2][2] = "Tidy";
    prog.state.menuTexts[3][2] = "Show";
    prog.state.menuTexts[4][2] = "";
  };
  EXPECT_EQ(RunMenu(s, 2, 1, sts).item, 3);
  HeadlessSession t;
  t.Type("SS").Press(keys::Enter);
  EXPECT_EQ(RunMenu(t, 2, 1, sts).item, 1);
}

TEST(PullDownMenu, MouseSelectsAndChoosesOnRelease) {
  HeadlessSession s;
  // Press over "Back" (item 3, row 5) of the Edit box and release there.
  s.Mouse(5, 18, 1).Mouse(5, 18, 0);
  MenuChoice m = RunMenu(s, 1, 1);
  EXPECT_EQ(m.menu, 1);
  EXPECT_EQ(m.item, 3);

  // Press on the title "Search" opens it; release on row 1 selects entry 1.
  HeadlessSession t;
  t.Mouse(1, 23, 1).Mouse(1, 23, 0).Press(keys::Enter);
  MenuChoice n = RunMenu(t, 1, 1);
  EXPECT_EQ(n.menu, 2);
  EXPECT_EQ(n.item, 1);

  // A release over a separator chooses nothing.
  HeadlessSession u;
  u.Mouse(4, 18, 1).Mouse(4, 18, 0).Press(keys::Esc);
  EXPECT_EQ(RunMenu(u, 1, 1).menu, 7);
}

TEST(PullDownMenu, RestoresTheScreenUnderIt) {
  HeadlessSession s;
  std::string before;
  s.Press(keys::Right).Press(keys::Esc);
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    p.screen().SetCursor(-1, 5, 1);
    PrintAttr(p, std::string(80, 'x'), 0x1E, -1);
    before = s.Screen();
    (void)PullDownMenu(prog, 3, 1);  // left with Esc: what it leaves on the screen is the point
    EXPECT_EQ(s.Screen(), before);
    EXPECT_EQ(s.Attr(5, 40), 0x1E);
  });
}

TEST(PullDownMenu, BoxNearTheRightEdgeMovesLeft) {
  HeadlessSession s;
  s.Check([&] {
    // Help starts at column 55; an entry of 25 would take the box past
    // column 80, so it moves left to end at column 80.
    EXPECT_EQ(s.Text(2, 52, 1), "\xD5");
    EXPECT_EQ(s.Text(2, 80, 1), "\xB8");
    EXPECT_EQ(s.Text(3, 54, 25), "A very long help entry xx");
  }).Press(keys::Esc);
  RunMenu(s, 6, 1, [](Program& prog) { prog.state.menuTexts[1][6] = "A very long help entry xx"; });
}

}  // namespace
}  // namespace zeb
