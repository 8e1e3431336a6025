// The catalog copy (FL mode 170, then 160).

#include <gtest/gtest.h>

#include "dbase/dbase_kit.h"
#include "files/files.h"
#include "files/fl_fixture.h"
#include "files/transfer_fixture.h"
#include "shell/shell_fixture.h"
#include "store/catalog_store.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Drives the catalog copy with scripted keys and then reads the files it left on disk. The helpers
// write small catalogs whose texts name their own origin: prefix s gives sa1, sb1 and
// sc-twenty-wide-1 for entry 1, so a misplaced line shows at once. Keys and screen checks are
// queued before RunFl plays them; the files are examined after it returns. In the lists the first
// Enter chooses the source and the second the target, and F6 on the map screen starts the copy.
std::vector<std::vector<std::string>> Entries(const std::string& prefix, int n) {
  std::vector<std::vector<std::string>> out;
  for (int i = 1; i <= n; ++i)
    out.push_back({prefix + "a" + std::to_string(i), prefix + "b" + std::to_string(i),
                   prefix + "c-twenty-wide-" + std::to_string(i)});
  return out;
}

// SRC (10 entries, lines 8/8/20) is listed first, TGT (5 entries, 10/10/10) second.
void WriteSourceAndTarget(HeadlessSession& s) {
  test::WriteCatalogFiles(s.dir(), "SRC", {8, 8, 20}, {"ALPHA", "BETA", "GAMMA"}, {2, 3, 1}, Entries("s", 10), 7);
  test::WriteCatalogFiles(s.dir(), "TGT", {10, 10, 10}, {"ONE", "TWO", "THREE"}, {2, 2, 2}, Entries("t", 5));
}

TEST(CatalogCopy, AppendsWithTheLineMapChangedByALetter) {
  HeadlessSession s;
  WriteSourceAndTarget(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 27, 39), " CATALOG COPY UTILITY - File Selection ");
    EXPECT_EQ(s.Text(5, 5, 66), "Select a catalog to copy from (ESC for new drive/path or to exit).");
    EXPECT_EQ(s.Text(7, 5, 1), "\xC9");
  });
  s.Press(keys::Enter);  // SRC
  s.Check([&] {
    EXPECT_EQ(s.Text(5, 5, 61), "Select a catalog to copy to (ESC for new name or to to exit).");
    EXPECT_EQ(s.Text(7, 40, 1), "\xC9");
  });
  s.Press(keys::Down).Press(keys::Enter);  // TGT
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 2, 12), "From - C:SRC");
    EXPECT_EQ(s.Text(1, 46, 10), "To - C:TGT");
    EXPECT_EQ(s.Text(3, 1, 25), "A  ALPHA            8  --");
    EXPECT_EQ(s.Text(5, 1, 24), "C  NOT SET          20  ");  // code 1: not set
    // Searched for within 20 columns, so the test does not depend on the exact place of the count.
    EXPECT_NE(s.Text(24, 10, 20).find("10 entries"), std::string::npos);
    EXPECT_NE(s.Text(24, 55, 20).find("5 entries"), std::string::npos);
    // Target line 3 (width 10) receives line C (width 20): on red, marked.
    EXPECT_EQ(s.Text(5, 45, 25), "C  THREE            10  \x11");
    EXPECT_EQ(s.Attr(5, 48), 0x47);
    // Column 69 is where the mark of a cut line stands, the last of the 25 characters read from
    // column 45 above. Line A, 8 wide, fits the 10 of its target and has none.
    EXPECT_EQ(s.Text(3, 69, 1), " ");
  });
  s.Type("c");  // row 1: target line 1 gets C, target line 3 gets A
  s.Check([&] {
    EXPECT_EQ(s.Text(3, 1, 3), "C  ");
    EXPECT_EQ(s.Attr(3, 1), 0x07);
    EXPECT_EQ(s.Text(5, 1, 3), "A  ");
    EXPECT_EQ(s.Attr(5, 1), 0x70);  // line 3 is the current row now
    EXPECT_EQ(s.Attr(3, 48), 0x47);  // line 1 now cut
    EXPECT_EQ(s.Attr(5, 48), 0x07);
    EXPECT_EQ(s.Text(5, 69, 1), " ");
  });
  s.Press(keys::F(6));
  // The run begins in the source mode and ends in the target mode, which shows that both stages
  // were passed through.
  const test::FlResult r = test::RunFl(s, kModeCopySource);
  EXPECT_EQ(r.mode, kModeCopyTarget);

  const test::DatView dat = test::ReadDat(s.dir(), "TGT.DAT");
  // 5 entries of the target and 10 of the source.
  EXPECT_EQ(dat.count(), 15);
  EXPECT_EQ(dat.width(1), 10);  // the target keeps its layout
  // The last of the old entries, still in its place directly before the first copied one.
  EXPECT_EQ(dat.line(5, 1), "ta5       ");
  EXPECT_EQ(dat.line(6, 1), "sc-twenty-");  // source line C cut to 10
  EXPECT_EQ(dat.line(6, 2), "sb1       ");
  EXPECT_EQ(dat.line(6, 3), "sa1       ");
  EXPECT_EQ(dat.line(15, 3), "sa10      ");
  for (int n = 6; n <= 15; ++n) {
    EXPECT_EQ(dat.status(n), 2);
    EXPECT_EQ(dat.real(n, 24), 0);  // the source's memo reference stays behind
  }
  // 15 entries and one more record's length for the header in front of them: nothing is left over
  // at the end of the file.
  EXPECT_EQ(dat.bytes.size(), static_cast<size_t>(dat.recordLength()) * 16);
  // Nothing was written to the source.
  EXPECT_EQ(test::ReadDat(s.dir(), "SRC.DAT").count(), 10);
}

// The time the button stays down decides: a short press chooses the current row, a long one
// exchanges the pressed row with the current one.
TEST(CatalogCopy, HeldPressExchangesAShortPressOnlyMoves) {
  HeadlessSession s;
  WriteSourceAndTarget(s);
  s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter);
  s.Click(4, 5).Wait(1);  // a short press on line B: it becomes the current row
  s.Check([&] {
    EXPECT_EQ(s.Attr(4, 1), 0x70) << s.Screen();
    EXPECT_EQ(s.Attr(3, 1), 0x07);
    EXPECT_EQ(s.Text(4, 1, 1), "B");
  });
  // Row 5 is line C while B in row 4 is current. The waits between button down and button up make
  // this a held press, and afterwards the pressed row is the current one.
  s.Mouse(5, 5, 1).Wait(6).Mouse(5, 5, 0).Wait(1);  // held on line C: B and C exchange
  s.Check([&] {
    EXPECT_EQ(s.Text(4, 1, 1), "C");
    EXPECT_EQ(s.Text(5, 1, 1), "B");
    EXPECT_EQ(s.Attr(5, 1), 0x70);
  });
  s.Press(keys::Up).Press(keys::Esc);
  test::RunFl(s, kModeCopySource);
  // The exchange above changed the map on the screen alone; the target still has its 5 entries.
  EXPECT_EQ(test::ReadDat(s.dir(), "TGT.DAT").count(), 5);  // Esc copies nothing
}

// Source and target are the same file, which grows during the copy. The copy has to stop after the
// 3 entries present at the start; if it went on into those it appends, it would find new ones
// without end.
TEST(CatalogCopy, OntoItselfAppendsASecondCopy) {
  HeadlessSession s;
  test::WriteCatalogFiles(s.dir(), "SELF", {6}, {"NAME"}, {2}, Entries("", 3));
  // The single catalog is first in both lists, so Enter takes it twice.
  s.Press(keys::Enter).Press(keys::Enter).Press(keys::F(6));
  test::RunFl(s, kModeCopySource);
  const test::DatView dat = test::ReadDat(s.dir(), "SELF.DAT");
  EXPECT_EQ(dat.count(), 6);
  // Entries 4, 5 and 6 repeat 1, 2 and 3 in the same order.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(dat.line(n + 3, 1), dat.line(n, 1));
}

// Fills up with blanks to the full width, as index keys are stored; a text longer than n would be
// cut.
std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Every key and entry number of an index file, in index order.
std::vector<std::pair<std::string, int>> ReadIndex(HeadlessSession& s, const std::string& name) {
  std::vector<std::pair<std::string, int>> pairs;
  DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
  int h = 0;
  EXPECT_EQ(kit.IndexOpen(h, name, 3, 0, "", 1, 0, 0), 0) << name;
  std::string key;
  int entry = 0;
  // The walk begins with mode -2, which gives the first key, and goes on with 1 for the next one.
  // Any result but 0 ends it, so a failure at the first move leaves the list empty.
  for (int mode = -2; kit.IndexMove(h, key, entry, mode) == 0; mode = 1) pairs.emplace_back(key, entry);
  EXPECT_EQ(kit.IndexClose(h), kKitOk);
  return pairs;
}

// A target with an indexed line and a sort in force: after the copy its
// index holds the copied entries too, and the sort, whose chain does not
// hold them, is switched off with a message.
TEST(CatalogCopy, TheTargetsIndexesTakeTheCopiedEntriesAndItsSortGoesOff) {
  // The unsorted round proves that the index is brought up to date whether or not a sort is in
  // force, and that no message appears without one.
  for (const bool sorted : {true, false}) {
    HeadlessSession s;
    test::WriteCatalogFiles(s.dir(), "SRC", {6}, {"NAME"}, {2}, {{"pear"}, {"apple"}});
    test::WriteCatalogFiles(s.dir(), "TGT", {6, 4}, {"NAME", "CODE"}, {3, 2}, {{"fig", "x"}});
    std::string set = s.dir().Read("TGT.SET");
    // Makes sure that the 16 bytes from offset 400, the 26th record, exist before they are
    // replaced: 26 * 16 = 416 bytes.
    set.resize(std::max<size_t>(set.size(), 26 * 16), '\0');
    // Four numbers of 4 bytes fill the record exactly. The first is the sort switch, the one the
    // copy has to set to 0.
    set.replace(25 * 16, 16,
                test::Real4Bytes(sorted ? 1 : 0) + test::Real4Bytes(1) + test::Real4Bytes(1) + test::Real4Bytes(0));
    s.dir().Write("TGT.SET", set);
    {
      // The block closes the index and ends the kit before the session runs, so the copy opens a
      // finished file.
      DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
      int h = 0;
      ASSERT_EQ(kit.IndexOpen(h, "TGTXXX01", 3, 0, "NAME", 6, 0, 2), 0);
      // Entry 1 is fig, the one entry of TGT.DAT, so index and entry file agree before the copy.
      ASSERT_EQ(kit.IndexAddKey(h, Padded("fig", 6), 1), 0);
      ASSERT_EQ(kit.IndexClose(h), 0);
    }
    s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter).Press(keys::F(6));
    if (sorted) {
      s.Check([&] {
        EXPECT_EQ(s.Text(23, 5, 70), "The sort is off now: sort again for the new entries.  Push any key... ");
      });
      // Answers the message. Queued for the sorted round alone, because the other round has no
      // message to take the key.
      s.Press(keys::Enter);
    }
    test::RunFl(s, kModeCopySource);
    // The queued steps were all used up, so the check of the message really ran in the sorted
    // round.
    EXPECT_TRUE(s.backend().scriptDone()) << sorted;
    EXPECT_EQ(test::ReadDat(s.dir(), "TGT.DAT").count(), 3);
    // Copied entries are numbered in source order, pear 2 and apple 3, while the index gives them
    // by key: apple, fig, pear.
    const std::vector<std::pair<std::string, int>> want = {
        {Padded("apple", 6), 3}, {Padded("fig", 6), 1}, {Padded("pear", 6), 2}};
    EXPECT_EQ(ReadIndex(s, "TGTXXX01"), want) << sorted;
    // Offset 400 is the sort switch again: turned from 1 to 0 in the first round, still 0 in the
    // second.
    EXPECT_EQ(s.dir().Read("TGT.SET").substr(25 * 16, 4), test::Real4Bytes(0)) << sorted;
  }
}

TEST(CatalogCopy, EmptyTargetTakesTheSourceLayout) {
  HeadlessSession s;
  test::WriteCatalogFiles(s.dir(), "SRC", {8, 0, 20}, {"ALPHA", "BETA", "GAMMA"}, {3, 2, 4}, Entries("s", 2));
  s.dir().Write("NEW.DAT", "");  // an entry file without a header
  s.Press(keys::Down).Press(keys::Enter).Press(keys::Enter);  // SRC, then NEW (listed first)
  // The target side already shows the source's title and width before F6, although NEW.DAT is
  // still empty.
  s.Check([&] { EXPECT_EQ(s.Text(3, 45, 24), "A  ALPHA             8  "); });
  s.Press(keys::F(6));
  test::RunFl(s, kModeCopySource);
  const test::DatView dat = test::ReadDat(s.dir(), "NEW.DAT");
  EXPECT_EQ(dat.count(), 2);
  EXPECT_EQ(dat.width(1), 8);
  EXPECT_EQ(dat.width(2), 0);
  EXPECT_EQ(dat.width(3), 20);
  EXPECT_EQ(dat.recordLength(), 54);
  // With the full 20 columns of the source the text is not cut, only padded.
  EXPECT_EQ(dat.line(2, 3), "sc-twenty-wide-2    ");
  // Titles fill 14 characters: GAMMA and 9 blanks.
  EXPECT_EQ(test::SetTitle(s.dir(), "NEW.SET", 3), "GAMMA         ");
  // The source's codes 3, 2 and 4 do not come along with its titles and widths: the 21 lines of
  // the new catalog have code 2.
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(test::SetCode(s.dir(), "NEW.SET", r), 2) << r;
}

TEST(CatalogCopy, TargetWithTheLongestLayoutKeepsIt) {
  // 21 lines of 64 characters make a record of 1361 bytes: a valid layout.
  HeadlessSession s;
  test::WriteCatalogFiles(s.dir(), "SRC", {5}, {"A"}, {2}, {{"hello"}});
  test::WriteCatalogFiles(s.dir(), "WIDE", std::vector<int>(21, 64), {"W"}, {2}, {{"x1"}, {"x2"}});
  s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter).Press(keys::F(6));
  test::RunFl(s, kModeCopySource);
  const test::DatView dat = test::ReadDat(s.dir(), "WIDE.DAT");
  EXPECT_EQ(dat.recordLength(), 1361);
  EXPECT_EQ(dat.count(), 3);
  // The entry before the appended one is read as well, since a wrong record length would write
  // over it.
  EXPECT_EQ(dat.line(2, 1).substr(0, 2), "x2");
  // The 5 characters of the source are followed by blanks in the 64-wide line, not by leftover
  // bytes.
  EXPECT_EQ(dat.line(3, 1).substr(0, 6), "hello ");
}

// A count above 0 rules out the treatment of an empty target, and a record length of 0 gives no
// place behind the last entry to append at.
TEST(CatalogCopy, TargetWithEntriesButNoLayoutIsRefused) {
  HeadlessSession s;
  test::WriteCatalogFiles(s.dir(), "SRC", {5}, {"A"}, {2}, {{"hello"}});
  std::string bad = test::Real4Bytes(4) + std::string(50, '\0');  // 4 entries, record length 0
  s.dir().Write("TGT.DAT", bad);
  s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter);
  // RowWith gives the row that holds the text, or 0 when none does.
  s.Check([&] { EXPECT_NE(test::RowWith(s, "The catalog to copy to is damaged."), 0); });
  s.Press(keys::Enter);
  test::RunFl(s, kModeCopySource);
  // Compared byte for byte: the refusal comes before any write to the target.
  EXPECT_EQ(s.dir().Read("TGT.DAT"), bad);
}

TEST(CatalogCopy, QuittingKeepsTheTargetCountAndItsEntries) {
  HeadlessSession s;
  WriteSourceAndTarget(s);
  const std::string before = s.dir().Read("TGT.DAT");
  // Esc follows F6 directly, so it meets the copy while that is running and brings up the question
  // below.
  s.Press(keys::Enter).Press(keys::Down).Press(keys::Enter).Press(keys::F(6)).Press(keys::Esc);
  s.Check([&] { EXPECT_EQ(s.Text(25, 1, 27), "Do you want to quit (Y/N)? "); });
  s.Type("Y");
  test::RunFl(s, kModeCopySource);
  const test::DatView dat = test::ReadDat(s.dir(), "TGT.DAT");
  EXPECT_EQ(dat.count(), 5);
  // Covers the header as well as the entries. Only the old length is compared, because records the
  // copy wrote before it was stopped may stand behind it.
  EXPECT_EQ(dat.bytes.substr(0, before.size()), before);  // existing entries untouched
  CatalogStore store;
  store.OpenEntryFile(s.platform().files(), "TGT");
  // The store's own check of the end of the file must find nothing to repair after the quit.
  EXPECT_EQ(store.RunEndCheck().repaired, 0);
}

// The failed name still decides which directory is listed next: SUB, where OTHER is, and not the
// one shown before.
TEST(CatalogCopy, TypedNameNotFoundListsItsDirectoryAgain) {
  HeadlessSession s;
  WriteSourceAndTarget(s);
  s.dir().MakeDir("SUB");
  test::WriteCatalogFiles(s.dir(), "SUB/OTHER", {4}, {"X"}, {2}, {{"abcd"}});
  // Esc leaves the list for the prompt, and the wait lets the prompt appear before the first
  // character is typed.
  s.Press(keys::Esc).Wait(1).Type("C:\\SUB\\NONE").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(23, 5, 47), "Can't find the selected file.  Push any key... "); });
  s.Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(8, 5, 16), "\xBA OTHER         ");
    EXPECT_EQ(s.Text(5, 5, 30), "Select a catalog to copy from ");
  });
  s.Press(keys::Enter);  // C:\SUB\OTHER is the source; the target list is the current directory again
  s.Check([&] { EXPECT_EQ(s.Text(8, 40, 12), "\xBA SRC       "); });
  s.Press(keys::Down).Press(keys::Enter).Press(keys::F(6));
  test::RunFl(s, kModeCopySource);
  // The 5 entries of TGT and the one from SUB. The target is found in the current directory
  // although the source came from another.
  EXPECT_EQ(test::ReadDat(s.dir(), "TGT.DAT").count(), 6);
  EXPECT_EQ(test::ReadDat(s.dir(), "TGT.DAT").line(6, 1), "abcd      ");
}

// No source has been chosen when the run begins in this mode. No keys are queued either, so the
// run has to end by itself, with mode and target unchanged.
TEST(CatalogCopy, ModeOneSixtyOnEntryDoesNothing) {
  HeadlessSession s;
  WriteSourceAndTarget(s);
  const test::FlResult r = test::RunFl(s, kModeCopyTarget);
  EXPECT_EQ(r.mode, kModeCopyTarget);
  EXPECT_EQ(test::ReadDat(s.dir(), "TGT.DAT").count(), 5);
}

}  // namespace
}  // namespace zeb
