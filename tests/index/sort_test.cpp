#include <gtest/gtest.h>

#include <filesystem>

#include "entry/entry_fixture.h"
#include "index/index.h"
#include "index/index_fixture.h"
#include "lowlevel/lowlevel.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;

// The sort module on the catalog; its own function-key table applies.
void RunSort(HeadlessSession& s) {
  test::RunOnCatalog(s, [](Program& prog) {
    (void)test::RunSortModule(prog);
  });
}

CatalogFixture TwoLines(const std::vector<std::pair<std::string, std::string>>& lines) {
  CatalogFixture c{{4, 4}, {3, 2}};
  for (const auto& [a, b] : lines) c.entries.push_back(EntryFixture{2, {a, b}});
  return c;
}

TEST(Sort, ChainsTheEntriesInTheOrderOfTheLevels) {
  const struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string letters;
    bool blanks;
    std::vector<int> order;
    std::vector<std::string> levelRecords;  // records 29, 30, ...
  } cases[] = {
      {"one level", {{"C", ""}, {"A", ""}, {"B", ""}}, "A", true, {2, 3, 1}, {"LINE 1"}},
      // B then A: the pass on A runs first; equal B keys keep the A order.
      {"two levels",
       {{"b", "x"}, {"a", "y"}, {"c", "x"}, {"d", "y"}},
       "BA",
       true,
       {1, 3, 2, 4},
       {"LINE 1", "LINE 2"}},
      {"blanks excluded lead", {{"b", ""}, {"", ""}, {"a", ""}, {"", ""}}, "a", false, {2, 4, 3, 1}, {"LINE 1"}},
      {"blanks included", {{"b", ""}, {"", ""}, {"a", ""}, {"", ""}}, "A", true, {2, 4, 3, 1}, {"LINE 1"}},
      {"only blanks excluded", {{"", ""}, {"", ""}}, "A", false, {1, 2}, {"LINE 1"}},
      {"one entry", {{"Q", ""}}, "A", true, {1}, {"LINE 1"}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), TwoLines(c.entries));
    s.Type(c.letters).Press(test::keys::F(6)).Check([&] {
      EXPECT_EQ(s.Text(17, 30, 39), "in the indexes (Y/N)? Yes              ") << c.name;
    });
    s.Type(c.blanks ? "Y" : "N");
    RunSort(s);
    const int count = static_cast<int>(c.entries.size());
    const test::StoredChain chain = test::ReadChain(s.dir(), count);
    EXPECT_EQ(chain.flag, 1) << c.name;
    EXPECT_EQ(test::WalkChain(chain), c.order) << c.name;
    EXPECT_EQ(chain.first, c.order.front()) << c.name;
    EXPECT_EQ(chain.last, c.order.back()) << c.name;
    // Previous links mirror the next links; the ends link to themselves.
    for (size_t k = 0; k < c.order.size(); ++k) {
      const auto& links = chain.links[static_cast<size_t>(c.order[k] - 1)];
      EXPECT_EQ(links.second, k == 0 ? c.order[0] : c.order[k - 1]) << c.name << " entry " << c.order[k];
      EXPECT_EQ(links.first, k + 1 == c.order.size() ? c.order[k] : c.order[k + 1]) << c.name;
    }
    for (size_t k = 0; k < 10; ++k) {
      const auto [text, code] = test::FormatText(s.dir(), 29 + static_cast<int>(k));
      if (k < c.levelRecords.size()) {
        EXPECT_EQ(code, 2) << c.name;
        EXPECT_EQ(text.substr(0, c.levelRecords[k].size()), c.levelRecords[k]) << c.name;
      } else {
        EXPECT_EQ(code, 0) << c.name << " record " << 29 + k;
      }
    }
    EXPECT_FALSE(s.dir().Exists("SORT.TMP")) << c.name;
  }
}

TEST(Sort, TheMenuShowsTheLinesAndTheExistingSort) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
  test::WriteFormatRecord(s.dir(), 29, std::string("LINE 1        ") + std::string("\x02\x00", 2));
  test::WriteFormatRecord(s.dir(), 30, std::string("LINE 2        ") + std::string("\x02\x00", 2));
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 10, 36), " SORT MENU - FILENAME IN USE: BOOKS ");
    EXPECT_EQ(s.Text(3, 2, 9), "A  LINE 1");
    EXPECT_EQ(s.Text(4, 2, 9), "B  LINE 2");
    EXPECT_EQ(s.Text(3, 55, 25), "DIAGRAM OF EXISTING SORT.");
    EXPECT_EQ(s.Text(3, 30, 8), "\xC0\xC4LINE 2");  // the highest record first
    EXPECT_EQ(s.Text(4, 33, 8), "\xC0\xC4LINE 1");
    EXPECT_EQ(s.Text(25, 22, 12), " F6 - START ");
  });
  s.Type("b").Check([&] {
    EXPECT_EQ(s.Text(3, 30, 9), "\xC0\xC4 LINE 2");
    EXPECT_EQ(s.Text(4, 33, 8), "        ");  // the diagram is gone
  });
  s.Press(test::keys::Esc);
  RunSort(s);
}

TEST(Sort, ClearingTheExistingSortNoteLeavesNothingOfItsFirstRow) {
  struct Case {
    const char* name;
    KeyEvent key;
  } cases[] = {{"the first level added", test::keys::Char('a')}, {"F3", test::keys::F(3)}};
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
    test::WriteFormatRecord(s.dir(), 29, std::string("LINE 1        ") + std::string("\x02\x00", 2));
    s.Check([&] { EXPECT_EQ(s.Text(3, 55, 25), "DIAGRAM OF EXISTING SORT.") << c.name; });
    s.Press(c.key).Check([&] {
      EXPECT_EQ(s.Text(3, 55, 25), std::string(25, ' ')) << c.name;  // to column 79, the full stop too
      EXPECT_EQ(s.Text(4, 55, 23), std::string(23, ' ')) << c.name;
    });
    s.Press(test::keys::Esc);
    RunSort(s);
  }
}

TEST(Sort, AnEleventhLevelReplacesTheTenth) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
  s.Type("AAAAAAAAAA").Type("B").Check([&] {
    EXPECT_EQ(s.Text(22, 40, 33), " SORTING IS LIMITED TO 10 LEVELS ");
    EXPECT_EQ(s.Text(12, 57, 9), "\xC0\xC4 LINE 2");
  });
  s.Press(test::keys::Esc);
  RunSort(s);
}

TEST(Sort, ClearSortTurnsTheFlagOffAndLeavesTheLinks) {
  HeadlessSession s;
  CatalogFixture c = TwoLines({{"A", ""}, {"B", ""}});
  c.entries[0].next = 2;
  c.entries[0].previous = 1;
  c.entries[1].next = 2;
  c.entries[1].previous = 1;
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 2, 1));
  test::WriteFormatRecord(s.dir(), 29, std::string("LINE 1        ") + std::string("\x02\x00", 2));
  s.Press(test::keys::F(8));
  RunSort(s);
  const test::StoredChain chain = test::ReadChain(s.dir(), 2);
  EXPECT_EQ(chain.flag, 0);
  EXPECT_EQ(chain.last, 2);
  EXPECT_EQ(chain.first, 1);
  EXPECT_EQ(chain.links[0], (std::pair<double, double>{2, 1}));
  EXPECT_EQ(test::FormatText(s.dir(), 29).second, 0);
}

TEST(Sort, AnEmptyCatalogEndsWithTheEntryNumberError) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({}));
  s.Type("A").Press(test::keys::F(6)).Type("Y").Check([&] {
    EXPECT_EQ(s.Text(1, 1, 33), "8056 - ERROR IN THE ENTRY NUMBER.");
    EXPECT_EQ(s.Text(5, 1, 34), "THERE ARE NO ENTRIES IN THIS FILE.");
    EXPECT_EQ(s.Text(13, 1, 30), "Push any key to start over... ");
  });
  s.Press(test::keys::Enter);
  RunSort(s);
  EXPECT_EQ(test::ReadChain(s.dir(), 0).flag, 0);  // no chain is put in force
}

TEST(Sort, EscWhileIndexingLeavesTheModuleWithTheOldSortInForce) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"B", ""}, {"A", ""}, {"C", ""}}));
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 3, 1));
  s.Type("A").Press(test::keys::F(6)).Type("Y").Press(test::keys::Esc);
  RunSort(s);
  const test::StoredChain chain = test::ReadChain(s.dir(), 3);
  EXPECT_EQ(chain.flag, 1);
  EXPECT_EQ(chain.first, 1);
  EXPECT_EQ(chain.links[1].first, 0);  // no entry was relinked
}

// F9 while the entries are indexed asks; the answer decides. A key then
// waits for the question at the end of the pass's linking (the first
// entry's look at the keyboard takes the key before it).
TEST(Sort, PausingAsksWhetherToCancel) {
  const struct Case {
    const char* name;
    std::vector<KeyEvent> keys;  // after the levels, F6 and "Y"
    std::string prompt;          // row 24 at the question
    double flag, last, first;    // record 26 afterwards
    bool relinked;
  } cases[] = {
      {"indexing paused, then on", {test::keys::F(9), test::keys::Char('N')},
       "INDEXING PAUSED.  Do you wish to cancel indexing (Y/N)? ", 1, 3, 2, true},
      {"indexing cancelled", {test::keys::F(9), test::keys::Char('y')},
       "INDEXING PAUSED.  Do you wish to cancel indexing (Y/N)? ", 1, 3, 1, false},
      {"linking cancelled", {test::keys::Char('x'), test::keys::F(9), test::keys::Char('Y')},
       "SORTING PAUSED.  Do you want to cancel sorting (Y/N)? ", 0, 0, 0, false},
      {"linking paused, then on", {test::keys::Char('x'), test::keys::Esc, test::keys::Char('n')},
       "SORTING PAUSED.  Do you want to cancel sorting (Y/N)? ", 1, 3, 2, true},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), TwoLines({{"B", ""}, {"A", ""}, {"C", ""}}));
    test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 3, 1));
    s.Type("A").Press(test::keys::F(6)).Type("Y");
    for (size_t k = 0; k < c.keys.size(); ++k) {
      if (k + 1 == c.keys.size())
        s.Check([&] { EXPECT_EQ(s.Text(24, 1, static_cast<int>(c.prompt.size())), c.prompt) << c.name; });
      s.Press(c.keys[k]);
    }
    RunSort(s);
    const test::StoredChain chain = test::ReadChain(s.dir(), 3);
    EXPECT_EQ(chain.flag, c.flag) << c.name;
    EXPECT_EQ(chain.last, c.last) << c.name;
    EXPECT_EQ(chain.first, c.first) << c.name;
    if (c.relinked) {
      EXPECT_EQ(test::WalkChain(chain), (std::vector<int>{2, 1, 3})) << c.name;
    } else {
      EXPECT_EQ(chain.links[1].first, 0) << c.name;  // no entry was relinked
    }
  }
}

// Every key and click of the sort menu, its blank lines question and the
// letter prompt of Erase index: whether the module goes on or ends, and what
// it leaves on the screen or in the files. Line A is indexed, B plain, C on
// have no width; the sort is on at the start.
TEST(Sort, EachKeyAndClickDoesWhatItStandsFor) {
  struct Input {
    KeyEvent key{};
    int row = 0, column = 0, button = 0;  // a click when the button is set
  };
  const auto K = [](KeyEvent k) { return Input{k}; };
  const auto C = [](int row, int column, int button = 1) { return Input{{}, row, column, button}; };
  const KeyEvent F3 = test::keys::F(3), F6 = test::keys::F(6), F8 = test::keys::F(8), F9 = test::keys::F(9);
  const KeyEvent a = test::keys::Char('a'), Esc = test::keys::Esc, Enter = test::keys::Enter;
  const std::string level1 = "\xC0\xC4 LINE 1", level2 = "\xC0\xC4 LINE 2", nothing(9, ' ');
  const std::string question = "in the indexes (Y/N)? Yes", letterPrompt = "PUSH A LETTER TO SELECT";
  struct Shown {
    int row, column;
    std::string text;
  };
  const struct Case {
    const char* name;
    std::vector<Input> inputs;
    bool ends;
    std::vector<Shown> shown;  // on the screen afterwards, when the menu goes on
    double flag = 1;           // record 26's sort flag afterwards
    int indexKeys = 0;         // keys in line A's index afterwards
  } cases[] = {
      // The menu.
      {"Esc", {K(Esc)}, true, {}},
      {"F10", {K(test::keys::F(10))}, true, {}},
      {"the right button", {C(10, 10, 2)}, true, {}},
      {"a click on F10's columns", {C(25, 66)}, true, {}},
      {"a click on the last column", {C(25, 80)}, true, {}},
      {"F8", {K(F8)}, true, {}, 0},
      {"a click on F8's first column", {C(25, 34)}, true, {}, 0},
      {"a click on F8's last column", {C(25, 52)}, true, {}, 0},
      {"a letter", {K(test::keys::Char('b'))}, false, {{3, 30, level2}}},
      {"a capital letter", {K(test::keys::Char('B'))}, false, {{3, 30, level2}}},
      {"a click on a line's row", {C(4, 70)}, false, {{3, 30, level2}}},
      {"a click on row 3", {C(3, 1), C(4, 2)}, false, {{3, 30, level1}, {4, 33, level2}}},
      {"a click on the row of a line without width", {C(5, 2), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"a click on row 23", {C(23, 2), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"a click on row 2", {C(2, 30), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"a click on row 24", {C(24, 30), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"the letter of a line without width", {K(test::keys::Char('c')), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"a two-character key", {K(test::keys::Up), K(a)}, false, {{3, 30, level1}, {4, 33, nothing}}},
      {"F3", {K(a), K(F3)}, false, {{3, 30, nothing}}},
      {"a click on F3's last column", {K(a), C(25, 19)}, false, {{3, 30, nothing}}},
      {"F6", {K(F6)}, false, {{17, 30, question}}},
      {"a click on F6's first column", {C(25, 20)}, false, {{17, 30, question}}},
      {"a click on F6's last column", {C(25, 33)}, false, {{17, 30, question}}},
      {"F9", {K(F9)}, false, {{20, 40, letterPrompt}}},
      {"a click on F9's first column", {C(25, 53)}, false, {{20, 40, letterPrompt}}},
      {"a click on F9's last column", {C(25, 65)}, false, {{20, 40, letterPrompt}}},
      // The blank lines question: blank keys go into the index or not.
      {"Y", {K(a), K(F6), K(test::keys::Char('Y'))}, true, {}, 1, 3},
      {"y", {K(a), K(F6), K(test::keys::Char('y'))}, true, {}, 1, 3},
      {"Enter", {K(a), K(F6), K(Enter)}, true, {}, 1, 3},
      {"another key", {K(a), K(F6), K(test::keys::Char('x'))}, true, {}, 1, 2},
      {"a two-character key", {K(a), K(F6), K(test::keys::Up)}, true, {}, 1, 2},
      {"a click on the Y of (Y/N)", {K(a), K(F6), C(17, 46)}, true, {}, 1, 3},
      {"a click on Yes", {K(a), K(F6), C(17, 52)}, true, {}, 1, 3},
      {"a click on the end of Yes", {K(a), K(F6), C(17, 54)}, true, {}, 1, 3},
      {"a click after Yes", {K(a), K(F6), C(17, 55)}, true, {}, 1, 2},
      {"a click on another row", {K(a), K(F6), C(16, 46)}, true, {}, 1, 2},
      {"the right button", {K(a), K(F6), C(17, 46, 2)}, true, {}, 1, 0},
      // The letter of Erase index: the buttons are not read there.
      {"Esc at the letter", {K(F9), K(Esc)}, true, {}},
      {"Enter at the letter", {K(F9), K(Enter)}, true, {}},
      {"clicks at the letter", {K(F9), C(25, 70), C(10, 10, 2)}, false, {{20, 40, letterPrompt}}},
      {"a letter without a line", {K(F9), K(test::keys::Char('z'))}, false, {{19, 40, "Not a valid letter. "}}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), TwoLines({{"b", ""}, {"", ""}, {"a", ""}}));
    test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 3, 1));
    for (size_t k = 0; k < c.inputs.size(); ++k) {
      const Input& in = c.inputs[k];
      if (in.button == 0) {
        s.Press(in.key);
        continue;
      }
      s.Click(in.row, in.column, in.button);
      // A click on a line's row is taken 5 ticks later.
      if (k + 1 < c.inputs.size() || !c.ends) s.Wait(6);
    }
    if (!c.ends)
      s.Check([&] {
        for (const Shown& w : c.shown)
          EXPECT_EQ(s.Text(w.row, w.column, static_cast<int>(w.text.size())), w.text) << c.name;
      });
    bool ended = false;
    test::RunOnCatalog(s, [&](Program& prog) {
      ASSERT_EQ(MouseReset(prog.platform), -1);  // the mouse answers, as at the program's start
      EXPECT_EQ(test::RunSortModule(prog), kStageD) << c.name;
      ended = true;
    });
    EXPECT_EQ(ended, c.ends) << c.name;
    if (!c.ends) continue;
    EXPECT_EQ(test::ReadChain(s.dir(), 3).flag, c.flag) << c.name;
    EXPECT_EQ(test::ReadIndex(s, "BOOKSX01").size(), static_cast<size_t>(c.indexKeys)) << c.name;
  }
}

// Clicks made on the main screen before the sort menu opened (the shell
// reads the buttons' state, not their press counters) are not the menu's:
// a right click there does not leave it, a left click adds no level.
TEST(Sort, ClicksMadeBeforeTheMenuOpenedAreNotItsOwn) {
  for (const int button : {1, 2}) {
    HeadlessSession s;
    CatalogFixture c = TwoLines({{"A", "B"}});
    c.widths = std::vector<int>(kLineCount, 4);
    test::WriteBooks(s.dir(), c);
    s.Click(button == 1 ? 4 : 12, 70, button).Wait(2);
    s.Press(test::keys::Alt('U')).Type("S").Press(test::keys::Enter).Wait(10).Check([&] {
      EXPECT_EQ(s.Text(1, 10, 36), " SORT MENU - FILENAME IN USE: BOOKS ") << button;
      EXPECT_EQ(s.Text(3, 30, 3), "   ") << button;  // no level
    });
    test::RunIndexShell(s);
  }
}

// A click that arrives together with keys is taken in its place among them.
TEST(Sort, AClickThatComesWithKeysIsTakenInItsPlace) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
  s.Type("a").Click(4, 70).Type("a").Wait(6).Check([&] {
    EXPECT_EQ(s.Text(3, 30, 9), "\xC0\xC4 LINE 1");
    EXPECT_EQ(s.Text(4, 33, 9), "\xC0\xC4 LINE 2");
    EXPECT_EQ(s.Text(5, 36, 9), "\xC0\xC4 LINE 1");
  });
  s.Press(test::keys::Esc);
  test::RunOnCatalog(s, [](Program& prog) {
    ASSERT_EQ(MouseReset(prog.platform), -1);
    EXPECT_EQ(test::RunSortModule(prog), kStageD);
  });
}

// The kit refuses the index of a pass: the message and a key, then the
// module is left with the sort as it was.
TEST(Sort, AnIndexThatCannotBeMadeEndsTheRunAfterAKey) {
  HeadlessSession s;
  CatalogFixture c = TwoLines({{"B", ""}, {"A", ""}});
  c.codes = {2, 2};  // no index of the shell's own on line A
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 2, 1));
  std::filesystem::create_directory(std::filesystem::path(s.dir().path()) / "BOOKSX01.NDX");
  s.Type("A").Press(test::keys::F(6)).Type("Y").Check([&] {
    EXPECT_EQ(s.Text(16, 1, 37), "5210 Error detected in opening index.") << s.Screen();
    EXPECT_EQ(s.Text(18, 1, 25), "Push any key for menu... ");
  });
  s.Press(test::keys::Enter);
  test::RunOnCatalog(s, [](Program& prog) { EXPECT_EQ(test::RunSortModule(prog), kStageD); });
  const test::StoredChain chain = test::ReadChain(s.dir(), 2);
  EXPECT_EQ(chain.flag, 1);
  EXPECT_EQ(chain.links[1].first, 0);  // no entry was relinked
}

TEST(EraseIndex, DeletesTheChosenIndexFile) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
  test::BuildIndex(s, "BOOKSX01", 4, {{"A   ", 1}});
  s.Press(test::keys::F(9)).Check([&] {
    EXPECT_EQ(s.Text(1, 9, 38), " ERASE INDEX  - FILENAME IN USE: BOOKS");
    EXPECT_EQ(s.Text(20, 40, 23), "PUSH A LETTER TO SELECT");
    EXPECT_EQ(s.Text(25, 65, 12), " ESC - EXIT ");
  });
  s.Type("b").Check([&] { EXPECT_EQ(s.Text(19, 40, 34), "There is no index for this field. "); });
  s.Type("z").Check([&] { EXPECT_EQ(s.Text(19, 40, 20), "Not a valid letter. "); });
  s.Type("a");
  RunSort(s);
  EXPECT_FALSE(s.dir().Exists("BOOKSX01.NDX"));
}

TEST(EraseIndex, AnIndexThatCannotBeOpenedEndsTheProgram) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoLines({{"A", "B"}}));
  s.dir().Write("BOOKSX01.NDX", std::string(512, '\xFF'));
  // The shell's own opening of the index fails first: its message and a key.
  s.Press(test::keys::Enter).Press(test::keys::F(9));
  bool ended = false;
  test::RunOnCatalog(s, [&](Program& prog) {
    try {
      (void)test::RunSortModule(prog);
    } catch (const EndProgram&) {
      ended = true;
    }
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(s.Text(25, 1, 21), "   Indexing error.   ");
  EXPECT_TRUE(s.dir().Exists("BOOKSX01.NDX"));  // nothing is erased
}

}  // namespace
}  // namespace zeb
