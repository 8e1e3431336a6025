/*
 * Drives the entry form with scripted keys and clicks and checks the screen, the cursor and the
 * stored bytes. Each test writes a BOOKS catalog, queues its steps on the session and then calls
 * RunEntryShell, which plays them. The checkpoints therefore run late, inside that call, and what
 * they capture by reference must live until it returns. Line n of an entry is on row n + 2, and
 * its text starts at column 16.
 */
#include <gtest/gtest.h>

#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;
namespace keys = test::keys;

struct Pos {
  int row, column;
};

// Reads the position at the moment of the call, so it belongs inside a checkpoint, while the shell
// is running.
Pos Cursor(HeadlessSession& s) {
  const CursorState c = s.platform().screen().cursor(-1);
  return {c.row, c.column};
}

TEST(EntryForm, DownAndUpPassOverMissingLinesAndWrap) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10, 10, 0, 0, 10}});
  struct Step {
    KeyEvent key;
    int row;
  } steps[] = {{keys::Down, 4}, {keys::Down, 7}, {keys::Down, 3}, {keys::Up, 7}, {keys::Up, 4}, {keys::Enter, 7}};
  for (const Step& st : steps) {
    s.Press(st.key).Check([&s, st] { EXPECT_EQ(Cursor(s).row, st.row) << "after a key to row " << st.row; });
  }
  test::RunEntryShell(s);
}

TEST(EntryForm, TypingAtTheLastPositionStoresAndBeeps) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10, 5}});
  int beepsBefore = 0;
  // Width 10 covers columns 16 to 25, so nine characters bring the cursor to the last position
  // without filling it. The beeps so far are noted here because only the one caused by the tenth
  // character matters.
  s.Type("ABCDEFGHI").Check([&] {
    EXPECT_EQ(Cursor(s).column, 25);
    beepsBefore = s.backend().beeps;
  });
  s.Type("J").Check([&] {
    EXPECT_EQ(Cursor(s).column, 25);  // stays on the last position
    EXPECT_EQ(s.backend().beeps, beepsBefore + 1);
  });
  s.Type("K").Check([&] { EXPECT_EQ(s.Text(3, 16, 10), "ABCDEFGHIK"); });
  s.Press(keys::F(5)).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "ABCDEFGHIK");
    EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[2], "     ");
    EXPECT_EQ(test::ReadStored(s.dir(), 1).status, 2);
  });
  test::RunEntryShell(s);
}

TEST(EntryForm, TextTypedAfterAClickMovesToTheStartOfTheLine) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10, 8}});
  // Position 4 of line 2 is row 4, column 19.
  s.Click(4, 19).Check([&] {
    EXPECT_EQ(Cursor(s).row, 4);
    EXPECT_EQ(Cursor(s).column, 19);
  });
  // The click left the cursor on position 4, yet the text is stored from position 1, with no
  // blanks before it.
  s.Type("XYZ").Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 1);
    EXPECT_EQ(e.lines[2], "XYZ     ");
    EXPECT_EQ(e.lines[1], "          ");  // never typed into
  });
  test::RunEntryShell(s);
}

TEST(EntryForm, AClickAfterEnterPutsTheColumnAtTheStart) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10, 8}});
  s.Press(keys::Enter).Click(3, 20).Check([&] {
    EXPECT_EQ(Cursor(s).row, 3);
    EXPECT_EQ(Cursor(s).column, 16);
  });
  test::RunEntryShell(s);
}

TEST(EntryForm, LoadShowsControlCharactersAsBlanksAndKeepsEveryOtherCharacter) {
  HeadlessSession s;
  CatalogFixture c{{6}};
  // The literal is split after C8 because a hex escape takes in every hex digit that follows, and
  // B is one.
  c.entries.push_back(EntryFixture{2, {std::string("A\xC8" "B\xE6\x05Z")}});
  test::WriteBooks(s.dir(), c);
  // F1 on a new entry switches to Edit and shows entry 1.
  s.Press(keys::F(1)).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 6), std::string("A\xC8" "B\xE6 Z"));
    EXPECT_EQ(s.Text(2, 61, 17), "    Edit         ");
    // Row gives a plain string counted from 0, so offset 60 is the same column 61 that Text names
    // in the line above.
    EXPECT_EQ(s.Row(1).substr(60, 17), " ENTRY:         1");
  });
  // Saving writes what the form shows, so the stored byte 05 becomes a blank for good.
  s.Press(keys::F(5)).Check([&] { EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], std::string("A\xC8" "B\xE6 Z")); });
  test::RunEntryShell(s);
}

TEST(EntryForm, LoadNotesAndRunningTotals) {
  HeadlessSession s;
  CatalogFixture c{{20, 10}, {4, 2}};
  c.entries.push_back(EntryFixture{2, {"12.50 and a word", "X"}, 0, 0, 2});
  c.entries.push_back(EntryFixture{9, {"7", "Y"}});
  c.entries.push_back(EntryFixture{0, {"words first 3", ""}});
  test::WriteBooks(s.dir(), c);
  // Still null while the steps are queued; RunEntryShell sets it before the first checkpoint runs,
  // so the lambdas must capture it by reference.
  Program* prog = nullptr;
  s.Press(keys::F(1)).Check([&] {  // entry 3: never filled in
    EXPECT_EQ(s.Text(24, 1, 25), " NO INFORMATION ENTERED. ");
    EXPECT_EQ(prog->State<RunningTotals>().total[1], 0);
  });
  s.Press(keys::F(1)).Check([&] {  // entry 2: deleted
    EXPECT_EQ(s.Text(2, 6, 9), " DELETED ");
    EXPECT_EQ(s.Text(24, 1, 3), "\xCD\xCD\xCD");
    EXPECT_EQ(prog->State<RunningTotals>().total[1], 7);
  });
  s.Press(keys::F(1)).Check([&] {  // entry 1: a memo
    EXPECT_EQ(s.Text(2, 6, 9), std::string(9, '\xCD'));
    EXPECT_EQ(s.Text(24, 70, 10), " SEE MEMO ");
    EXPECT_DOUBLE_EQ(prog->State<RunningTotals>().total[1], 19.5);
    EXPECT_EQ(prog->State<RunningTotals>().total[2], 0);  // not a value line
    // Unlike the total, this counts the entry never filled in as well as the deleted one.
    EXPECT_EQ(prog->State<RunningTotals>().listed, 3);
    EXPECT_EQ(prog->State<LineTexts>().text[1], "12.50 and a word    ");
  });
  test::RunEntryShell(s, &prog);
}

TEST(EntryForm, SavingANewEntryWritesTheCountBeforeTheFormClears) {
  HeadlessSession s;
  CatalogFixture c{{10}, {3}};  // an indexed line, so the index hook runs
  for (int i = 1; i <= 7; ++i) c.entries.push_back(EntryFixture{2, {"E" + std::to_string(i)}});
  test::WriteBooks(s.dir(), c);
  int calls = 0;
  s.Type("EIGHT").Press(keys::F(5)).Check([&] {
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(test::ReadStored(s.dir(), 8).lines[1], "EIGHT     ");
    EXPECT_EQ(s.Row(1).substr(60, 17), " ENTRY:         9");
    EXPECT_EQ(s.Text(3, 16, 10), std::string(10, '\xB1'));  // a fresh form
    EXPECT_EQ(s.Text(2, 61, 17), "    Make Entries ");
  });
  test::RunEntryShell(s, nullptr, [&](Modules& m) {
    // The hook looks at the save from the inside: when it runs, the count on disk is already 8 and
    // the form still holds the E of EIGHT. The checkpoint after F5 could not tell this order,
    // since by then the form is cleared.
    m.updateIndexes = [&](Program& prog, double entry, bool newEntry) {
      ++calls;
      EXPECT_EQ(entry, 8);
      EXPECT_TRUE(newEntry);
      EXPECT_EQ(test::StoredCount(s.dir()), 8);  // the count is on disk
      EXPECT_EQ(prog.State<FormCells>().Get(1, 1), 'E');  // the form is not cleared yet
      return AfterChange{};
    };
  });
  EXPECT_EQ(test::StoredCount(s.dir()), 8);
}

TEST(EntryForm, SaveKeepsTheChainInForce) {
  struct Case {
    const char* name;
    int backs;  // F1 presses from the new entry 4
    // Expected (next, previous) of entries 1..4 and record 26's last and first.
    std::array<std::pair<double, double>, 4> links;
    double last, first;
  } cases[] = {
      {"first entry edited", 3, {{{1, 3}, {3, 2}, {1, 2}, {0, 0}}}, 1, 2},
      {"middle entry edited", 2, {{{3, 1}, {2, 3}, {2, 1}, {0, 0}}}, 2, 1},
      {"last entry edited", 1, {{{2, 1}, {3, 1}, {3, 2}, {0, 0}}}, 3, 1},
      {"new entry", 0, {{{2, 1}, {3, 1}, {4, 2}, {4, 3}}}, 4, 1},
  };
  for (const Case& k : cases) {
    HeadlessSession s;
    CatalogFixture c{{8}};
    // The ends of the chain point to themselves: the first entry is its own previous one and the
    // last its own next one.
    c.entries = {EntryFixture{2, {"A"}, 2, 1}, EntryFixture{2, {"B"}, 3, 1}, EntryFixture{2, {"C"}, 3, 2}};
    test::WriteBooks(s.dir(), c);
    test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 3, 1));
    for (int i = 0; i < k.backs; ++i) s.Press(keys::F(1)).Wait(1);
    s.Press(keys::End).Type("Z").Press(keys::F(5)).Wait(1);
    test::RunEntryShell(s);
    for (int n = 1; n <= 4; ++n) {
      const test::StoredEntry e = test::ReadStored(s.dir(), n);
      EXPECT_EQ(e.next, k.links[n - 1].first) << k.name << " entry " << n;
      EXPECT_EQ(e.previous, k.links[n - 1].second) << k.name << " entry " << n;
    }
    const std::string set = s.dir().Read("BOOKS.SET");
    EXPECT_EQ(test::Real4Value(set, 25 * 16), 1) << k.name;
    EXPECT_EQ(test::Real4Value(set, 25 * 16 + 4), k.last) << k.name;
    EXPECT_EQ(test::Real4Value(set, 25 * 16 + 8), k.first) << k.name;
  }
}

TEST(EntryForm, InsertModeShiftsTheLineAndStoresNoFieldCharacters) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{6}});
  s.Type("ABC").Press(keys::Home).Press(keys::Ins).Check([&] { EXPECT_EQ(s.Text(2, 1, 5), " INS "); });
  s.Type("X").Check([&] {
    // B1 marks positions never typed into. They show on the form but are saved as blanks, as the
    // check after F5 proves.
    EXPECT_EQ(s.Text(3, 16, 6), "XABC\xB1\xB1");
    EXPECT_EQ(Cursor(s).column, 17);
  });
  s.Press(keys::Ins).Check([&] { EXPECT_EQ(s.Text(2, 1, 6), std::string(6, '\xCD')); });
  s.Press(keys::F(5)).Check([&] { EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "XABC  "); });
  test::RunEntryShell(s);
}

TEST(EntryForm, DelBackspaceAndWordKeys) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{12}});
  s.Type("AB CD EF").Press(keys::Home).Press(keys::Del).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 12), "B CD EF\xB1\xB1\xB1\xB1\xB1");
  });
  // The text is now B CD EF from column 16, so the words start at columns 16, 18 and 21.
  s.Press(keys::CtrlRight).Check([&] { EXPECT_EQ(Cursor(s).column, 18); });
  s.Press(keys::CtrlRight).Check([&] { EXPECT_EQ(Cursor(s).column, 21); });
  s.Press(keys::CtrlLeft).Check([&] { EXPECT_EQ(Cursor(s).column, 18); });
  s.Press(keys::Backspace).Check([&] { EXPECT_EQ(Cursor(s).column, 17); });
  // Backspace went to the blank at column 17 without pulling CD to the left. Q takes the place of
  // that blank, which gives BQCD; had the text moved up, Q would have replaced the C.
  s.Type("Q").Press(keys::F(5)).Check([&] { EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "BQCD EF     "); });
  test::RunEntryShell(s);
}

TEST(EntryForm, EditByNumber) {
  HeadlessSession s;
  CatalogFixture c{{8}};
  c.entries = {EntryFixture{2, {"ONE"}}, EntryFixture{2, {"TWO"}}, EntryFixture{2, {"THREE"}}};
  test::WriteBooks(s.dir(), c);
  s.Press(keys::Alt('E')).Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(10, 20, 22), "ENTRY NUMBER TO EDIT: ");
    EXPECT_EQ(s.Text(14, 29, 18), "[ ALT-C TO CLEAR ]");
  });
  s.Type("99").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(9, 15, 38), "The number entered is greater than the");
    EXPECT_EQ(s.Text(10, 15, 35), "total number of entries (       3).");
    // No digit of the typed number or of its echo is left beside it.
    EXPECT_EQ(s.Text(10, 50, 27), std::string(27, ' '));
  });
  s.Press(keys::Enter).Type("2").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 8), "TWO     ");
    EXPECT_EQ(s.Text(2, 61, 17), "    Edit         ");
    EXPECT_EQ(s.Row(1).substr(60, 17), " ENTRY:         2");
  });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(3, 16, 8), "THREE   "); });
  // Entry 3 is the last one, so a further F2 stays on it and does not open a new entry.
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Row(1).substr(60, 17), " ENTRY:         3"); });
  test::RunEntryShell(s);
}

TEST(EntryForm, RestrictedModeDoesNotSave) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{8}});
  s.Type("X").Press(keys::F(5)).Wait(1);
  test::RunEntryShell(s, nullptr, [](Modules& m) {
    m.titleScreen = [](Program&, int& code) { code = code == 1007 ? 1007 : 1; };
  });
  EXPECT_EQ(test::StoredCount(s.dir()), 0);
  // The file ends after its header, so this 0 is the default from ReadStored and shows that no
  // record was added.
  EXPECT_EQ(test::ReadStored(s.dir(), 1).status, 0);
}

}  // namespace
}  // namespace zeb
