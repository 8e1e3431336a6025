/*
 * Runs the two maintenance commands, eliminating deleted entries and reserving space, on small
 * catalogs and compares the files they leave. Each test first writes its catalog, then queues
 * keys, mouse events and screen checks on the session, and only then starts the program, which
 * uses up that queue as it runs. The order matters: input queued after the run would never reach
 * the command. File checks come last, once the run has returned.
 */
#include <gtest/gtest.h>

#include <functional>

#include "entry/entry_fixture.h"
#include "index/index.h"
#include "shell/main_screen.h"
#include "index/index_fixture.h"
#include "lowlevel/lowlevel.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;

// Starts the elimination with the line widths and record length of the open catalog. The queue
// must already hold the answer to the question and, when the answer is yes, a key for the closing
// message.
void RunElimination(HeadlessSession& s) {
  test::RunOnCatalog(s, [](Program& prog) {
    // What the shell does next is not what this looks at: the files are.
    const CommandOutcome done =
        EliminateDeletedEntries(prog, prog.store.LineWidths(), prog.store.RecordLength(), prog.state.CatalogName);
    // The closing message waits for its key in the key loop.
    if (!done.Restarts()) (void)MainLoop(prog);
  });
}

TEST(Eliminate, MovesTheKeptEntriesDownAndBlanksTheTail) {
  HeadlessSession s;
  CatalogFixture c{{8, 4}};
  for (int n = 1; n <= 5; ++n) {
    // Status 9 marks entries 2 and 4 as deleted. Memo and text both carry the old number, so a
    // record that moved without its memo would show.
    EntryFixture e{n == 2 || n == 4 ? 9.0 : 2.0, {"ENTRY " + std::to_string(n), "x"}};
    e.memo = n * 10;
    e.next = n;
    c.entries.push_back(e);
  }
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 5, 1));
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 10, 49), "entries from the BOOKS file with       5 entries.");
    EXPECT_EQ(s.Text(8, 10, 31), "Do you want to continue (Y/N)? ");
  });
  s.Type("y").Check([&] {
    EXPECT_EQ(s.Text(16, 10, 35), "There were       2 entries deleted.");
    EXPECT_EQ(s.Text(17, 10, 50), "If you are using indexes, reindexing is suggested.");
  });
  s.Press(test::keys::Enter);
  RunElimination(s);
  // The stored count drops from 5 to 3, yet records 4 and 5 are still read below: the tail is
  // blanked, not cut off.
  EXPECT_EQ(test::StoredCount(s.dir()), 3);
  // Old entries 1, 3 and 5 must now be 1, 2 and 3, in their old order. The text read back is
  // padded to the line width of 8, hence the blank after the digit.
  const int kept[] = {1, 3, 5};
  for (int k = 0; k < 3; ++k) {
    const test::StoredEntry e = test::ReadStored(s.dir(), k + 1);
    EXPECT_EQ(e.lines[1], "ENTRY " + std::to_string(kept[k]) + " ");
    EXPECT_EQ(e.memo, kept[k] * 10);  // memo references stay with their entries
    EXPECT_EQ(e.status, 2);
  }
  for (int n = 4; n <= 5; ++n) {
    const test::StoredEntry e = test::ReadStored(s.dir(), n);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.lines[1], "Blanked ");
    EXPECT_EQ(e.lines[2], "    ");
    EXPECT_EQ(e.memo, 0);  // a new entry saved here takes no other entry's memo
  }
  // The chain named the old numbers: the sort is off.
  EXPECT_EQ(test::ReadChain(s.dir(), 3).flag, 0);
}

// The closing message of the elimination waits in the key loop for a key
// or a press of either button, then the shell is set up from stage C; a
// button still held from the answer, and the middle button, do not end it.
TEST(Eliminate, TheClosingMessageEndsOnAKeyOrAPress) {
  const struct Case {
    const char* name;
    bool byClick;  // the answer is a left press on the "Y", held
    std::function<void(HeadlessSession&)> then;
    bool ends;
  } cases[] = {
      {"a key", false, [](HeadlessSession& s) { s.Press(test::keys::Char('x')); }, true},
      {"a left click", false, [](HeadlessSession& s) { s.Click(3, 3, 1); }, true},
      {"a right click", false, [](HeadlessSession& s) { s.Click(3, 3, 2); }, true},
      {"the middle button", false, [](HeadlessSession& s) { s.Click(3, 3, 3); }, false},
      {"the answer's button still held", true, [](HeadlessSession&) {}, false},
      {"the answer's button let go", true, [](HeadlessSession& s) { s.Mouse(8, 35, 0); }, false},
      {"a click after the answer's", true, [](HeadlessSession& s) { s.Mouse(8, 35, 0).Wait(2).Click(3, 3, 1); }, true},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), CatalogFixture{{8}, {2}, {EntryFixture{9, {"GONE"}}, EntryFixture{2, {"KEPT"}}}});
    // The question starts in column 10 and its Y is the 26th character, so the press lands on row
    // 8, column 35. No release is queued here, which leaves the button down when the closing
    // message appears.
    if (c.byClick)
      s.Mouse(8, 35, 1);
    else
      s.Type("y");
    s.Wait(2).Check([&] { EXPECT_EQ(s.Text(16, 10, 35), "There were       1 entries deleted.") << c.name; });
    c.then(s);
    // For input that must not end the message, this gives the key loop time to react wrongly
    // before the queue runs out.
    if (!c.ends) s.Wait(2).Check([] {});
    // Set only after MainLoop returns. When the queue runs out while the message still waits, the
    // run is left inside MainLoop and this stays false.
    bool ended = false;
    test::RunOnCatalog(s, [&](Program& prog) {
      ASSERT_EQ(MouseReset(prog.platform), -1);
      const CommandOutcome done =
          EliminateDeletedEntries(prog, prog.store.LineWidths(), prog.store.RecordLength(), prog.state.CatalogName);
      EXPECT_FALSE(done.Restarts()) << c.name;  // the message waits
      EXPECT_EQ(MainLoop(prog), kStageC) << c.name;
      ended = true;
    });
    EXPECT_EQ(ended, c.ends) << c.name;
    // The count is 1 in every case, because the entries are already eliminated when the message
    // appears; the key or press only decides when the shell goes on.
    EXPECT_EQ(test::StoredCount(s.dir()), 1) << c.name;
  }
}

// The indexes named the old entry numbers: they are built anew, with the
// numbers the entries have now, and the screen says so.
TEST(Eliminate, TheIndexesAreBuiltAnewWithTheNewNumbers) {
  HeadlessSession s;
  CatalogFixture c{{6, 4}, {3, 2}};
  c.entries = {EntryFixture{2, {"pear", "a"}}, EntryFixture{9, {"apple", "b"}}, EntryFixture{2, {"fig", "c"}},
               EntryFixture{2, {"banana", "d"}}};
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 4, 1));
  // The old index still lists the deleted apple as entry 2. Keys are padded to the key length of
  // 6, as the index stores them.
  test::BuildIndex(s, "BOOKSX01", 6, {{"pear  ", 1}, {"apple ", 2}, {"fig   ", 3}, {"banana", 4}});
  s.Type("y").Check([&] {
    EXPECT_EQ(s.Text(16, 10, 35), "There were       1 entries deleted.");
    EXPECT_EQ(s.Text(17, 10, 51), "The indexes have been built anew.                  ");
    EXPECT_EQ(s.Text(18, 10, 56), "The sort is off now: sort again to use the sorted order.");
  });
  s.Press(test::keys::Enter);
  RunElimination(s);
  EXPECT_EQ(test::StoredCount(s.dir()), 3);
  // Without apple, fig moves from 3 to 2 and banana from 4 to 3, while pear stays 1. The order is
  // that of the keys, not of the numbers.
  const test::IndexPairs want = {{"banana", 3}, {"fig   ", 2}, {"pear  ", 1}};
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), want);
}

// With nothing deleted no entry changes its number, so the sort chain still holds: the flag stays
// 1 and the entry file keeps the same bytes.
TEST(Eliminate, WithoutDeletedEntriesRewritesEverythingInPlace) {
  HeadlessSession s;
  CatalogFixture c{{6}};
  for (int n = 1; n <= 3; ++n) c.entries.push_back(EntryFixture{2, {"E" + std::to_string(n)}});
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 3, 1));
  const std::string before = s.dir().Read("BOOKS.DAT");
  s.Type("Y").Check([&] { EXPECT_EQ(s.Text(16, 10, 35), "There were       0 entries deleted."); });
  s.Press(test::keys::Enter);
  RunElimination(s);
  EXPECT_EQ(s.dir().Read("BOOKS.DAT"), before);
  EXPECT_EQ(test::ReadChain(s.dir(), 3).flag, 1);
}

// The deleted entry comes first, so an elimination run by mistake would move KEPT down and change
// the file.
TEST(Eliminate, AnyOtherAnswerChangesNothing) {
  HeadlessSession s;
  CatalogFixture c{{6}};
  c.entries = {EntryFixture{9, {"GONE"}}, EntryFixture{2, {"KEPT"}}};
  test::WriteBooks(s.dir(), c);
  const std::string before = s.dir().Read("BOOKS.DAT");
  s.Type("n");
  RunElimination(s);
  EXPECT_EQ(s.dir().Read("BOOKS.DAT"), before);
}

TEST(ReserveSpace, WritesNPlusOneBlankRecordsAfterTheLastEntry) {
  const struct {
    const char* typed;
    // One record more than the number typed. Empty input counts as 0 and gives 1, and 12x5 is read
    // up to the x as 12 and gives 13.
    int records;
  } cases[] = {{"", 1}, {"0", 1}, {"3", 4}, {"12x5", 13}};
  for (const auto& c : cases) {
    HeadlessSession s;
    CatalogFixture f{{10, 10}};
    f.entries = {EntryFixture{2, {"ONE"}}};
    test::WriteBooks(s.dir(), f);
    // The file holds one leading record and one entry of equal length, so half its size is the
    // record length.
    const size_t length = s.dir().Read("BOOKS.DAT").size() / 2;
    s.Check([&] {
      EXPECT_EQ(s.Text(7, 35, 15), " RESERVE SPACE ");
      EXPECT_EQ(s.Text(9, 10, 36), "THERE ARE CURRENTLY        1 ENTRIES");
    });
    s.Type(c.typed).Press(test::keys::Enter);
    test::RunOnCatalog(s, [](Program& prog) { ReserveSpace(prog); });
    const std::string dat = s.dir().Read("BOOKS.DAT");
    // Typing 3 must give 2 + 4 = 6 record lengths. The stored count stays 1, since reserved
    // records are not entries yet.
    EXPECT_EQ(dat.size(), length * static_cast<size_t>(2 + c.records)) << c.typed;
    EXPECT_EQ(test::StoredCount(s.dir()), 1) << c.typed;
    EXPECT_EQ(dat.substr(length * 2, 24), std::string(24, ' ')) << c.typed;
  }
}

// Esc comes after a digit is typed, so the number already entered must be dropped too.
TEST(ReserveSpace, EscWritesNothing) {
  HeadlessSession s;
  CatalogFixture f{{10}};
  f.entries = {EntryFixture{2, {"ONE"}}};
  test::WriteBooks(s.dir(), f);
  const std::string before = s.dir().Read("BOOKS.DAT");
  s.Type("5").Press(test::keys::Esc);
  test::RunOnCatalog(s, [](Program& prog) { ReserveSpace(prog); });
  EXPECT_EQ(s.dir().Read("BOOKS.DAT"), before);
}

}  // namespace
}  // namespace zeb
