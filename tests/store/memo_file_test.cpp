/*
 * Checks the memo file and how a memo is tied to its catalog entry. A memo is a record of 20 lines
 * of 71 bytes, 1420 in all, and record n starts at byte (n - 1) * 1420 with no header before it.
 * SaveMemo joins three files: it picks a record from the entry's memo reference or from the next
 * free number in record 25 of the format file, stores the text, and keeps reference and number up
 * to date.
 */
#include "store/memo_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store_fixture.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::Header;
using testing::I16;
using testing::Put;
using testing::PutText;
using testing::R4;
using testing::Slice;

const std::string kBlankLine(71, ' ');

// Holds the three open files that SaveMemo needs. Tests of the memo file alone open NOTES.MEM and
// leave the other two closed.
class MemoFileTest : public testing::StoreTest {
 protected:
  // A catalog with one line of width 10 and `entries` entries whose memo
  // references are given; record 25 holds `nextFree`.
  void MakeCatalog(const std::vector<int>& memoRefs, int nextFree) {
    const size_t len = 54;
    Bytes file = Header(R4(static_cast<int>(memoRefs.size())), {10}, len, len);
    for (int ref : memoRefs) {
      Bytes rec(len, 0);
      Put(rec, 0, R4(2));
      PutText(rec, 4, "ENTRY     ");
      Put(rec, 22, R4(ref));  // memo field: 4 + 10 + 4 + 4
      file.insert(file.end(), rec.begin(), rec.end());
    }
    WriteFile("CAT.DAT", file);
    // The format file is 25 records of 16 bytes, so record 25 starts at byte 384 and its first
    // four bytes are the next free memo number.
    Bytes set(16 * 25, 0);
    Put(set, 24 * 16, R4(nextFree));
    WriteFile("CAT.SET", set);
    store.OpenEntryFile(fs(), "CAT");
    format.OpenFormatFile(fs(), "CAT");
    memo.OpenMemoFile(fs(), "CAT.MEM");
  }
  static MemoLines Lines(const std::string& first) {
    MemoLines lines;
    lines.fill("");
    lines[0] = first;
    return lines;
  }
  Bytes SetRecord25() const { return Slice(ReadFile("CAT.SET"), 24 * 16, 4); }

  CatalogStore store;
  CatalogFormat format;
  MemoFile memo;
};

// Opening creates the file but writes nothing, and reading a record that does not exist gives
// blank lines, not zero bytes.
TEST_F(MemoFileTest, MissingMemoFileIsCreatedAndReadsBlank) {
  memo.OpenMemoFile(fs(), "NOTES.MEM");
  EXPECT_TRUE(FileExists("NOTES.MEM"));
  const MemoLines lines = memo.ReadMemo(3);
  for (const auto& line : lines) EXPECT_EQ(line, kBlankLine);
  EXPECT_EQ(ReadFile("NOTES.MEM").size(), 0u);
}

TEST_F(MemoFileTest, LinesAreCutOrPaddedTo71) {
  memo.OpenMemoFile(fs(), "NOTES.MEM");
  MemoLines lines;
  lines.fill("");
  lines[0] = std::string(75, 'A');
  lines[1] = "END OF PARAGRAPH\xFF";
  lines[19] = "LAST";
  memo.WriteMemo(2, lines);
  const Bytes file = ReadFile("NOTES.MEM");
  ASSERT_EQ(file.size(), 2u * 1420);
  Bytes want(1420, ' ');
  PutText(want, 0, std::string(71, 'A'));
  PutText(want, 71, "END OF PARAGRAPH\xFF");
  PutText(want, 19 * 71, "LAST");
  EXPECT_EQ(Slice(file, 1420, 1420), want);

  const MemoLines back = memo.ReadMemo(2);
  EXPECT_EQ(back[0], std::string(71, 'A'));
  EXPECT_EQ(back[1], "END OF PARAGRAPH\xFF" + std::string(71 - 17, ' '));
  EXPECT_EQ(back[19], "LAST" + std::string(67, ' '));
  EXPECT_EQ(memo.ReadMemo(3)[0], kBlankLine);  // past the end
}

TEST_F(MemoFileTest, RecordNumbersBelowOneAreRefused) {
  memo.OpenMemoFile(fs(), "NOTES.MEM");
  EXPECT_THROW(memo.ReadMemo(0), RuntimeFailure);
  EXPECT_THROW(memo.WriteMemo(-2, Lines("X")), RuntimeFailure);
}

// The reference is rounded first: 0.6 becomes record 1, while 0.4 and -0.3 become 0, which means
// no memo, and take the next free record. A negative reference names an erased record that is used
// again, so -4 gives 4.
TEST_F(MemoFileTest, ChoiceOfTheRecord) {
  struct Case {
    double reference, nextFree, record;
  } cases[] = {{3, 7, 3}, {0.6, 7, 1}, {0.4, 7, 7}, {0, 7, 7}, {-4, 7, 4}, {-0.3, 7, 7}, {-7, 7, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(ChooseMemoRecord(c.reference, c.nextFree), c.record) << c.reference << " " << c.nextFree;
}

TEST_F(MemoFileTest, FirstMemoOfANewCatalogTakesRecord1) {
  MakeCatalog({0}, 0);  // record 25 never written: next free 1
  EXPECT_EQ(SaveMemo(store, format, memo, 1, Lines("FIRST MEMO")), 1);
  EXPECT_EQ(SetRecord25(), R4(2));
  EXPECT_EQ(memo.ReadMemo(1)[0].substr(0, 10), "FIRST MEMO");
  // The entry is written back with its memo field changed from 0 to 1, while its status and line
  // text must stay as they were.
  const Bytes entry = Slice(ReadFile("CAT.DAT"), 54, 54);
  EXPECT_EQ(Slice(entry, 0, 4), R4(2));
  EXPECT_EQ(Slice(entry, 22, 4), R4(1));
  EXPECT_EQ(Slice(entry, 4, 10), Bytes({'E', 'N', 'T', 'R', 'Y', ' ', ' ', ' ', ' ', ' '}));
}

// The reference -4 turns into 4 in the entry on disk. Since no new record is taken, the next free
// number stays, and the neighbouring memo 3 keeps its text.
TEST_F(MemoFileTest, ErasedMemoRecordIsReused) {
  MakeCatalog({1, 2, 3, -4}, 5);
  MemoLines old = Lines("OLD");
  for (int r = 1; r <= 4; ++r) memo.WriteMemo(r, old);
  EXPECT_EQ(SaveMemo(store, format, memo, 4, Lines("NEW TEXT")), 4);
  EXPECT_EQ(SetRecord25(), R4(5));  // the next free number stays
  EXPECT_EQ(memo.ReadMemo(4)[0].substr(0, 8), "NEW TEXT");
  EXPECT_EQ(memo.ReadMemo(3)[0].substr(0, 3), "OLD");
  EXPECT_EQ(Slice(ReadFile("CAT.DAT"), 4 * 54 + 22, 4), R4(4));
}

// A positive reference is used as it stands, so saving again takes no new record and leaves the
// next free number at 5.
TEST_F(MemoFileTest, ExistingMemoIsOverwrittenInPlace) {
  MakeCatalog({0, 3}, 5);
  EXPECT_EQ(SaveMemo(store, format, memo, 2, Lines("AGAIN")), 3);
  EXPECT_EQ(SetRecord25(), R4(5));
  EXPECT_EQ(memo.ReadMemo(3)[0].substr(0, 5), "AGAIN");
}

TEST_F(MemoFileTest, EntryWithoutMemoGetsTheNextFreeRecord) {
  MakeCatalog({0, 3, 0}, 5);
  EXPECT_EQ(SaveMemo(store, format, memo, 3, Lines("THIRD")), 5);
  EXPECT_EQ(SetRecord25(), R4(6));
  EXPECT_EQ(Slice(ReadFile("CAT.DAT"), 3 * 54 + 22, 4), R4(5));
  // The memo file was empty before, so storing record 5 makes it five records long.
  EXPECT_EQ(ReadFile("CAT.MEM").size(), 5u * 1420);
}

// Each call returns the number it found and stores the one after it at once, so two calls never
// hand out the same record.
TEST_F(MemoFileTest, AllocateMemoAdvancesRecord25) {
  MakeCatalog({}, 3);
  EXPECT_EQ(AllocateMemo(format), 3);
  EXPECT_EQ(AllocateMemo(format), 4);
  EXPECT_EQ(SetRecord25(), R4(5));
}

}  // namespace
}  // namespace zeb
