/*
 * Writes small entry files, opens them with a CatalogStore and checks its fields, its one-entry
 * buffer and the bytes on disk. The header fills the first record, so entry n starts at n times
 * the record length. After the open, ReadEntry fills the buffer, the setters change it, and
 * WriteEntry stores it; WriteNewEntry also raises the count in the header. RunEndCheck looks
 * behind the counted entries for saved ones that the count misses. Header values outside their
 * ranges are replaced in memory or refused, depending on the value.
 */
#include "store/catalog_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "store/codec.h"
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

class CatalogStoreTest : public testing::StoreTest {
 protected:
  // An entry file: the header record followed by `entries` records.
  void WriteCatalog(const std::string& name, const Bytes& header, const std::vector<Bytes>& entries, size_t len) {
    // The header and the entries are cut or filled with zero bytes to the same length, which puts
    // entry n at byte n * len.
    Bytes file = header;
    file.resize(len, 0);
    for (const Bytes& e : entries) {
      Bytes rec = e;
      rec.resize(len, 0);
      file.insert(file.end(), rec.begin(), rec.end());
    }
    WriteFile(name, file);
  }
  // A record of `len` bytes holding only a status.
  static Bytes StatusRecord(const Bytes& status, size_t len) {
    // Everything after the status is blanks, including the bytes of the link and memo fields, so
    // these records suit tests that look at the status and not at the links.
    Bytes r(len, ' ');
    Put(r, 0, status);
    return r;
  }
};

// A file of zero bytes opens like a catalog without a format: no lines, record length 54, and the
// next entry to write is number 1. Reading that entry gives status 0 instead of failing.
TEST_F(CatalogStoreTest, NewEmptyFileIsCreatedAndOpensEmpty) {
  CatalogStore store;
  store.OpenEntryFile(fs(), "BOOKS");
  EXPECT_TRUE(FileExists("BOOKS.DAT"));
  EXPECT_EQ(ReadFile("BOOKS.DAT").size(), 0u);  // opening writes nothing
  EXPECT_EQ(store.EntryCount(), 0);
  EXPECT_EQ(store.CurrentEntry(), 1);
  EXPECT_FALSE(store.FormatSetUp());
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(store.LineWidth(i), 0) << i;
  EXPECT_EQ(store.RecordLength(), 54);
  EXPECT_EQ(store.RunEndCheck().repaired, 0);
  store.ReadEntry(1);
  EXPECT_EQ(store.Status(), 0);
}

// The largest layout: 4 bytes of status, 21 * 64 = 1344 of text, three Real4 fields of 4 bytes
// each and one spare byte make 1361.
TEST_F(CatalogStoreTest, AllLinesAt64OpenWithRecordLength1361) {
  const std::vector<int> widths(21, 64);
  Bytes entry(1361, 0);
  Put(entry, 0, R4(2));
  for (int i = 1; i <= 21; ++i) PutText(entry, 4 + 64 * (i - 1), std::string(64, static_cast<char>('A' + i - 1)));
  Put(entry, 4 + 1344, R4(3));      // next
  Put(entry, 4 + 1344 + 4, R4(1));  // previous
  Put(entry, 4 + 1344 + 8, R4(-5)); // memo: erased record 5
  entry[1360] = 0xEE;               // spare byte
  WriteCatalog("FULL.DAT", Header(R4(1), widths, 1361, 1361), {entry}, 1361);

  CatalogStore store;
  store.OpenEntryFile(fs(), "FULL");
  EXPECT_EQ(store.RecordLength(), 1361);
  EXPECT_EQ(store.EntryCount(), 1);
  EXPECT_EQ(store.CurrentEntry(), 2);
  EXPECT_TRUE(store.FormatSetUp());
  EXPECT_EQ(store.FieldOffset(kNextField), 1348);
  EXPECT_EQ(store.FieldOffset(kMemoField), 1356);
  store.ReadEntry(1);
  EXPECT_EQ(store.Status(), 2);
  EXPECT_EQ(store.LineText(1), std::string(64, 'A'));
  EXPECT_EQ(store.LineText(21), std::string(64, 'U'));
  EXPECT_EQ(store.Next(), 3);
  EXPECT_EQ(store.Previous(), 1);
  EXPECT_EQ(store.Memo(), -5);

  // A new entry after it: every byte where the layout puts it; the spare
  // byte is not written by anyone but the record write of the whole buffer.
  store.ClearRecord();
  store.SetStatus(2);
  for (int i = 1; i <= 21; ++i) store.SetLineText(i, "L" + std::to_string(i));
  store.SetNext(2);
  store.SetPrevious(1);
  store.SetMemo(7);
  // Writes to the current entry, 2, then moves the count to 2 and the current entry to 3.
  store.WriteNewEntry();
  const Bytes file = ReadFile("FULL.DAT");
  // Header, entry 1 and entry 2 have one record each, 4083 bytes in all; entry 2 starts at byte
  // 2722.
  ASSERT_EQ(file.size(), 3u * 1361);
  const size_t at = 2 * 1361;
  EXPECT_EQ(Slice(file, at, 4), R4(2));
  const std::string line1 = "L1" + std::string(62, ' ');
  EXPECT_EQ(Slice(file, at + 4, 64), Bytes(line1.begin(), line1.end()));
  EXPECT_EQ(Slice(file, at + 4 + 20 * 64, 3), Bytes({'L', '2', '1'}));
  EXPECT_EQ(Slice(file, at + 1348, 4), R4(2));
  EXPECT_EQ(Slice(file, at + 1352, 4), R4(1));
  EXPECT_EQ(Slice(file, at + 1356, 4), R4(7));
  EXPECT_EQ(Slice(file, 0, 4), R4(2));  // count
  EXPECT_EQ(store.EntryCount(), 2);
  EXPECT_EQ(store.CurrentEntry(), 3);
}

TEST_F(CatalogStoreTest, LineOfWidthZeroOccupiesNoBytes) {
  // Lines 1..3 of widths 10, 0, 5: line 3 starts right after line 1.
  const int len = 17 + 15;
  // Its 32 bytes are 4 of status, 15 of text, 12 for the three Real4 fields and one spare. The
  // field after the text therefore starts at 4 + 10 + 0 + 5 = 19.
  Bytes entry(len, 0);
  Put(entry, 0, R4(2));
  PutText(entry, 4, "FIRST LINE");
  PutText(entry, 14, "THIRD");
  Put(entry, 19, R4(4));
  WriteCatalog("GAP.DAT", Header(R4(1), {10, 0, 5}, 54, 54), {}, 54);
  // Entries use the header's record length 54 from record 2 on.
  Bytes file = ReadFile("GAP.DAT");
  // The header gives a record length of 54, so the entry is filled up to that size before it is
  // appended.
  entry.resize(54, 0);
  file.insert(file.end(), entry.begin(), entry.end());
  WriteFile("GAP.DAT", file);

  CatalogStore store;
  store.OpenEntryFile(fs(), "GAP");
  store.ReadEntry(1);
  EXPECT_EQ(store.LineText(1), "FIRST LINE");
  EXPECT_EQ(store.LineText(2), "");
  EXPECT_EQ(store.LineText(3), "THIRD");
  EXPECT_EQ(store.Next(), 4);
  store.SetLineText(2, "ignored");
  store.SetLineText(3, "AB");
  EXPECT_EQ(store.LineText(1), "FIRST LINE");
  EXPECT_EQ(store.LineText(3), "AB   ");
  // Cut to the five characters of the line. The unchanged next field shows that the rest did not
  // spill into it.
  store.SetLineText(3, "TOO LONG");
  EXPECT_EQ(store.LineText(3), "TOO L");
  EXPECT_EQ(store.Next(), 4);
}

TEST_F(CatalogStoreTest, EndCheckTakesInEntriesTheCountMisses) {
  // Count 3; entries 4 and 5 hold status 2, entry 6 status 0.
  const int len = 54;
  Bytes header = Header(R4(3), {20, 10}, len, len);
  PutText(header, 52, "\x7F\x7E");  // bytes past the meaningful header
  std::vector<Bytes> entries;
  for (int n = 1; n <= 5; ++n) entries.push_back(StatusRecord(R4(2), len));
  entries.push_back(StatusRecord(R4(0), len));
  // It has a valid status, but the check ends at entry 6 with status 0 and must not skip over that
  // gap.
  entries.push_back(StatusRecord(R4(2), len));  // entry 7: beyond the stop
  WriteCatalog("LAG.DAT", header, entries, len);

  CatalogStore store;
  store.OpenEntryFile(fs(), "LAG");
  EXPECT_EQ(store.CurrentEntry(), 4);
  store.ReadEntry(2);
  // The check has to read entries 4, 5 and 6, yet this unsaved text must still be in the buffer
  // afterwards.
  store.SetLineText(1, "KEPT IN THE BUFFER");
  std::vector<double> shown;
  // The callback runs after an entry has been taken in and gets the next entry number: 5 after
  // entry 4, then 6 after entry 5. Returning true lets the check go on.
  const EndCheckResult r = store.RunEndCheck([&](double n) {
    shown.push_back(n);
    return true;
  });
  EXPECT_EQ(r.repaired, 2);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(shown, (std::vector<double>{5, 6}));
  EXPECT_EQ(store.EntryCount(), 5);
  // The current entry stood at 4, right behind the old count, and moves along to stay right behind
  // the new one.
  EXPECT_EQ(store.CurrentEntry(), 6);
  EXPECT_EQ(store.LineText(1), "KEPT IN THE BUFFER  ");
  const Bytes file = ReadFile("LAG.DAT");
  EXPECT_EQ(Slice(file, 0, 4), R4(5));
  EXPECT_EQ(Slice(file, 4, 50), Slice(header, 4, 50));  // only bytes 0-3 change
  // A second check finds nothing more.
  EXPECT_EQ(store.RunEndCheck().repaired, 0);
}

// The status is rounded first and must then lie from 2 to 12. So 1.6 counts as 2 and 12.4 as 12,
// while 12.6 becomes 13 and ends the check.
TEST_F(CatalogStoreTest, EndCheckStatusRange) {
  struct Case {
    double status;
    bool takenIn;
  } cases[] = {{0, false}, {1, false},    {1.6, true},  {2, true},    {9, true},     {12, true},
               {12.4, true}, {12.6, false}, {13, false}, {100, false}, {-2, false}, {101, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const int len = 54;
    Bytes status(4);
    EncodeReal4(c.status, status.data());
    // The count is 4, so the fifth record with the status under test is the first one the check
    // looks at.
    WriteCatalog("S.DAT", Header(R4(4), {30}, len, len),
                 {StatusRecord(R4(2), len), StatusRecord(R4(2), len), StatusRecord(R4(2), len),
                  StatusRecord(R4(2), len), StatusRecord(status, len)},
                 len);
    CatalogStore store;
    store.OpenEntryFile(fs(), "S");
    const bool expected = c.takenIn;
    EXPECT_EQ(store.RunEndCheck().repaired, expected ? 1 : 0);
    EXPECT_EQ(store.EntryCount(), expected ? 5 : 4);
  }
}

// A deleted entry still occupies its record, so the count has to cover it like a saved one.
TEST_F(CatalogStoreTest, EndCheckTakesInADeletedEntry) {
  const int len = 54;
  WriteCatalog("DEL.DAT", Header(R4(4), {30}, len, len),
               {StatusRecord(R4(2), len), StatusRecord(R4(2), len), StatusRecord(R4(2), len),
                StatusRecord(R4(2), len), StatusRecord(R4(9), len)},
               len);
  CatalogStore store;
  store.OpenEntryFile(fs(), "DEL");
  EXPECT_EQ(store.RunEndCheck().repaired, 1);
  EXPECT_EQ(store.EntryCount(), 5);
  EXPECT_EQ(Slice(ReadFile("DEL.DAT"), 0, 4), R4(5));
}

// The current entry points into the counted entries here, not right behind them. Raising the count
// must then leave it alone, or the edit would be saved under another number.
TEST_F(CatalogStoreTest, EndCheckWhileEditingKeepsTheEditedEntry) {
  const int len = 54;
  WriteCatalog("ED.DAT", Header(R4(3), {30}, len, len),
               {StatusRecord(R4(2), len), StatusRecord(R4(2), len), StatusRecord(R4(2), len),
                StatusRecord(R4(2), len)},
               len);
  CatalogStore store;
  store.OpenEntryFile(fs(), "ED");
  store.SetCurrentEntry(2);
  EXPECT_EQ(store.RunEndCheck().repaired, 1);
  EXPECT_EQ(store.EntryCount(), 4);
  EXPECT_EQ(store.CurrentEntry(), 2);
}

// The answer is asked for after the entry has been taken in, so a stop at the first call still
// leaves one repaired entry and a count of 1 in the file.
TEST_F(CatalogStoreTest, EndCheckStopsWhenAskedTo) {
  const int len = 54;
  WriteCatalog("ESC.DAT", Header(R4(0), {30}, len, len),
               {StatusRecord(R4(2), len), StatusRecord(R4(2), len), StatusRecord(R4(2), len)}, len);
  CatalogStore store;
  store.OpenEntryFile(fs(), "ESC");
  const EndCheckResult r = store.RunEndCheck([](double) { return false; });
  EXPECT_EQ(r.repaired, 1);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(store.EntryCount(), 1);
  EXPECT_EQ(Slice(ReadFile("ESC.DAT"), 0, 4), R4(1));
}

// Stands for a save that broke off between the record and the count. Nothing is lost by it: the
// record lies right behind the count of 2, where the next end check finds it.
TEST_F(CatalogStoreTest, RecordWrittenWithoutItsCountIsTakenInByTheNextCheck) {
  CatalogStore store;
  WriteFile("CRASH.DAT", Header(R4(0), {8, 8}, 54, 54));
  store.OpenEntryFile(fs(), "CRASH");
  for (int n = 1; n <= 2; ++n) {
    store.ClearRecord();
    store.SetStatus(2);
    store.SetLineText(1, "ENTRY " + std::to_string(n));
    store.WriteNewEntry();
  }
  // The third save stops after its record: the count is never written.
  store.ClearRecord();
  store.SetStatus(2);
  store.SetLineText(1, "ENTRY 3");
  // WriteEntry stores the buffer under number 3 and, unlike WriteNewEntry, does not touch the
  // count.
  store.WriteEntry(store.CurrentEntry());
  store.CloseEntryFile();
  EXPECT_EQ(Slice(ReadFile("CRASH.DAT"), 0, 4), R4(2));

  // A new object takes its values from the file, as a new start of the program would.
  CatalogStore reopened;
  reopened.OpenEntryFile(fs(), "CRASH");
  EXPECT_EQ(reopened.EntryCount(), 2);
  EXPECT_EQ(reopened.RunEndCheck().repaired, 1);
  EXPECT_EQ(reopened.EntryCount(), 3);
  EXPECT_EQ(reopened.CurrentEntry(), 4);
  reopened.ReadEntry(3);
  EXPECT_EQ(reopened.LineText(1), "ENTRY 3 ");
  EXPECT_EQ(Slice(ReadFile("CRASH.DAT"), 0, 4), R4(3));
}

// Shows what the open puts in place of values out of range. A negative count becomes 0, a width
// outside 1 to 64 becomes 0, a record length above 1361 becomes 1361 and a negative one 54. Widths
// of 1 do not make a format: at least one line here has to be wider. The last row needs 4 + 40 +
// 12 = 56 bytes, so it fits exactly.
TEST_F(CatalogStoreTest, DamagedHeadersOpenWithReplacementValues) {
  struct Case {
    const char* what;
    Bytes count;
    std::vector<int> widths;
    int storedLength;
    double openedCount;
    std::vector<int> openedWidths;
    int recordLength;
    bool formatSetUp;
  } cases[] = {
      {"negative count", R4(-5), {10}, 54, 0, {10}, 54, true},
      {"widths outside 1..64", R4(1), {-5, 65, 0, 1, 64}, 200, 1, {0, 0, 0, 1, 64}, 200, true},
      {"only widths of 1", R4(1), {1, 1, 1}, 54, 1, {1, 1, 1}, 54, false},
      {"huge record length", R4(2), {64, 64}, 32767, 2, {64, 64}, 1361, true},
      {"record length above 1361", R4(2), std::vector<int>(21, 64), 1400, 2, std::vector<int>(21, 64), 1361, true},
      {"negative record length", R4(0), {}, -3, 0, {}, 54, false},
      {"exact fit without spare byte", R4(0), {20, 20}, 56, 0, {20, 20}, 56, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("DMG.DAT", Header(c.count, c.widths, c.storedLength, 54));
    CatalogStore store;
    store.OpenEntryFile(fs(), "DMG");
    EXPECT_EQ(store.EntryCount(), c.openedCount);
    EXPECT_EQ(store.CurrentEntry(), c.openedCount + 1);
    for (int i = 1; i <= 21; ++i) {
      const int want = i <= static_cast<int>(c.openedWidths.size()) ? c.openedWidths[i - 1] : 0;
      EXPECT_EQ(store.LineWidth(i), want) << "line " << i;
    }
    // The numbers around the 21 lines stand for the Real4 fields, the status at 0 and the others
    // from 22 on, which take 4 bytes whatever the header says.
    EXPECT_EQ(store.LineWidth(0), 4);
    EXPECT_EQ(store.LineWidth(22), 4);
    EXPECT_EQ(store.LineWidth(24), 4);
    EXPECT_EQ(store.RecordLength(), c.recordLength);
    EXPECT_EQ(store.FormatSetUp(), c.formatSetUp);
    EXPECT_EQ(store.RunEndCheck().repaired, 0);
    EXPECT_EQ(ReadFile("DMG.DAT").size(), 54u);  // opening never rewrites the header
  }
}

// Unlike a negative length, a positive one too small for the fields is refused, since the fields
// would reach into the next entry. The limit is 4 + 1344 + 12 = 1360: 1359 fails, and 1360 opens
// without a spare byte.
TEST_F(CatalogStoreTest, RecordLengthShorterThanItsFieldsFailsTheOpen) {
  // 21 lines of 64 need 1360 bytes of fields.
  for (int stored : {100, 1359, 17}) {
    SCOPED_TRACE(stored);
    WriteFile("SHORT.DAT", Header(R4(0), std::vector<int>(21, 64), stored, 54));
    CatalogStore store;
    try {
      store.OpenEntryFile(fs(), "SHORT");
      ADD_FAILURE() << "opened";
    } catch (const RuntimeFailure& f) {
      EXPECT_EQ(f.error(), kErrBadRecordLength);
    }
    // A failed open must not leave the store looking usable.
    EXPECT_FALSE(store.isOpen());
  }
  WriteFile("SHORT.DAT", Header(R4(0), std::vector<int>(21, 64), 1360, 54));
  CatalogStore store;
  store.OpenEntryFile(fs(), "SHORT");
  EXPECT_EQ(store.RecordLength(), 1360);
}

// A count is not checked against the file's size. It is rounded, so 2.75 opens as 3, and held to
// kEntryNumberLimit, which 1e30 exceeds.
TEST_F(CatalogStoreTest, CountsBeyondTheFileOpenAndReadAsEmpty) {
  Bytes huge(4);
  EncodeReal4(1e30, huge.data());
  Bytes fraction(4);
  EncodeReal4(2.75, fraction.data());
  struct Case {
    Bytes count;
    EntryNumber expected;
  } cases[] = {{R4(12), 12}, {huge, kEntryNumberLimit}, {fraction, 3}};  // 1e30: beyond every entry number
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    WriteFile("BIG.DAT", Header(c.count, {10}, 54, 54));
    CatalogStore store;
    store.OpenEntryFile(fs(), "BIG");
    EXPECT_EQ(store.EntryCount(), c.expected);
    EXPECT_EQ(store.RunEndCheck().repaired, 0);
    // Puts a different status in the buffer, so the 0 below proves that the read replaced it.
    store.SetStatus(2);
    store.ReadEntry(store.CurrentEntry());
    EXPECT_EQ(store.Status(), 0);
    // Bytes past the end of the file come back as zero bytes, not as blanks.
    EXPECT_EQ(store.LineText(1), std::string(10, '\0'));
  }
}

TEST_F(CatalogStoreTest, WriteCountChangesOnlyTheCountBytes) {
  const int len = 80;
  Bytes header = Header(R4(1), {30, 20}, len, len);
  // Fills the header from byte 48 to its end with a pattern, so a count written together with a
  // rebuilt header would show.
  for (size_t i = 48; i < static_cast<size_t>(len); ++i) header[i] = static_cast<uint8_t>(i * 7);
  WriteCatalog("RMW.DAT", header, {StatusRecord(R4(2), len)}, len);
  CatalogStore store;
  store.OpenEntryFile(fs(), "RMW");
  store.ReadEntry(1);
  // An unsaved change in the buffer must outlive the count write, which concerns the header alone.
  store.SetLineText(1, "IN THE BUFFER");
  store.WriteCount(9);
  const Bytes file = ReadFile("RMW.DAT");
  EXPECT_EQ(Slice(file, 0, 4), R4(9));
  EXPECT_EQ(Slice(file, 4, len - 4), Slice(header, 4, len - 4));
  EXPECT_EQ(store.LineText(1).substr(0, 13), "IN THE BUFFER");
  // Above 2^24 a count Real4 cannot hold is stored one step lower, never
  // higher: the end check takes a lagging entry in, but nothing gives back
  // an entry number that a count ran past.
  store.WriteCount(16'777'219);
  // Between 2^24 and 2^25 a Real4 steps by 2, so 16,777,219 lies halfway between two values and
  // the lower one is taken.
  EXPECT_EQ(Slice(ReadFile("RMW.DAT"), 0, 4), Bytes({0x01, 0x00, 0x00, 0x99}));  // 16,777,218
}

// The buffer is filled with other values first, so the zero bytes must come from the read. The
// file keeps its 54 bytes, since reading does not lengthen it.
TEST_F(CatalogStoreTest, ReadPastTheEndGivesZeroBytes) {
  WriteFile("PAST.DAT", Header(R4(0), {5}, 54, 54));
  CatalogStore store;
  store.OpenEntryFile(fs(), "PAST");
  store.SetLineText(1, "XXXXX");
  store.SetStatus(9);
  store.ReadEntry(40);
  EXPECT_EQ(store.Status(), 0);
  EXPECT_EQ(store.LineText(1), std::string(5, '\0'));
  EXPECT_EQ(ReadFile("PAST.DAT").size(), 54u);
}

// Entry 0 would be the header record itself, so a write there would destroy the count and the
// widths. The number is rounded before the test: 0.4 becomes 0 and is refused as well.
TEST_F(CatalogStoreTest, EntryNumbersBelowOneAreRefused) {
  WriteFile("ZERO.DAT", Header(R4(0), {5}, 54, 54));
  const Bytes before = ReadFile("ZERO.DAT");
  CatalogStore store;
  store.OpenEntryFile(fs(), "ZERO");
  for (double n : {0.0, -1.0, 0.4}) {
    try {
      store.WriteEntry(n);
      ADD_FAILURE() << "wrote entry " << n;
    } catch (const RuntimeFailure& f) {
      EXPECT_EQ(f.error(), kErrBadRecordNumber);
    }
    EXPECT_THROW(store.ReadEntry(n), RuntimeFailure);
  }
  EXPECT_EQ(ReadFile("ZERO.DAT"), before);
}

// With widths 3, 0 and 2 the text takes bytes 4 to 8, and the next, previous and memo fields
// follow at 9, 13 and 17. The offsets come from the widths, so they are not aligned to 4 bytes.
TEST_F(CatalogStoreTest, RealFieldsSitAfterTheLines) {
  WriteFile("F.DAT", Header(R4(0), {3, 0, 2}, 54, 54));
  CatalogStore store;
  store.OpenEntryFile(fs(), "F");
  store.ClearRecord();
  store.SetStatus(9);
  store.SetLineText(1, "ABC");
  store.SetLineText(3, "DE");
  store.SetNext(5);
  store.SetPrevious(3);
  store.SetMemo(-4);
  EXPECT_EQ(store.StatusValue(), 9);
  store.WriteEntry(1);
  const Bytes rec = Slice(ReadFile("F.DAT"), 54, 54);
  // The record is used up to byte 20; the rest is zero because ClearRecord emptied the buffer
  // before the fields were set.
  Bytes want(54, 0);
  Put(want, 0, R4(9));
  PutText(want, 4, "ABCDE");
  Put(want, 9, R4(5));
  Put(want, 13, R4(3));
  Put(want, 17, R4(-4));
  EXPECT_EQ(rec, want);
}

// Changing the layout of an existing catalog must not lose its count or the two integers behind
// the record length. Integer i sits at 4 + 2 * (i - 1), which puts the record length, number 22,
// at byte 46 and the two kept ones at 48 and 50.
TEST_F(CatalogStoreTest, HeaderLayoutEncoderKeepsCountAndReservedIntegers) {
  Bytes header = Header(R4(7), {}, 0, 54);
  Put(header, 48, I16(1234));
  Put(header, 50, I16(-2));
  // Indexed by line number from 1, hence 22 places for 21 lines; lines not set here get width 0.
  std::array<int, 22> widths{};
  widths[1] = 20;
  widths[5] = 64;
  EncodeHeaderLayout(widths, 101, header.data());
  const EntryHeader h = DecodeEntryHeader(header.data());
  EXPECT_EQ(h.count, 7);
  EXPECT_EQ(h.integers[1], 20);
  EXPECT_EQ(h.integers[5], 64);
  EXPECT_EQ(h.recordLength(), 101);
  EXPECT_EQ(h.integers[23], 1234);
  EXPECT_EQ(h.integers[24], -2);
  EXPECT_EQ(Slice(header, 46, 2), I16(101));
}

}  // namespace
}  // namespace zeb

// The status as every reader takes it: the Real4 rounded to a whole number
// (a half to the even one); the values the program writes are told by their
// bytes, every other one decoded.
TEST(CatalogStoreStatus, StatusBytesGiveTheRoundedValue) {
  // The rows come in pairs around the short cuts for stored bytes: 2 beside a value just above it,
  // 9 beside 9.5. Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
  const struct {
    uint8_t bytes[4];
    int want;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x82}, 2},           // 2, as saved
      {{0x00, 0x00, 0x10, 0x84}, 9},           // 9, as deleted
      {{0x00, 0x00, 0x00, 0x00}, 0},           // never filled in
      {{0x12, 0x34, 0x56, 0x00}, 0},           // exponent 0: 0 whatever the mantissa
      {{0x00, 0x00, 0x00, 0x81}, 1},           // 1
      {{0x00, 0x00, 0x40, 0x81}, 2},           // 1.5 rounds to 2
      {{0x00, 0x00, 0x20, 0x82}, 2},           // 2.5 rounds to the even 2
      {{0x00, 0x00, 0x60, 0x82}, 4},           // 3.5 rounds to 4
      {{0x01, 0x00, 0x00, 0x82}, 2},           // just above 2
      {{0x00, 0x00, 0x80, 0x82}, -2},          // -2
      {{0x00, 0x00, 0x18, 0x84}, 10},          // 9.5 rounds to 10
      {{0x00, 0x00, 0x10, 0x85}, 18},          // 18
      {{0xFF, 0xFF, 0x7F, 0xFF}, 1000000000},  // beyond any status
  };
  for (const auto& c : cases) {
    // Called on the class with four raw bytes, so a status can be judged without an open store or
    // a filled buffer.
    EXPECT_EQ(zeb::CatalogStore::StatusValueOf(c.bytes), c.want)
        << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2]) << " " << int(c.bytes[3]);
  }
}
