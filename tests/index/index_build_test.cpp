#include <gtest/gtest.h>

#include <algorithm>

#include "entry/entry_fixture.h"
#include "index/index.h"
#include "index/index_fixture.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;
using test::IndexPairs;

TEST(OpenIndexes, CreatesAMissingIndexEmptyForIndexedLinesOnly) {
  HeadlessSession s;
  // Line 1 indexed, line 2 plain, line 3 indexed and value, line 4 indexed
  // but of width 0.
  test::WriteBooks(s.dir(), CatalogFixture{{10, 8, 6, 0}, {3, 2, 5, 3}});
  test::RunIndexShell(s);
  // Starts at -1 so that the 0 below comes from the read itself; an empty result alone would not
  // show that the index could be read.
  int status = -1;
  EXPECT_TRUE(test::ReadIndex(s, "BOOKSX01", &status).empty());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(s.dir().Exists("BOOKSX01.NDX"));
  EXPECT_FALSE(s.dir().Exists("BOOKSX02.NDX"));
  EXPECT_TRUE(s.dir().Exists("BOOKSX03.NDX"));
  EXPECT_FALSE(s.dir().Exists("BOOKSX04.NDX"));
}

TEST(OpenIndexes, ACatalogWithoutIndexedLinesHasNoIndexAndSavesWithoutKeys) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10, 8}, {2, 2}});
  s.Type("AB").Press(test::keys::F(5));
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "AB        ");
  for (int i = 1; i <= 21; ++i) EXPECT_FALSE(s.dir().Exists(IndexFileName("BOOKS", i) + ".NDX")) << i;
}

// AA is saved second but sorts first, so the pairs come in key order with their entry numbers. The
// untouched second line still gives each entry a key of 25 blanks, and equal keys stay in entry
// order.
TEST(UpdateIndexes, NewEntriesAddBlankPaddedKeysOfTheKeyLength) {
  HeadlessSession s;
  // Line 2 has width 30: keys of 25 characters.
  test::WriteBooks(s.dir(), CatalogFixture{{10, 30}, {3, 5}});
  s.Type("AB").Press(test::keys::F(5)).Type("AA").Press(test::keys::F(5));
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"AA        ", 2}, {"AB        ", 1}}));
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX02"), (IndexPairs{{std::string(25, ' '), 1}, {std::string(25, ' '), 2}}));
}

TEST(UpdateIndexes, AnEditedEntryReplacesItsOldKey) {
  HeadlessSession s;
  CatalogFixture c{{3}, {3}};
  c.entries = {EntryFixture{2, {"OLD"}}, EntryFixture{2, {"MID"}}};
  test::WriteBooks(s.dir(), c);
  // Planted with both keys so that the save finds OLD for entry 1 and can take it out; MID shows
  // that the other entry's key is left alone.
  test::BuildIndex(s, "BOOKSX01", 3, {{"MID", 2}, {"OLD", 1}});
  // F1 twice: entry 2, then entry 1, in Edit; typing overwrites the line.
  s.Press(test::keys::F(1)).Press(test::keys::F(1)).Type("NEW").Press(test::keys::F(5));
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "NEW");
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"MID", 2}, {"NEW", 1}}));
}

TEST(UpdateIndexes, AnOldKeyWithACharacterTheFormDoesNotShowIsStillRemoved) {
  // Character 200 is shown as a blank; the stored key still holds it.
  HeadlessSession s;
  CatalogFixture c{{3}, {3}};
  // The literal is split because a B straight after \xC8 would be read as another hex digit. The
  // old key has to come from the stored line, since the form's text, with a blank in the middle,
  // would match nothing in the index.
  c.entries = {EntryFixture{2, {"A\xC8" "B"}}};
  test::WriteBooks(s.dir(), c);
  test::BuildIndex(s, "BOOKSX01", 3, {{"A\xC8" "B", 1}});
  s.Press(test::keys::F(1)).Type("XYZ").Press(test::keys::F(5));
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"XYZ", 1}}));
}

// AB in a line of width 5 gives a key ending in three blanks, which the empty index does not hold.
// Its absence is passed over and the new key is still added.
TEST(UpdateIndexes, AnOldKeyWithABlankThatWasNeverIndexedSavesWithoutAMessage) {
  HeadlessSession s;
  CatalogFixture c{{5}, {3}};
  c.entries = {EntryFixture{2, {"AB"}}};
  test::WriteBooks(s.dir(), c);  // the index is created empty at the start
  s.Press(test::keys::F(1)).Type("XY").Press(test::keys::F(5)).Check([&] {
    EXPECT_NE(s.Text(10, 17, 14), "OLD SEARCH CRI");
  });
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"XY   ", 1}}));
}

// OLD fills the width of 3, so its key has no blank and its absence is reported, unlike in the
// test before.
TEST(UpdateIndexes, AMissingOldKeyWithoutABlankIsAnIndexError) {
  HeadlessSession s;
  CatalogFixture c{{3}, {3}};
  c.entries = {EntryFixture{2, {"OLD"}}};
  test::WriteBooks(s.dir(), c);
  test::BuildIndex(s, "BOOKSX01", 3, {{"ZZZ", 1}});
  s.Press(test::keys::F(1)).Type("NEW").Press(test::keys::F(5)).Check([&] {
    EXPECT_EQ(s.Text(10, 17, 31), "OLD SEARCH CRITERIA IN EFFECT -");
    EXPECT_EQ(s.Text(11, 17, 17), "RESETTING ( 124 )");
    EXPECT_EQ(s.Text(12, 17, 16), "Push any key... ");
  });
  s.Press(test::keys::Enter);
  test::RunIndexShell(s);
}

TEST(UpdateIndexes, AKeyLengthThatNoLongerFitsTheIndexAsksForReindexing) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10}, {3}});
  // Built when the line was 5 wide.
  test::BuildIndex(s, "BOOKSX01", 5, {});
  // The line now gives keys of 10 characters and the index was made for 5, so the key cannot be
  // added.
  s.Type("AB").Press(test::keys::F(5)).Check([&] {
    EXPECT_EQ(s.Text(10, 17, 40), "No indexes.  Reindex to create an index.");
  });
  s.Press(test::keys::Enter);
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "AB        ");  // the entry itself is saved
}

// Utilities menu, item "Make indexes" (the first item beginning with M).
void ChooseMakeNewIndexes(HeadlessSession& s) { s.Press(test::keys::Alt('U')).Type("M").Press(test::keys::Enter); }

TEST(MakeNewIndexes, RebuildsEveryIndexFromAllEntries) {
  HeadlessSession s;
  CatalogFixture c{{4, 3, 2}, {3, 2, 5}};
  // Status 9 marks the deleted entry, status 0 with no lines the record never filled, and entry 3
  // has a blank first line.
  c.entries = {EntryFixture{2, {"DOG", "x", "b"}}, EntryFixture{9, {"CAT", "y", "a"}},
               EntryFixture{2, {"", "z", "b"}}, EntryFixture{0, {}}};
  test::WriteBooks(s.dir(), c);
  test::BuildIndex(s, "BOOKSX01", 4, {{"ZZZZ", 7}});
  ChooseMakeNewIndexes(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(7, 29, 20), "[ MAKE NEW INDEXES ]");
    EXPECT_EQ(s.Text(9, 20, 19), "OK to start (Y/N)? ");
  });
  s.Type("Y").Check([&] {
    EXPECT_NE(s.Text(7, 29, 20), "[ MAKE NEW INDEXES ]");  // the window is closed
  });
  test::RunIndexShell(s);
  // Deleted entries, blank lines and records never filled are indexed too.
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"),
            (IndexPairs{{"    ", 3}, {"    ", 4}, {"CAT ", 2}, {"DOG ", 1}}));
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX03"),
            (IndexPairs{{"  ", 4}, {"a ", 2}, {"b ", 1}, {"b ", 3}}));
  EXPECT_FALSE(s.dir().Exists("BOOKSX02.NDX"));
}

// FNV-1a, 64 bits, of a whole file.
uint64_t FileHash(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char b : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would change the upper
    // bits of h as well. The product wraps at 64 bits, as the hash requires.
    h ^= uint8_t(b);
    h *= 0x100000001b3ull;
  }
  return h;
}

// The index files of a catalog with four indexed lines of different widths
// (keys of 3, 12, 25 and 32), many equal keys among them, pinned byte for
// byte.
TEST(MakeNewIndexes, WritesTheSameFilesByteForByte) {
  HeadlessSession s;
  CatalogFixture c{{3, 12, 40, 64, 5}, {3, 5, 3, 3, 2}};
  uint32_t r = 7;
  // A small generator with a fixed start, wrapping at 32 bits. From r = 7 the first step gives
  // 3429651764, whose upper half is 52332; 52332 % 3 is 0, so entry 1 begins with 'A'. Each call
  // moves r on, so adding, dropping or moving one changes the data after it and with it the pinned
  // hashes.
  auto pick = [&](int n) {
    r = r * 1103515245u + 12345u;
    return int(r >> 16) % n;
  };
  for (int n = 1; n <= 700; ++n) {
    const std::string a(1, char('A' + pick(3)));
    c.entries.push_back(EntryFixture{double(pick(4) == 0 ? 9 : 2),
                                     {a + char('a' + pick(2)), "K" + std::to_string(pick(40)),
                                      std::string(pick(2) ? "" : "SAME"),
                                      std::string(size_t(30 + pick(5)), char('x' + pick(2))) + std::to_string(n),
                                      "note"}});
  }
  test::WriteBooks(s.dir(), c);
  ChooseMakeNewIndexes(s);
  s.Type("Y");
  test::RunIndexShell(s);
  // Pins the bytes and not just the keys, so an index with the same keys arranged differently in
  // the file fails too.
  struct Pin {
    const char* file;
    size_t size;
    uint64_t hash;
  } pins[] = {{"BOOKSX01.NDX", 9728, 0x2a14e021f83f08acull},
                {"BOOKSX02.NDX", 16384, 0x4358cc9b2682d374ull},
                {"BOOKSX03.NDX", 28672, 0x0767d318ebceec24ull},
                {"BOOKSX04.NDX", 33792, 0xc7e4d9121b3a2d4aull}};
  for (const Pin& p : pins) {
    const std::string bytes = s.dir().Read(p.file);
    EXPECT_EQ(bytes.size(), p.size) << p.file;
    EXPECT_EQ(FileHash(bytes), p.hash) << p.file;
  }
  EXPECT_FALSE(s.dir().Exists("BOOKSX05.NDX"));
}

// The entries are read once for all lines: the keys of the later lines wait
// on disk when there are many (here 9,000 keys of 32 characters a line).
TEST(MakeNewIndexes, EveryLineOfALargeCatalogGetsEveryKeyInOrder) {
  HeadlessSession s;
  CatalogFixture c{{64, 64, 64}, {3, 3, 3}};
  const int count = 9000;
  IndexPairs want[4];
  for (int n = 1; n <= count; ++n) {
    std::vector<std::string> lines;
    for (int line = 1; line <= 3; ++line) {
      std::string text = "L" + std::to_string(line) + "-" + std::to_string((n * (7 + line * 4)) % 97) + "-" +
                         std::to_string(n % (line + 1));
      lines.push_back(text);
      // Done after the entry took its text, so only the expected key is padded.
      text.resize(32, ' ');
      want[line].push_back({text, n});
    }
    c.entries.push_back(EntryFixture{2, lines});
  }
  // The pairs were added by rising entry number, and a stable sort keeps that order among equal
  // keys, as the index must.
  for (IndexPairs& w : want)
    std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  test::WriteBooks(s.dir(), c);
  ChooseMakeNewIndexes(s);
  s.Type("Y");
  test::RunIndexShell(s);
  for (int line = 1; line <= 3; ++line)
    EXPECT_EQ(test::ReadIndex(s, "BOOKSX0" + std::to_string(line)), want[line]) << "line " << line;
}

TEST(MakeNewIndexes, AnyAnswerButYesLeavesTheIndexesAsTheyAre) {
  HeadlessSession s;
  CatalogFixture c{{4}, {3}};
  c.entries = {EntryFixture{2, {"DOG"}}};
  test::WriteBooks(s.dir(), c);
  test::BuildIndex(s, "BOOKSX01", 4, {{"ZZZZ", 7}});
  ChooseMakeNewIndexes(s);
  s.Type("n");
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"ZZZZ", 7}}));
}

TEST(MakeNewIndexes, EscStopsTheRebuildAndLeavesTheIndexesAsFarAsTheyGot) {
  HeadlessSession s;
  CatalogFixture c{{4, 4}, {3, 3}};
  // The texts fall while the entry numbers rise, so finding only E for entry 1 shows that the stop
  // kept the entry read first and not the smallest key.
  for (const char* t : {"E", "D", "C", "B", "A"}) c.entries.push_back(EntryFixture{2, {t, t}});
  test::WriteBooks(s.dir(), c);
  ChooseMakeNewIndexes(s);
  s.Type("Y").Press(test::keys::Esc).Check([&] {
    EXPECT_EQ(s.Text(9, 20, 44), " WARNING - Indexing has been stopped.  The  ");
    EXPECT_EQ(s.Text(10, 20, 44), " indexes are not complete.  Push any key... ");
    // Background times 16 plus foreground: 4 x 16 + 14 = 78.
    EXPECT_EQ(s.Attr(9, 20), 4 * 16 + 14);
    EXPECT_EQ(s.Text(12, 20, 24), "Entry number:         1 ");
  });
  s.Press(test::keys::Enter);
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"E   ", 1}}));
  EXPECT_TRUE(test::ReadIndex(s, "BOOKSX02").empty());
}

// Keys typed during the build are taken one an entry; Esc read at the second
// entry of the second line leaves the first index whole, the second with two
// entries and the third as it was.
TEST(MakeNewIndexes, EscOnALaterLineLeavesTheLinesBeforeWholeAndTheLinesAfterAsTheyWere) {
  HeadlessSession s;
  CatalogFixture c{{4, 4, 4}, {3, 3, 3}};
  for (const char* t : {"E", "D", "C", "B", "A"}) c.entries.push_back(EntryFixture{2, {t, t, t}});
  test::WriteBooks(s.dir(), c);
  test::BuildIndex(s, "BOOKSX02", 4, {{"ZZZZ", 7}});
  test::BuildIndex(s, "BOOKSX03", 4, {{"ZZZZ", 7}});
  ChooseMakeNewIndexes(s);
  s.Type("Yxxxxxx").Press(test::keys::Esc).Check([&] {
    EXPECT_EQ(s.Text(9, 20, 44), " WARNING - Indexing has been stopped.  The  ");
    EXPECT_EQ(s.Text(10, 20, 44), " indexes are not complete.  Push any key... ");
    EXPECT_EQ(s.Text(12, 20, 24), "Entry number:         2 ");
  });
  s.Press(test::keys::Enter);
  test::RunIndexShell(s);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"),
            (IndexPairs{{"A   ", 5}, {"B   ", 4}, {"C   ", 3}, {"D   ", 2}, {"E   ", 1}}));
  // The planted key is gone because this index had been started afresh before the stop.
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX02"), (IndexPairs{{"D   ", 2}, {"E   ", 1}}));
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX03"), (IndexPairs{{"ZZZZ", 7}}));
}

// The rebuild after an import or an elimination, stopped by Esc on its
// second line: both of its indexes are closed, the first whole and the
// second as far as it got, so that they open again at once.
TEST(RebuildCatalogIndexes, EscClosesTheIndexesItOpened) {
  HeadlessSession s;
  CatalogFixture c{{4, 4}, {3, 3}};
  for (const char* t : {"E", "D", "C"}) c.entries.push_back(EntryFixture{2, {t, t}});
  test::WriteBooks(s.dir(), c);
  s.Type("xxx").Press(test::keys::Esc).Press(test::keys::Enter);
  bool stopped = false;
  int reopened = -1;
  test::RunOnCatalog(s, [&](Program& prog) {
    IndexRebuild rebuild = RebuildCatalogIndexes(prog, "BOOKS", AfterRebuild::kLeaveShellIndexesClosed, kStageC);
    // Closed before the warning waits (after the caller's change).
    int h = 0;
    reopened = SharedKit(prog).IndexOpen(h, "BOOKSX02", 3, 0, "", 0, 0, 0);
    (void)SharedKit(prog).IndexClose(h);
    stopped = !rebuild.built && rebuild.stopped && EndRebuild(prog, rebuild) == CommandOutcome::Restart(kStageC);
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(reopened, 0);
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX01"), (IndexPairs{{"C   ", 3}, {"D   ", 2}, {"E   ", 1}}));
  EXPECT_EQ(test::ReadIndex(s, "BOOKSX02"), (IndexPairs{{"E   ", 1}}));
}

// BOOK1 is the stored choice when the shell starts. After the message the shell runs the action of
// menu item (3, 15), replaced here by one that picks BOOKS and counts its calls.
TEST(SetUpIndexNames, ACatalogNameWithADigitIsRefusedAndTheSelectionFollows) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{10}, {3}});
  test::WriteCatalog(s.dir(), "BOOK1", {10}, {"TITLE"}, {3});
  std::vector<std::string> settings(29);
  settings[1] = test::NameRecord("BOOK1", 2);
  test::WriteSettings(s.dir(), settings);
  int selections = 0;
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 10, 37), "You are using catalog name: BOOK1.DAT");
    EXPECT_EQ(s.Text(11, 10, 41), "Numbers may not be used in catalog names.");
    EXPECT_EQ(s.Text(12, 10, 17), " Push any key... ");
  });
  s.Press(test::keys::Enter).Check([&] { EXPECT_EQ(selections, 1); });
  test::RunEntryShell(s, nullptr, [&](Modules& m) {
    InstallIndexModules(m);
    // The catalog selection: the user picks BOOKS.
    m.menuActions[MenuItemOf(3, 15)] = [&](Program& prog) {
      ++selections;
      std::vector<std::string> chosen(29);
      chosen[1] = test::NameRecord("BOOKS", 2);
      // The program's settings are closed before the file is written anew; after the restart the
      // shell works with BOOKS.
      prog.settings.Close();
      test::WriteSettings(s.dir(), chosen);
      return CommandOutcome::Restart(kStageB);
    };
  });
  EXPECT_FALSE(s.dir().Exists("BOOK1X01.NDX"));
  EXPECT_TRUE(s.dir().Exists("BOOKSX01.NDX"));
}

}  // namespace
}  // namespace zeb
