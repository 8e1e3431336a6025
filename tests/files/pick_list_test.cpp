// The scrolling pick list: keys, scroll bar and mouse.

#include <gtest/gtest.h>

#include "files/files.h"
#include "files/fl_fixture.h"
#include "lowlevel/lowlevel.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

constexpr int kHighlight = 79, kItem = 48, kFrame = 52;

// Catalog names without digits: CATAA, CATAB, ...
std::string NameNumber(int n) {
  std::string s = "CAT";
  s += static_cast<char>('A' + (n - 1) / 26);
  s += static_cast<char>('A' + (n - 1) % 26);
  return s;
}

void WriteCatalogs(HeadlessSession& s, int count) {
  for (int n = 1; n <= count; ++n) s.dir().Write(NameNumber(n) + ".DAT", std::string(54, '\0'));
}

// The item text on a screen row of the list (columns 24 on).
std::string ItemAt(HeadlessSession& s, int row) { return s.Text(row, 24, 5); }

int HighlightedRow(HeadlessSession& s) {
  for (int r = 7; r <= 21; ++r)
    if (s.Attr(r, 30) == kHighlight) return r;
  return 0;
}

TEST(PickList, ThirtyCatalogsScrollFifteenRowsWithABar) {
  HeadlessSession s;
  WriteCatalogs(s, 30);
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 22, 1), "\xC9");
    EXPECT_EQ(s.Text(6, 49, 1), "\xBB");
    EXPECT_EQ(s.Text(22, 22, 1), "\xC8");  // bottom frame on the bottom limit row
    EXPECT_EQ(ItemAt(s, 7), "CATAA");
    EXPECT_EQ(ItemAt(s, 21), "CATAO");
    EXPECT_EQ(s.Text(7, 49, 1), "\x18");
    EXPECT_EQ(s.Text(21, 49, 1), "\x19");
    EXPECT_EQ(s.Text(8, 49, 1), "\x04");  // the diamond on item 1
    EXPECT_EQ(s.Text(9, 49, 13 - 12), "\xB2");
    EXPECT_EQ(s.Attr(7, 49), 16 * (52 % 16 % 8) + 52 / 16);  // frame colour swapped
    EXPECT_EQ(s.Attr(7, 22), kFrame);
    EXPECT_EQ(HighlightedRow(s), 7);
    EXPECT_EQ(s.Attr(8, 30), kItem);
  });
  s.Press(keys::End).Check([&] {
    EXPECT_EQ(ItemAt(s, 21), "CATBD");  // item 30
    EXPECT_EQ(HighlightedRow(s), 21);
    EXPECT_EQ(s.Text(20, 49, 1), "\x04");
    EXPECT_EQ(s.Text(8, 49, 1), "\xB2");
  });
  s.Press(keys::Down).Check([&] { EXPECT_EQ(HighlightedRow(s), 21); });  // no wrap when scrolling
  s.Press(keys::Home).Press(keys::Up).Check([&] {
    EXPECT_EQ(HighlightedRow(s), 7);
    EXPECT_EQ(ItemAt(s, 7), "CATAA");
  });
  s.Press(keys::PgDn).Check([&] {
    EXPECT_EQ(ItemAt(s, 7), "CATAP");  // item 16 at the top, highlight on the same row
    EXPECT_EQ(HighlightedRow(s), 7);
  });
  s.Press(keys::PgDn).Check([&] { EXPECT_EQ(ItemAt(s, 7), "CATAP"); });  // the last page
  s.Press(keys::PgUp).Press(keys::Char('c')).Check([&] { EXPECT_EQ(HighlightedRow(s), 8); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATAB");
}

TEST(PickList, ThreeCatalogsWrapUpAndCastAShadow) {
  HeadlessSession s;
  WriteCatalogs(s, 3);
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 22, 28), "\xC8" + std::string(26, '\xCD') + "\xBC");
    EXPECT_EQ(s.Text(7, 49, 1), "\xBA");  // no scroll bar
    EXPECT_EQ(s.Attr(7, 50), 8);
    EXPECT_EQ(s.Attr(10, 51), 8);
    EXPECT_EQ(s.Attr(11, 24), 8);
    EXPECT_EQ(s.Attr(11, 51), 8);
    EXPECT_NE(s.Attr(11, 23), 8);
    EXPECT_NE(s.Attr(6, 50), 8);
  });
  s.Press(keys::Up).Check([&] { EXPECT_EQ(HighlightedRow(s), 9); });
  s.Press(keys::Down).Check([&] { EXPECT_EQ(HighlightedRow(s), 7); });
  s.Press(keys::Up).Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATAC");
}

TEST(PickList, TypedCharacterFindsTheNextItemAndWraps) {
  HeadlessSession s;
  s.dir().Write("APPLE.DAT", "");
  s.dir().Write("BERRY.DAT", "");
  s.dir().Write("BOOKS.DAT", "");
  s.Press(keys::Char('b')).Press(keys::Char('B')).Press(keys::Char('b')).Check([&] {
    EXPECT_EQ(HighlightedRow(s), 8);  // BERRY, BOOKS, then round to BERRY
  });
  s.Press(keys::Char('z')).Check([&] { EXPECT_EQ(HighlightedRow(s), 8); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:BERRY");
}

// The script's mouse reports are taken one per look; a Wait between two
// actions stands for the time a hand needs between them.
TEST(PickList, ClicksAndDoubleRelease) {
  struct Case {
    const char* name;
    std::function<void(HeadlessSession&)> script;
    const char* stored;
  } cases[] = {
      {"a click makes an item current", [](HeadlessSession& s) { s.Click(8, 30).Press(keys::Enter); }, "C:CATAB"},
      {"a double release chooses", [](HeadlessSession& s) { s.Click(9, 30).Wait(1).Click(9, 30); }, "C:CATAC"},
      {"the second release chooses the first one's item",
       [](HeadlessSession& s) { s.Click(9, 30).Wait(1).Mouse(8, 30, 1).Mouse(8, 30, 0); }, "C:CATAC"},
      {"releases half a second apart are two clicks",
       [](HeadlessSession& s) {
         s.Click(9, 30).Wait(10).Click(8, 30).Check([&s] { EXPECT_EQ(HighlightedRow(s), 8); }).Press(keys::Enter);
       },
       "C:CATAB"},
      {"dragging over the items", [](HeadlessSession& s) {
         s.Mouse(7, 30, 1).Mouse(8, 30, 1).Mouse(9, 30, 1).Check([&s] { EXPECT_EQ(HighlightedRow(s), 9); });
         s.Mouse(9, 30, 0).Press(keys::Enter);
       },
       "C:CATAC"},
      {"a press outside the box is ignored", [](HeadlessSession& s) { s.Click(15, 70).Press(keys::Enter); },
       "C:CATAA"},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteCatalogs(s, 3);
    c.script(s);
    test::RunFileUtility(s, kModeChooseCatalog);
    EXPECT_EQ(test::StoredCatalogName(s.dir()), c.stored) << c.name;
  }
}

TEST(PickList, RightButtonIsEsc) {
  HeadlessSession s;
  WriteCatalogs(s, 3);
  s.Click(8, 30, 2).Check([&] { EXPECT_EQ(s.Text(20, 5, 40), "Enter drive and filename (ESC to exit): "); });
  s.Wait(1).Press(keys::Esc);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "");
}

TEST(PickList, HeldDownArrowRepeatsAfterAQuarterSecond) {
  HeadlessSession s;
  WriteCatalogs(s, 30);
  s.Mouse(21, 49, 1).Wait(4).Check([&] {
    EXPECT_EQ(HighlightedRow(s), 21);  // the press moves to the bottom visible item
    EXPECT_EQ(ItemAt(s, 21), "CATAO");
  });
  s.Wait(1).Check([&] { EXPECT_EQ(ItemAt(s, 21), "CATAP"); });  // 5 ticks: the first repeat
  s.Wait(3).Check([&] { EXPECT_EQ(ItemAt(s, 21), "CATAS"); });  // then one a tick
  s.Mouse(21, 49, 0).Wait(5).Check([&] { EXPECT_EQ(ItemAt(s, 21), "CATAS"); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATAS");
}

TEST(PickList, HeldUpArrowAndDraggingAbove) {
  HeadlessSession s;
  WriteCatalogs(s, 30);
  s.Press(keys::End).Mouse(7, 49, 1).Check([&] { EXPECT_EQ(ItemAt(s, 7), "CATAP"); });
  // Repeats at ticks 5 and 6; the release is seen at tick 7.
  s.Wait(7).Mouse(7, 49, 0).Check([&] {
    EXPECT_EQ(HighlightedRow(s), 7);
    EXPECT_EQ(ItemAt(s, 7), "CATAN");  // two repeats scrolled up
  });
  // Dragging from an item onto the top frame row acts as the up arrow.
  s.Mouse(10, 30, 1).Mouse(6, 30, 1).Wait(7).Mouse(6, 30, 0).Check([&] { EXPECT_EQ(ItemAt(s, 7), "CATAL"); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATAL");
}

TEST(PickList, DiamondDragAndTrackPaging) {
  HeadlessSession s;
  WriteCatalogs(s, 30);
  s.Mouse(8, 49, 1).Mouse(20, 49, 1).Check([&] {
    EXPECT_EQ(ItemAt(s, 21), "CATBD");  // the marker at the bottom of the track: item 30
    EXPECT_EQ(s.Text(20, 49, 1), "\x04");
  });
  s.Mouse(24, 49, 1).Check([&] { EXPECT_EQ(s.Text(20, 49, 1), "\x04"); });  // clamped above the arrow
  s.Mouse(14, 49, 1).Wait(1).Mouse(14, 49, 0).Check([&] {
    // Row 14 of the track: item 1 + 6 x 29 / 12 = 15.
    EXPECT_EQ(s.Text(HighlightedRow(s), 24, 5), "CATAO");
  });
  s.Press(keys::Home).Click(15, 49).Check([&] {
    EXPECT_EQ(ItemAt(s, 7), "CATAP");  // a page down
    EXPECT_EQ(HighlightedRow(s), 7);
  });
  s.Click(14, 49).Check([&] {  // a click on the diamond itself moves nothing
    EXPECT_EQ(ItemAt(s, 7), "CATAP");
    EXPECT_EQ(HighlightedRow(s), 7);
  });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATAP");
}

TEST(PickList, StartingChoiceAndEmptyList) {
  HeadlessSession s;
  s.Press(keys::Enter);
  int choiceAbove = 0, choiceEmpty = 5, exitEmpty = 0, exitAbove = 0;
  s.Run([&](Platform& p) {
    Program prog(p);
    prog.state.MenuColours = {0, 7, 48, 52, 48, 56, 79, 76, 30, 13, 0};
    std::vector<std::string> none{"", "", ""};
    PickList(prog, none, choiceEmpty, 10, 22, exitEmpty, 0, prog.state.MenuColours);
    std::vector<std::string> items{"", "ONE", "TWO", "", ""};
    p.screen().SetCursor(p.screen().activePage(), 3, 3);
    choiceAbove = 9;
    PickList(prog, items, choiceAbove, 10, 22, exitAbove, 0, prog.state.MenuColours);
  });
  EXPECT_EQ(exitEmpty, 27);
  EXPECT_EQ(choiceEmpty, 0);
  EXPECT_EQ(exitAbove, 13);
  EXPECT_EQ(choiceAbove, 1);
}

}  // namespace
}  // namespace zeb
