// Whole-shell runs of the searches with every module the program installs:
// the indexed search by example over a kit-built index and its end-of-index
// choices, Continue (Search 14), Back (Edit 3) during a search by example,
// Quick View with the mouse, and a global search and a search by example
// sent to every destination other than the Monitor.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/router.h"
#include "dbase/dbase_kit.h"
#include "entry/entry.h"
#include "files/files.h"
#include "index/index.h"
#include "macro/macros.h"
#include "memo/qedit.h"
#include "report/report.h"
#include "search/output.h"
#include "search/output_fixture.h"
#include "search/search.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "store/codec.h"

namespace zeb::test {
namespace {

const std::string kCrLf = "\r\n";

// The modules as the program installs them (the settings and the
// calculator left out).
void RunWholeShell(HeadlessSession& s, Program** program) {
  s.Run([&](Platform& p) {
    Modules m;
    InstallEntryModules(m);
    InstallMacroModules(m);
    InstallMemoModules(m);
    InstallFileModules(m);
    InstallIndexModules(m);
    InstallReportModules(m);
    InstallSearchModules(m);
    InstallOutputModules(m);
    InstallKeyRouter(m);
    InstallMenuTexts(m);
    Program prog(p, std::move(m));
    FillTestMenus(prog);
    *program = &prog;
    ProgramStart(prog, "");
    *program = nullptr;
  });
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " script steps left";
}

EntryFixture Saved(std::vector<std::string> lines) { return EntryFixture{2, std::move(lines)}; }

// Opens the Search menu and picks the item reached by typing `letters`.
void ChooseSearch(HeadlessSession& s, const std::string& letters) {
  s.Press(keys::Alt('S')).Type(letters).Press(keys::Enter);
}

// A key for a run that polls the keyboard between entries: the key waits
// until the run has paused and reads keys again, as a user's key would.
HeadlessSession& Step(HeadlessSession& s, KeyEvent key) { return s.Check([] {}).Press(key); }

void RecordEntry(HeadlessSession& s, Program** prog, std::vector<int>& into) {
  s.Check([&into, prog] { into.push_back(static_cast<int>((*prog)->store.CurrentEntry())); });
}

// The index of line 1 (keys of 10 characters) built through the kit.
void WriteLine1Index(HeadlessSession& s, const std::vector<std::pair<std::string, int>>& keys) {
  DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
  int h = 0;
  ASSERT_EQ(kit.IndexOpen(h, "BOOKSX01", 3, 0, "LINE 1", 10, 0, 2), 0);
  for (const auto& [k, n] : keys) ASSERT_EQ(kit.IndexAddKey(h, PadText(k, 10), n), 0);
  ASSERT_EQ(kit.IndexClose(h), 0);
}

// Fruit with a colour; line 1 indexed.
void WriteFruit(HeadlessSession& s) {
  CatalogFixture cat{{10, 10}, {3, 2}};
  cat.entries = {Saved({"pear", "x"}), Saved({"apple", "red"}), Saved({"apricot", "red"}),
                 Saved({"avocado", "green"}), Saved({"banana", "red"})};
  WriteBooks(s.dir(), cat);
  WriteLine1Index(s, {{"pear", 1}, {"apple", 2}, {"apricot", 3}, {"avocado", 4}, {"banana", 5}});
}

// --- Indexed search by example -------------------------------------------------------

// "a" on the indexed line and "red" on line 2, the cursor back on line 1:
// the walk starts at the first key not below "a" and ends at banana, whose
// first character differs; then the end-of-index prompt.
TEST(IndexedSearchShell, WalksTheIndexAndOffersTheEndOfIndexChoices) {
  struct Case {
    const char* name;
    KeyEvent key;
    std::vector<int> afterChoice;  // entries shown by the run that follows the choice
  } cases[] = {
      {"Esc ends the run", keys::Esc, {}},
      {"F1 starts a new entry", keys::F(1), {}},
      {"Enter searches without the index", keys::Enter, {2, 3, 5}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFruit(s);
    Program* prog = nullptr;
    std::vector<int> shown, after;
    s.Type("a").Press(keys::Enter).Type("red").Press(keys::Up).Press(keys::F(6));
    RecordEntry(s, &prog, shown);
    s.Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kListing) << c.name; });
    s.Press(keys::F(2));
    RecordEntry(s, &prog, shown);
    // Back one index entry and forward again.
    s.Press(keys::F(1));
    RecordEntry(s, &prog, shown);
    Step(s, keys::F(2));
    Step(s, keys::F(2)).Check([&] {
      EXPECT_EQ(s.Text(24, 1, 73), " END OF INDEX.  ESC to end, F1 for new entry or ENTER to continue search.")
          << c.name;
    });
    s.Press(c.key);
    if (c.key.ch == 27) {
      s.Check([&] {
        EXPECT_EQ(prog->state.Activity, Activity::kMainScreen);
        EXPECT_EQ(s.Row(24).find("END OF INDEX"), std::string::npos);
      });
    } else if (c.key.scan != 0) {
      s.Check([&] {
        EXPECT_EQ(prog->state.Activity, Activity::kMakeEntries);
        EXPECT_EQ(prog->store.CurrentEntry(), 6);
        EXPECT_EQ(s.Text(1, 61, 17), " ENTRY:         6");
      });
    } else {
      for (size_t i = 0; i < c.afterChoice.size(); ++i) {
        RecordEntry(s, &prog, after);
        s.Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kSearch); });
        s.Press(keys::F(2));
      }
      s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
      s.Press(keys::Enter);
    }
    RunWholeShell(s, &prog);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 2})) << c.name;
    EXPECT_EQ(after, c.afterChoice) << c.name;
  }
}

// Without a criterion on the cursor's line every index entry is examined,
// and the walk past the last key gives the window with the continue prompt.
TEST(IndexedSearchShell, NoCursorCriterionWalksTheWholeIndex) {
  struct Case {
    const char* name;
    KeyEvent key;
    Activity activity;
  } cases[] = {
      {"Esc", keys::Esc, Activity::kMainScreen},
      {"F1", keys::F(1), Activity::kMakeEntries},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFruit(s);
    Program* prog = nullptr;
    std::vector<int> shown;
    s.Press(keys::Enter).Type("red").Press(keys::Up).Press(keys::F(6));
    for (int i = 0; i < 3; ++i) {
      RecordEntry(s, &prog, shown);
      s.Press(keys::F(2));
    }
    s.Check([&] {
      EXPECT_EQ(s.Text(10, 17, 28), " NO OTHER ENTRIES IN INDEX. ");
      EXPECT_EQ(s.Text(11, 17, 31), "ESC to Exit or F1 for New Entry");
      EXPECT_EQ(s.Text(12, 17, 34), "or ENTER for non-indexed search...");
    });
    s.Press(keys::Char('x'));  // other keys keep the prompt waiting
    s.Check([&] { EXPECT_EQ(s.Text(10, 17, 28), " NO OTHER ENTRIES IN INDEX. "); });
    s.Press(c.key);
    s.Check([&] { EXPECT_EQ(prog->state.Activity, c.activity) << c.name; });
    RunWholeShell(s, &prog);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 5})) << c.name;  // apple, apricot, banana
  }
}

// The same indexed search with Quick View collects the index order.
TEST(IndexedSearchShell, QuickViewCollectsInIndexOrder) {
  HeadlessSession s;
  WriteFruit(s);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  s.Press(keys::Enter).Type("red").Press(keys::Up).Press(keys::F(6));
  s.Check([&] { EXPECT_EQ(s.Text(10, 17, 28), " NO OTHER ENTRIES IN INDEX. "); });
  s.Press(keys::Esc).Check([&] {
    EXPECT_EQ(s.platform().screen().visualPage(), 1);
    EXPECT_EQ(s.Text(2, 1, 8), "\xB3" "apple  ");
    EXPECT_EQ(s.Text(3, 1, 8), "\xB3" "apricot");
    EXPECT_EQ(s.Text(4, 1, 8), "\xB3" "banana ");
    EXPECT_EQ(s.Text(25, 35, 19), "  3 ENTRIES LISTED ");
  });
  s.Press(keys::Esc);
  RunWholeShell(s, &prog);
}

// An index error during an indexed search (the cursor's line has no index)
// asks to continue in the error's own window, which stays drawn until the
// prompt is answered, however it is answered.
TEST(IndexedSearchShell, AnIndexErrorAsksToContinueInItsWindowUntilAnswered) {
  struct Case {
    const char* name;
    bool rightClick;
    KeyEvent key;
    Activity activityAfter;
    double entryAfter;
  } cases[] = {
      {"Esc ends the run", false, keys::Esc, Activity::kMainScreen, 6},
      {"the right button ends it too", true, {}, Activity::kMainScreen, 6},
      {"F1 starts a new entry", false, keys::F(1), Activity::kMakeEntries, 6},
      {"Enter searches without the index", false, keys::Enter, Activity::kSearch, 2},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFruit(s);
    Program* prog = nullptr;
    s.Press(keys::Down).Type("red").Press(keys::F(6)).Check([&] {
      EXPECT_EQ(s.Text(10, 17, 30), "Can't find the required index.") << c.name;
      EXPECT_EQ(s.Text(11, 17, 31), "ESC to Exit or F1 for New Entry") << c.name;
      EXPECT_EQ(prog->windows.depth(), 2) << c.name;  // the window and its shadow
    });
    // A key the prompt does not take leaves it as it is.
    s.Type("x").Check([&] { EXPECT_EQ(s.Text(11, 17, 31), "ESC to Exit or F1 for New Entry") << c.name; });
    if (c.rightClick) s.Click(5, 5, 2);
    else s.Press(c.key);
    s.Check([&] {
      EXPECT_EQ(prog->windows.depth(), 0) << c.name;
      EXPECT_EQ(s.Row(11).find("ESC to Exit"), std::string::npos) << c.name;
      EXPECT_EQ(prog->state.Activity, c.activityAfter) << c.name;
      EXPECT_EQ(prog->store.CurrentEntry(), c.entryAfter) << c.name;
    });
    if (c.activityAfter == Activity::kSearch) {
      // 3 and 5 hold "red" too, then the end.
      for (int i = 0; i < 3; ++i) Step(s, keys::F(2));
      s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
      s.Press(keys::Enter);
    }
    RunWholeShell(s, &prog);
  }
}

// --- Continue (Search 14) and Back (Edit 3) ------------------------------------------

TEST(ContinueShell, Search14ContinuesTheRunInProgress) {
  struct Case {
    const char* name;
    bool global;
  } cases[] = {{"global search", true}, {"search by example", false}};
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = {Saved({"no"}), Saved({"yes"}), Saved({"no"}), Saved({"yes"}), Saved({"yes"})};
    WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    std::vector<int> shown;
    if (c.global) ChooseSearch(s, "G"), s.Type("yes").Press(keys::Enter);
    else s.Type("yes").Press(keys::F(8));
    for (int i = 0; i < 3; ++i) {
      RecordEntry(s, &prog, shown);
      ChooseSearch(s, "CC");  // Case, then Continue
    }
    s.Check([&] { EXPECT_EQ(s.Text(24, c.global ? 2 : 1, 15), " END OF SEARCH ") << c.name; });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 5})) << c.name;
  }
}

TEST(ContinueShell, Edit3DuringASearchByExampleSearchesBackward) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  cat.entries = {Saved({"yes"}), Saved({"no"}), Saved({"yes"}), Saved({"no"}), Saved({"yes"})};
  WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  std::vector<int> shown;
  s.Type("yes").Press(keys::F(8));
  Step(s, keys::F(2));
  Step(s, keys::F(2));
  RecordEntry(s, &prog, shown);
  s.Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kSearch); });
  for (int i = 0; i < 2; ++i) {
    s.Press(keys::Alt('E')).Type("B").Press(keys::Enter);
    RecordEntry(s, &prog, shown);
  }
  s.Press(keys::Alt('E')).Type("B").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(shown, (std::vector<int>{5, 3, 1}));
}

// --- Quick View with the mouse ----------------------------------------------------------

TEST(QuickViewShell, TheMouseSelectsOpensAndCloses) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  for (int i = 1; i <= 5; ++i) cat.entries.push_back(Saved({"e" + std::to_string(i)}));
  WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  auto& screen = s.platform().screen();
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, "G");
  s.Type("e").Press(keys::Enter).Check([&] { EXPECT_EQ(screen.AttrAt(-1, 6, 1), prog->ReverseAttr()); });
  // A click moves the selection to the clicked row; released, it opens nothing.
  s.Click(3, 20).Check([&] {
    EXPECT_EQ(screen.AttrAt(-1, 3, 1), prog->ReverseAttr());
    EXPECT_NE(screen.AttrAt(-1, 6, 1), prog->ReverseAttr());
    EXPECT_EQ(s.Text(1, 61, 18), " ENTRY:         2 ");
    EXPECT_EQ(screen.visualPage(), 1);
  });
  // Row 25 left of column 63 is ignored; at column 63 it is Enter.
  s.Click(25, 40).Check([&] { EXPECT_EQ(screen.visualPage(), 1); });
  s.Click(25, 63).Check([&] {
    EXPECT_EQ(screen.visualPage(), 0);
    EXPECT_EQ(prog->state.Activity, Activity::kQuickView);
    EXPECT_EQ(prog->store.CurrentEntry(), 2);
  });
  // Back to the list with the remembered selection.
  s.Press(keys::F(2)).Check([&] {
    EXPECT_EQ(screen.visualPage(), 1);
    EXPECT_EQ(screen.AttrAt(-1, 3, 1), prog->ReverseAttr());
  });
  // The right button closes the list.
  s.Click(10, 10, 2).Check([&] {
    EXPECT_EQ(screen.visualPage(), 0);
    EXPECT_FALSE(s.dir().Exists("QuikView.TMP"));
    EXPECT_EQ(prog->state.Activity, Activity::kMakeEntries);
  });
  RunWholeShell(s, &prog);
}

// A list of more than 999 entries shows its whole count; opening an entry
// from it names that entry and the activity on the form's top border.
TEST(QuickViewShell, LongListCountAndTheOpenedEntryOnTheBorder) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  for (int i = 1; i <= 1200; ++i) cat.entries.push_back(Saved({"e" + std::to_string(i)}));
  WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Press(keys::F(1)).Check([&] { EXPECT_EQ(s.Text(1, 61, 17), " ENTRY:     1,200"); });
  s.Press(keys::F(1));
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, "G");
  s.Type("e12").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(25, 31, 23), "     12 ENTRIES LISTED ");  // as before: from column 35
  });
  s.Press(keys::Esc);
  ChooseSearch(s, "G");
  s.Type("e").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(25, 30, 24), "    1200 ENTRIES LISTED ");
    EXPECT_EQ(s.Text(25, 57, 21), "PUSH ENTER TO SELECT ");
  });
  // Up to entry 1198, then open it.
  s.Press(keys::Up).Press(keys::Up).Press(keys::Enter).Check([&] {
    EXPECT_EQ(prog->store.CurrentEntry(), 1198);
    EXPECT_EQ(s.Text(1, 61, 17), " ENTRY:     1,198");
    EXPECT_EQ(s.Row(2).find("LOADING"), std::string::npos);
    EXPECT_EQ(s.Text(2, 61, 17), "  Quick View On  ");
  });
  s.Press(keys::F(2)).Press(keys::Esc);
  RunWholeShell(s, &prog);
}

// --- Destinations ---------------------------------------------------------------------

// NAME (8), CODE (6), AMOUNT (5, a value line); format: NAME at column 1,
// AMOUNT at column 10, one report row.
void WriteStock(HeadlessSession& s) {
  CatalogFixture c;
  c.widths = {8, 6, 5};
  c.codes = {2, 2, 4};
  c.entries = {Saved({"BOLT", "B1", "12"}), Saved({"NUT", "N1", "3"}), Saved({"WASHER", "W1", "7"}),
               EntryFixture{9, {"BOLT", "B9", "100"}}};
  WriteBooks(s.dir(), c);
  SetLineTitle(s.dir(), 1, "NAME");
  SetLineTitle(s.dir(), 2, "CODE");
  SetLineTitle(s.dir(), 3, "AMOUNT", 4);
  WriteStandardFormat(s.dir(), 1, {{1, {8, 1, 1}}, {3, {5, 1, 10}}});
}

// Global search for "T" (BOLT, NUT; the deleted BOLT passed over) titled
// "STOCK".
void StartGlobal(HeadlessSession& s, Program** prog, int destination) {
  s.Check([prog, destination] { (*prog)->state.Destination = DestinationOf(destination); });
  ChooseSearch(s, "G");
  s.Type("T").Press(keys::Enter);
}

TEST(DestinationsShell, GlobalSearchToThePrinterContinuous) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  StartGlobal(s, &prog, 2);
  s.Check([&] { EXPECT_EQ(s.Text(25, 1, 14), " ENTER TITLE: "); });
  s.Type("STOCK").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
  s.Press(keys::Enter).Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kMainScreen); });
  RunWholeShell(s, &prog);
  const std::string expected = "STOCK" + kCrLf + kCrLf +                  // title, empty line
                               "BOLT      12   " + kCrLf +                // AMOUNT one column right of 10
                               "NUT       3    " + kCrLf +                //
                               kCrLf + "AMOUNT         TOTAL:       15.00" + kCrLf +
                               " TOTAL PRINTED:        2 " + kCrLf + "\f";
  ASSERT_TRUE(s.dir().Exists("PRINTER.OUT"));
  EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")), Visible(expected));
}

// A starting point beyond every key, set from the main screen (no run
// going on): "End of index." waits for its key, and no output is ended:
// nothing goes to the printer (no totals, no form feed).
TEST(DestinationsShell, AStartingPointBeyondTheIndexAtTheMainScreenEndsNoOutput) {
  for (const int destination : {2, 3}) {
    HeadlessSession s;
    WriteStock(s);
    SetLineTitle(s.dir(), 1, "NAME", 3);
    {
      DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
      int h = 0;
      ASSERT_EQ(kit.IndexOpen(h, "BOOKSX01", 3, 0, "NAME", 8, 0, 2), 0);
      ASSERT_EQ(kit.IndexAddKey(h, PadText("BOLT", 8), 1), 0);
      ASSERT_EQ(kit.IndexClose(h), 0);
    }
    Program* prog = nullptr;
    s.Check([&] {
      prog->state.Destination = DestinationOf(destination);
      EXPECT_EQ(prog->state.Activity, Activity::kMainScreen);
    });
    // Search 9 (Start), a word after every key.
    s.Press(keys::Alt('S')).Type("SS").Press(keys::Enter).Type("ZZZ").Press(keys::Enter);
    s.Check([&] {
      EXPECT_EQ(s.Text(10, 17, 14), "End of index. ") << destination;
      EXPECT_EQ(s.Text(12, 17, 16), "Push any key... ") << destination;
    });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    EXPECT_FALSE(s.dir().Exists("PRINTER.OUT")) << destination;
  }
}

// The index error handling has its hooks from the start: an index error
// of the first save, before any alphabetical listing or indexed search ran,
// shows the running totals as one after them does. (Line 1's index was
// built with keys of 5: "No indexes.")
TEST(DestinationsShell, AnIndexErrorBeforeAnyIndexedRunShowsTheTotals) {
  HeadlessSession s;
  WriteStock(s);
  SetLineTitle(s.dir(), 1, "NAME", 3);
  {
    DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
    int h = 0;
    ASSERT_EQ(kit.IndexOpen(h, "BOOKSX01", 3, 0, "NAME", 5, 0, 2), 0);
    ASSERT_EQ(kit.IndexClose(h), 0);
  }
  Program* prog = nullptr;
  s.Type("ZINC").Press(keys::F(5)).Check([&] {
    EXPECT_EQ(s.Text(10, 17, 40), "No indexes.  Reindex to create an index.");
    EXPECT_EQ(s.Text(24, 56, 15), " TOTAL LISTED: ");
    EXPECT_EQ(s.Text(5, 69, 10), "      0.00");  // AMOUNT, a value line
  });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
}

// Single sheets: a paper length of 5 leaves room for one entry on the
// first page; the page break asks for a new sheet and waits.
TEST(DestinationsShell, GlobalSearchToSingleSheetsPausesForANewSheet) {
  HeadlessSession s;
  WriteStock(s);
  WriteFormatRecord(s.dir(), 24, std::string(14, ' ') + Int16Le(5));
  Program* prog = nullptr;
  StartGlobal(s, &prog, 3);
  s.Type("STOCK").Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 14, 40), "Put a new sheet of paper in the printer.");
    EXPECT_EQ(s.Text(12, 14, 17), " Push any key... ");
    // The first page is out, ended by its form feed; the second entry waits.
    EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")),
              Visible("STOCK" + kCrLf + kCrLf + "BOLT      12   " + kCrLf + "\f"));
  });
  s.Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")),
            Visible("STOCK" + kCrLf + kCrLf + "BOLT      12   " + kCrLf + "\f" + "NUT       3    " + kCrLf + kCrLf +
                    "AMOUNT         TOTAL:       15.00" + kCrLf + " TOTAL PRINTED:        2 " + kCrLf + "\f"));
}

TEST(DestinationsShell, SearchByExampleToTheAsciiFileWithTheCriteriaHeading) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kAscii; });
  s.Type("T").Press(keys::F(8));
  s.Check([&] { EXPECT_EQ(s.Text(10, 14, 15), "Enter file name"); });
  s.Type("PARTS").Press(keys::Enter);
  s.Press(keys::Enter);  // an empty title: the criteria heading
  s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  const std::string expected = "LISTING ENTRIES MATCHING THE FOLLOWING:" + kCrLf + " " + kCrLf +
                               "NAME          : T" + kCrLf + "CODE          : " + kCrLf +
                               "AMOUNT        : " + kCrLf + kCrLf + kCrLf +
                               " BOLT      12   " + kCrLf + " NUT       3    " + kCrLf +
                               " " + kCrLf + " TOTAL:       15.00" + kCrLf + " TOTAL PRINTED:        2 " + kCrLf;
  ASSERT_TRUE(s.dir().Exists("PARTS.DOC"));
  EXPECT_EQ(Visible(s.dir().Read("PARTS.DOC")), Visible(expected));
}

TEST(DestinationsShell, GlobalSearchToTheAsciiFile) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  StartGlobal(s, &prog, 4);
  s.Press(keys::Enter);  // an empty name: REPORT.DOC
  s.Type("STOCK").Press(keys::Enter);
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(Visible(s.dir().Read("REPORT.DOC")),
            Visible("STOCK" + kCrLf + " " + kCrLf + " BOLT      12   " + kCrLf + " NUT       3    " + kCrLf + " " +
                    kCrLf + " TOTAL:       15.00" + kCrLf + " TOTAL PRINTED:        2 " + kCrLf));
}

// A report file name typed in lower case names an upper-case file.
TEST(DestinationsShell, TheAsciiFileGetsAnUpperCaseName) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  StartGlobal(s, &prog, 4);
  s.Type("jazzlist").Press(keys::Enter);
  s.Type("STOCK").Press(keys::Enter);
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  bool upper = false, lower = false;
  for (const auto& e : std::filesystem::directory_iterator(s.dir().path())) {
    upper = upper || e.path().filename() == "JAZZLIST.DOC";
    lower = lower || e.path().filename() == "jazzlist.DOC";
  }
  EXPECT_TRUE(upper);
  EXPECT_FALSE(lower);
}

TEST(DestinationsShell, GlobalSearchAndSearchByExampleToTheDbaseFile) {
  struct Case {
    const char* name;
    bool global;
  } cases[] = {{"global search", true}, {"search by example", false}};
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteStock(s);
    Program* prog = nullptr;
    if (c.global) {
      StartGlobal(s, &prog, 5);
    } else {
      s.Check([&] { prog->state.Destination = Destination::kDbase; });
      s.Type("T").Press(keys::F(8));
    }
    s.Check([&] { EXPECT_EQ(s.Text(24, c.global ? 2 : 1, 15), " END OF SEARCH ") << c.name; });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    FileSystem fs(s.dir().path(), Environment{});
    DbaseKit kit(fs, [] { return DbfDate{}; });
    int h = 0;
    ASSERT_EQ(kit.DbfOpen(h, "BOOKS", 3, 0), 0) << c.name;
    int format = 0, memo = 0, count = 0, fieldCount = 0, length = 0, date = 0;
    ASSERT_EQ(kit.DbfInfo(h, format, memo, count, fieldCount, length, date), 0);
    EXPECT_EQ(count, 2) << c.name;
    EXPECT_EQ(fieldCount, 3);
    const std::vector<std::vector<std::string>> want = {{"BOLT    ", "B1    ", "12   "}, {"NUT     ", "N1    ", "3    "}};
    const char* names[] = {"NAME", "CODE", "AMOUNT"};
    for (int r = 1; r <= count && r <= 2; ++r) {
      std::string buffer, value;
      ASSERT_EQ(kit.DbfReadRecord(h, r, buffer), 0);
      for (int f = 0; f < 3; ++f) {
        ASSERT_EQ(kit.DbfGetField(h, 0, names[f], value, buffer), 0);
        EXPECT_EQ(value, want[static_cast<size_t>(r - 1)][static_cast<size_t>(f)]) << c.name << " record " << r;
      }
    }
    EXPECT_EQ(kit.DbfClose(h, 0), kKitOk);
  }
}

// A run keeps the destination it started with: a Monitor search paused on
// an entry goes on on the Monitor after the destination is set to the
// printer, and prints nothing (the printer would get blocks without their
// heading, and a dBase file records without a file).
TEST(DestinationsShell, ARunKeepsTheDestinationItStartedWith) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  StartGlobal(s, &prog, 1);
  s.Check([&] {
    EXPECT_EQ(prog->store.CurrentEntry(), 1);  // paused on BOLT
    prog->state.Destination = Destination::kPrinterContinuous;
  });
  s.Press(keys::F(2)).Check([&] {
    EXPECT_EQ(prog->store.CurrentEntry(), 2);  // paused on NUT
    EXPECT_FALSE(s.dir().Exists("PRINTER.OUT"));
  });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_FALSE(s.dir().Exists("PRINTER.OUT"));
}

TEST(DestinationsShell, GlobalSearchToLabelsPrintsBlocksOnly) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  StartGlobal(s, &prog, 7);  // no title prompt for labels
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")), Visible("BOLT      12   " + kCrLf + "NUT       3    " + kCrLf));
}

TEST(DestinationsShell, SearchByExampleToQuickView) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  // The end of the search waits for a key before the list is presented.
  s.Type("T").Press(keys::F(8)).Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.platform().screen().visualPage(), 1);
    EXPECT_EQ(s.Text(25, 35, 19), "  2 ENTRIES LISTED ");
    EXPECT_EQ(s.Text(2, 1, 18), "\xB3" "BOLT    " "\xB3" "B1    " "\xB3" "1");
    EXPECT_EQ(s.Text(3, 1, 4), "\xB3" "NUT");
    EXPECT_EQ(s.dir().Read("QuikView.TMP").size(), 2u * (9 + 7 + 6 + 4));
  });
  s.Press(keys::Esc);
  RunWholeShell(s, &prog);
}

// --- Totals, headings and listings ----------------------------------------------------

// Entries browsed before a run (F1 three times loads 4, 3 and 2) do not
// count in it, whether or not F7 cleared the form in between; F7 itself
// starts the totals again. The run prints WASHER (7) only.
TEST(ResultsShell, TotalsCountOnlyTheEntriesOfTheRun) {
  for (const bool clear : {true, false}) {
    HeadlessSession s;
    WriteStock(s);
    Program* prog = nullptr;
    s.Press(keys::F(1)).Press(keys::F(1)).Press(keys::F(1));
    s.Check([&] { EXPECT_EQ(prog->State<RunningTotals>().listed, 3) << clear; });
    if (clear) {
      s.Press(keys::F(7)).Check([&] {
        EXPECT_EQ(prog->State<RunningTotals>().listed, 0);
        EXPECT_EQ(prog->State<RunningTotals>().total[3], 0);
      });
    }
    s.Check([&] { prog->state.Destination = Destination::kPrinterContinuous; });
    ChooseSearch(s, "G");
    s.Type("WASH").Press(keys::Enter).Type("STOCK").Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")),
              Visible("STOCK" + kCrLf + kCrLf + "WASHER    7    " + kCrLf + kCrLf +
                      "AMOUNT         TOTAL:        7.00" + kCrLf + " TOTAL PRINTED:        1 " + kCrLf + "\f"))
        << clear;
  }
}

// A search that finds nothing shows totals of nothing.
TEST(ResultsShell, ASearchThatFindsNothingShowsNoTotals) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  s.Press(keys::F(1)).Press(keys::F(1));
  ChooseSearch(s, "G");
  s.Type("QQQ").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH ");
    EXPECT_EQ(s.Text(24, 56, 24), " TOTAL LISTED:        0 ");
    EXPECT_EQ(s.Text(5, 69, 10), "      0.00");
  });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
}

// The entry-range listing 1 to 4 to the printer: the deleted entry 4
// (BOLT, 100) is neither printed nor counted.
TEST(ResultsShell, TheEntryRangeListingCountsNoDeletedEntry) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kPrinterContinuous; });
  ChooseSearch(s, "L");
  s.Type("1").Press(keys::Enter).Type("4").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 35), " END OF LISTING.   Push any key... "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")),
            Visible("BOLT      12   " + kCrLf + "NUT       3    " + kCrLf + "WASHER    7    " + kCrLf + kCrLf +
                    "AMOUNT         TOTAL:       22.00" + kCrLf + " TOTAL PRINTED:        3 " + kCrLf + "\f"));
}

// A global search with an empty title, after a search by example whose
// criteria are still in force: the heading names the global search text.
TEST(ResultsShell, TheGlobalSearchHeadingNamesItsText) {
  HeadlessSession s;
  WriteStock(s);
  Program* prog = nullptr;
  s.Type("NUT").Press(keys::F(8)).Check([&] { EXPECT_EQ(prog->store.CurrentEntry(), 2); });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  StartGlobal(s, &prog, 4);
  s.Type("FOUND").Press(keys::Enter);  // the file FOUND.DOC
  s.Press(keys::Enter);                // an empty title
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunWholeShell(s, &prog);
  EXPECT_EQ(Visible(s.dir().Read("FOUND.DOC")),
            Visible("LISTING ENTRIES MATCHING THE FOLLOWING:" + kCrLf + " " + kCrLf + "GLOBAL SEARCH : T" + kCrLf +
                    kCrLf + kCrLf + " BOLT      12   " + kCrLf + " NUT       3    " + kCrLf + " " + kCrLf +
                    " TOTAL:       15.00" + kCrLf + " TOTAL PRINTED:        2 " + kCrLf));
}

// Stock with line 1 indexed (codes 3, 2, 4) and its index.
void WriteIndexedStock(HeadlessSession& s) {
  WriteStock(s);
  SetLineTitle(s.dir(), 1, "NAME", 3);
  DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
  int h = 0;
  ASSERT_EQ(kit.IndexOpen(h, "BOOKSX01", 3, 0, "NAME", 8, 0, 2), 0);
  const std::vector<std::pair<std::string, int>> keys = {{"BOLT", 1}, {"NUT", 2}, {"WASHER", 3}, {"BOLT", 4}};
  for (const auto& [k, n] : keys) ASSERT_EQ(kit.IndexAddKey(h, PadText(k, 8), n), 0);
  ASSERT_EQ(kit.IndexClose(h), 0);
}

// The alphabetical listing to the ASCII file: its own heading, then one
// empty line, whether a title was typed or not.
TEST(ResultsShell, TheAlphabeticalListingFileHeading) {
  struct Case {
    std::string title, heading;
  } cases[] = {{"", "ALPHABETICAL LISTING OF ALL ENTRIES"}, {"PARTS", "PARTS"}};
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteIndexedStock(s);
    Program* prog = nullptr;
    s.Check([&] { prog->state.Destination = Destination::kAscii; });
    ChooseSearch(s, "A");
    s.Type("LIST").Press(keys::Enter);
    s.Type(c.title).Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(10, 17, 14), "End of index. ") << c.title; });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    EXPECT_EQ(Visible(s.dir().Read("LIST.DOC")),
              Visible(c.heading + kCrLf + kCrLf + " BOLT      12   " + kCrLf + " NUT       3    " + kCrLf +
                      " WASHER    7    " + kCrLf + " " + kCrLf + " TOTAL:       22.00" + kCrLf +
                      " TOTAL PRINTED:        3 " + kCrLf))
        << c.title;
  }
}

// Saving the first entry of an alphabetical listing with a new key keeps
// the listing going: the next F2 shows the first entry of the index as it
// now is, and the listing goes on to its end.
TEST(ResultsShell, SavingTheFirstListedEntryKeepsTheListing) {
  struct Case {
    std::string newName;
    std::vector<int> next;  // the entries F2 shows after the save
  } cases[] = {
      {"AXLE", {1, 2, 3}},   // still first: shown again with its new key
      {"PIN", {2, 1, 3}},    // now between NUT and WASHER
      {"ZINC", {2, 3, 1}},   // now last
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteIndexedStock(s);
    Program* prog = nullptr;
    std::vector<int> shown;
    ChooseSearch(s, "A");
    s.Check([&] { EXPECT_EQ(prog->store.CurrentEntry(), 1); });
    s.Type(c.newName + std::string(8 - c.newName.size(), ' ')).Press(keys::F(5));
    for (size_t i = 0; i < c.next.size(); ++i)
      s.Press(keys::F(2)).Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
    s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(10, 17, 14), "End of index. ") << c.newName; });
    s.Press(keys::Enter);
    RunWholeShell(s, &prog);
    EXPECT_EQ(shown, c.next) << c.newName;
  }
}

// --- F9 and Esc during a run that goes on by itself -------------------------------------

// Twenty matches to the ASCII file; a key typed ahead is read by the run's
// first look at the keyboard: F9 ends the run with its end step, Esc drops
// it and returns to the main screen.
TEST(RunKeysShell, F9StopsAndEscAbandonsAnUnattendedRun) {
  struct Case {
    const char* name;
    KeyEvent key;
    bool totalsWritten;
  } cases[] = {{"F9", keys::F(9), true}, {"Esc", keys::Esc, false}};
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{8, 5}, {2, 4}};
    for (int i = 1; i <= 20; ++i) cat.entries.push_back(Saved({"E" + std::to_string(i), "1"}));
    WriteBooks(s.dir(), cat);
    WriteStandardFormat(s.dir(), 1, {{1, {8, 1, 1}}});
    Program* prog = nullptr;
    s.Check([&] { prog->state.Destination = Destination::kAscii; });
    s.Type("E").Press(keys::F(8)).Type("OUT").Press(keys::Enter).Type("T").Press(keys::Enter).Press(c.key);
    s.Check([&] {
      EXPECT_EQ(prog->state.Activity, c.totalsWritten ? Activity::kSearch : Activity::kMainScreen) << c.name;
      EXPECT_EQ(s.Row(24).find("END OF SEARCH"), std::string::npos) << c.name;
    });
    RunWholeShell(s, &prog);
    // The key is read before the first entry is output: F9 still ends the
    // file with its totals, Esc leaves it as the heading made it.
    std::string expected = "T" + kCrLf + " " + kCrLf;
    if (c.totalsWritten) expected += " " + kCrLf + " TOTAL:        0.00" + kCrLf + " TOTAL PRINTED:        0 " + kCrLf;
    EXPECT_EQ(Visible(s.dir().Read("OUT.DOC")), Visible(expected)) << c.name;
  }
}

// A paused run keeps the keys of its activity only: F2 goes to the run
// while the activity is its own, to the form once a command changed it;
// after a stop (F9) the activity is Search, whose run F2 then resumes; the
// entry-range listing waiting on the Monitor takes Esc itself (no eXit
// menu) and hands any other key to the form.
TEST(RunKeysShell, TheRunOfTheCurrentActivityTakesTheKeys) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> start;  // the run, paused
    std::vector<KeyEvent> then;   // what changes (or keeps) the activity
    Activity activity;            // the activity before the key
    KeyEvent key;
    double entryAfter;  // the entry on the form after the key
    Activity activityAfter;
  } cases[] = {
      {"global search: F2 finds the next match",
       {keys::Alt('S'), keys::Char('G'), keys::Enter, keys::Char('r'), keys::Enter},
       {},
       Activity::kGlobalSearch,
       keys::F(2),
       2,
       Activity::kGlobalSearch},
      {"global search, then Edit by number: F2 is the form's",
       {keys::Alt('S'), keys::Char('G'), keys::Enter, keys::Char('r'), keys::Enter},
       {keys::Alt('E'), keys::Enter, keys::Char('3'), keys::Enter},
       Activity::kEdit,
       keys::F(2),
       4,
       Activity::kEdit},
      {"alphabetical listing stopped: F2 goes on with the search from the entry after",
       {keys::Alt('S'), keys::Char('A'), keys::Enter},
       {keys::F(9)},
       Activity::kSearch,
       keys::F(2),
       3,
       Activity::kSearch},
      {"entry-range listing: Esc ends it instead of opening the eXit menu",
       {keys::Alt('S'), keys::Char('L'), keys::Enter, keys::Char('2'), keys::Enter, keys::Char('4'), keys::Enter},
       {},
       Activity::kMainScreen,
       keys::Esc,
       6,  // the set-up again from stage D: a new entry
       Activity::kMainScreen},
      {"entry-range listing: another key goes to the form, which edits the entry",
       {keys::Alt('S'), keys::Char('L'), keys::Enter, keys::Char('2'), keys::Enter, keys::Char('4'), keys::Enter},
       {},
       Activity::kMainScreen,
       keys::Down,
       2,
       Activity::kEdit},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFruit(s);
    Program* prog = nullptr;
    for (const KeyEvent& k : c.start) s.Press(k);
    for (const KeyEvent& k : c.then) Step(s, k);
    s.Check([&] { EXPECT_EQ(prog->state.Activity, c.activity) << c.name; });
    Step(s, c.key).Check([&] {
      EXPECT_EQ(prog->store.CurrentEntry(), c.entryAfter) << c.name;
      // No menu is open: the key bar is back, or a run's own row.
      EXPECT_EQ(s.Text(1, 1, 14), " Make entries ") << c.name;
      EXPECT_EQ(prog->windows.depth(), 0) << c.name;
      EXPECT_EQ(prog->state.Activity, c.activityAfter) << c.name;
    });
    RunWholeShell(s, &prog);
  }
}

// --- A sorted catalog, then a search ----------------------------------------------------

// Utilities 5 sorts on line 1; the search by example then follows the
// sort chain; a second run starts again at the first entry of the order.
TEST(SortedShell, SortThenSearchFollowsTheSortedOrder) {
  HeadlessSession s;
  CatalogFixture cat{{10, 10}, {3, 2}};
  cat.entries = {Saved({"pear", "hit"}), Saved({"apple", "hit"}), Saved({"fig", "no"}), Saved({"cherry", "hit"})};
  WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  std::vector<int> runs[2];
  s.Press(keys::Alt('U')).Type("S").Press(keys::Enter);
  s.Type("A").Press(keys::F(6)).Type("Y");
  s.Check([&] {
    EXPECT_EQ(prog->format.SortFlag, 1);
    EXPECT_EQ(prog->format.SortFirst, 2);
  });
  for (auto& run : runs) {
    s.Press(keys::Enter).Type("hit").Press(keys::Up).Press(keys::F(8));
    for (int i = 0; i < 3; ++i) {
      RecordEntry(s, &prog, run);
      s.Press(keys::F(2));
    }
    s.Check([&] { EXPECT_EQ(s.Text(24, 1, 34), " NO ENTRIES FOUND, push any key..."); });
    s.Press(keys::Enter);
  }
  RunWholeShell(s, &prog);
  EXPECT_EQ(runs[0], (std::vector<int>{2, 4, 1}));  // apple, cherry, pear
  EXPECT_EQ(runs[1], runs[0]);
}

}  // namespace
}  // namespace zeb::test
