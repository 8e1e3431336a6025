// The sample catalogs of data/samples: they regenerate byte for byte, each
// opens through the catalog store as a newcomer would see it, and each
// names a report format of its own that the report module loads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "index/index.h"
#include "macro/macros.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "report/report_format.h"
#include "shell/basic_text.h"
#include "shell/program.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/memo_file.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "tools/sample_catalogs.h"

namespace zeb {
namespace {

using test::TempDir;

// ZEB_SOURCE_DIR has to be defined by the build as a string literal. Most tests below read the
// samples in place under it, so they see the files as they lie in the source tree.
const std::string kSamplesDir = std::string(ZEB_SOURCE_DIR) + "/data/samples";

// A placed report item: item, row, column, length.
struct Placed {
  // Items count from 1, so item n's record in the report file starts at byte 12 * (n - 1).
  int item, row, column, length;
};

// What one catalog must hold, written out by hand so that the files are checked against something
// other than the table that generates them. The rows of kExpected are filled by position, so a new
// field has to go in the same place in each row.
struct Expected {
  const char* stem;
  std::vector<int> widths;  // lines 1.. that exist
  // Runs parallel to widths. Lines past its end are expected to be titled "LINE n".
  std::vector<const char*> titles;
  // The lines whose text is summed as numbers and compared with totals.
  std::vector<int> valueLines;
  // In each row this is the sum of the widths plus 17, for example 171 + 17 = 188 for MAILLIST. A
  // changed width has to change it too.
  int recordLength;
  const char* firstEntryLine1;
  const char* lastEntryLine1;
  // Element m is the number of the entry that owns memo record m + 1: {4, 7} means entry 4 has
  // memo 1 and entry 7 has memo 2.
  std::vector<int> memoEntries;  // get memo records 1, 2, ...
  const char* firstMemoLine;
  std::vector<double> totals;    // of the value lines, in line order
  const char* macro1;
  const char* report;          // the report format name, record 22
  int reportRows;
  // Item numbers here are line numbers of the catalog, and a length may be shorter than the line:
  // the books print 34 of the title's 50 characters.
  std::vector<Placed> placed;  // some of the placed items
  std::vector<int> unplaced;   // some items that are not printed
  int entries;
  std::vector<int> indexedLines;
  // Empty when the catalog is not sorted; its entries must then have a next link of 0.
  std::vector<int> sortLevels;          // the sort in force, first level first
  std::vector<const char*> moreFiles;   // index files and further report formats
};

// Line numbers in these rows count from 1, while the vectors themselves are indexed from 0.
const Expected kExpected[] = {
    {"MAILLIST",
     {20, 15, 30, 30, 20, 2, 10, 14, 12, 8, 10},
     {"LAST NAME", "FIRST NAME", "COMPANY", "STREET", "CITY", "STATE", "ZIP CODE", "PHONE", "CATEGORY",
      "DUES PAID", "LAST CONTACT"},
     {10},
     188,
     "Abernathy",
     "Lindqvist",
     {4, 7},
     "Board member since 2021; keeps the minutes of the monthly meeting.",
     {580},
     "MEMBER",
     "MAILLIST",
     6,
     {{2, 1, 1, 15}, {1, 1, 17, 20}, {3, 2, 1, 30}, {4, 3, 1, 30}, {5, 4, 1, 20}, {6, 4, 22, 2}, {7, 4, 25, 10}},
     {8, 9, 10, 11, 22},
     12,
     {1},
     {},
     {"MAILLI01.NDX"}},
    {"BOOKS",
     {50, 30, 4, 24, 16, 6, 5, 8, 10, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12},
     {"TITLE", "AUTHOR", "YEAR", "PUBLISHER", "SUBJECT", "SHELF", "PAGES", "PRICE", "CONDITION", "NOTES", "LINE 11",
      "LINE 12", "LINE 13", "LINE 14", "LINE 15", "LINE 16", "LINE 17", "LINE 18", "LINE 19", "LINE 20", "PICTURE"},
     {7, 8},
     222,
     "Pride and Prejudice",
     "The Bright Season of Ashford",
     {2, 10},
     "Bought at the church book sale. The spine came loose in chapter",
     {81001, 3311.14},
     "Fiction",
     "BOOKS",
     1,
     {{1, 1, 1, 34}, {2, 1, 36, 22}, {3, 1, 59, 4}, {8, 1, 64, 8}},
     {4, 5, 6, 7, 9, 10, 22},
     200,
     {1, 2},
     {2, 1},
     {"BOOKSX01.NDX", "BOOKSX02.NDX", "BOOKLBL.FMT"}},
    {"OFFICE",
     {28, 14, 20, 14, 14, 18, 20, 10, 4, 9, 10},
     {"ITEM", "CATEGORY", "MAKER", "MODEL", "SERIAL NUMBER", "LOCATION", "ASSIGNED TO", "PURCHASED", "QUANTITY",
      "VALUE", "CONDITION"},
     {9, 10},
     178,
     "Desktop computer",
     "Copy paper, boxes",
     {1, 9},
     "Warranty runs to January 2026. Service calls through the shop",
     {37, 7878},
     "Computer",
     "OFFICE",
     2,
     {{1, 1, 1, 28}, {9, 1, 64, 4}, {10, 1, 69, 9}, {3, 2, 3, 20}, {11, 2, 69, 10}},
     {8, 22},
     12,
     {2},
     {},
     {"OFFICE02.NDX"}},
};

// Blank-pads to the stored width. The text must not be longer than n, since the subtraction is
// unsigned and would wrap.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// Generates every sample into an empty directory, then compares each expected file whole with its
// counterpart in data/samples. A deliberate change to the generator therefore needs the shipped
// files regenerated as well.
TEST(SampleCatalogs, RegenerateByteForByte) {
  TempDir dir;
  const Environment env;
  const FileSystem fs(dir.path(), env);
  for (const samples::SampleCatalog& c : samples::SampleCatalogs()) samples::WriteSampleCatalog(fs, c);
  for (const Expected& e : kExpected) {
    std::vector<std::string> names = {std::string(e.stem) + ".DAT", std::string(e.stem) + ".SET",
                                      std::string(e.stem) + ".MEM", std::string(e.stem) + ".MCR",
                                      std::string(e.report) + ".FMT"};
    for (const char* more : e.moreFiles) names.push_back(more);
    for (const std::string& name : names) {
      std::string want;
      {
        const FileSystem samplesFs(kSamplesDir, env);
        // An assertion rather than an expectation: it ends the test here with the file's name
        // instead of going on to open a file that is not there.
        ASSERT_TRUE(samplesFs.Exists(name)) << name << " is missing from data/samples";
        HostFile f;
        f.Open(samplesFs, name, HostFile::Mode::kReadOnly);
        want.resize(f.Size());
        f.ReadAt(0, want.data(), want.size());
      }
      // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message, which
      // names only the file.
      EXPECT_TRUE(dir.Read(name) == want) << name << " differs from data/samples; run zeb_make_samples";
    }
  }
  // Writing again over existing files gives the same bytes.
  auto books = [&] {
    // Joins the files in a fixed order, so one comparison covers them all.
    std::string all;
    for (const char* name : {"BOOKS.SET", "BOOKS.DAT", "BOOKS.MEM", "BOOKS.FMT", "BOOKLBL.FMT", "BOOKSX01.NDX",
                             "BOOKSX02.NDX"})
      all += dir.Read(name);
    return all;
  };
  const std::string first = books();
  // Index 1 has to be the books in the generator's own table, because the lambda reads back only
  // the books' files.
  samples::WriteSampleCatalog(fs, samples::SampleCatalogs()[1]);
  EXPECT_EQ(books(), first);
}

// Looks for 1 to 9 in the stem, then checks the stem together with an extension as an 8.3 name.
TEST(SampleCatalogs, NamesHoldNoDigits) {
  for (const Expected& e : kExpected) {
    EXPECT_EQ(std::string(e.stem).find_first_of("123456789"), std::string::npos) << e.stem;
    EXPECT_TRUE(IsValid83Name(std::string(e.stem) + ".MCR")) << e.stem;
  }
}

// A sample catalog opened as the program opens one: its format file with
// its line rules, settings and sort state, and its entry file.
struct OpenedSample {
  // The line rules are loaded before the entry file is opened, the settings and the sort state
  // after it. The tests read the sort fields and settings only once all five steps are done.
  OpenedSample(const FileSystem& fs, const char* stem) {
    format.OpenFormatFile(fs, stem);
    format.LoadLineRules();
    store.OpenEntryFile(fs, stem);
    format.LoadSettings();
    format.LoadSortState();
  }
  // The tests hold references to these two members, so the OpenedSample must outlive them.
  CatalogFormat format;
  CatalogStore store;
};

// Checks the format first, then reads every entry once, gathering the value totals and counting
// the memos on the way, and compares those sums after the loop.
TEST(SampleCatalogs, OpenThroughTheStore) {
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.stem);
    OpenedSample sample(fs, e.stem);
    CatalogFormat& format = sample.format;
    CatalogStore& store = sample.store;

    EXPECT_TRUE(store.FormatSetUp());
    EXPECT_EQ(store.EntryCount(), e.entries);
    // A freshly opened store stands one past the last entry, at 13 for a catalog of 12.
    EXPECT_EQ(store.CurrentEntry(), e.entries + 1);
    EXPECT_EQ(store.RecordLength(), e.recordLength);
    // Goes through all lines, not just those in use, so a stray width, title or code on an unused
    // line fails too.
    for (int i = 1; i <= kLineCount; ++i) {
      const bool used = i <= static_cast<int>(e.widths.size());
      EXPECT_EQ(store.LineWidth(i), used ? e.widths[static_cast<size_t>(i - 1)] : 0) << i;
      EXPECT_EQ(format.LineTitle[static_cast<size_t>(i)],
                Pad(used ? e.titles[static_cast<size_t>(i - 1)] : "LINE " + std::to_string(i), 14))
          << i;
      bool value = false, indexed = false;
      for (int v : e.valueLines) value = value || v == i;
      for (int x : e.indexedLines) indexed = indexed || x == i;
      EXPECT_EQ(format.LineCode[static_cast<size_t>(i)],
                value ? (indexed ? kCodeIndexedValue : kCodeValue) : (indexed ? kCodeIndexed : kCodePlain))
          << i;
    }
    EXPECT_TRUE(format.HasIndexedLines);
    EXPECT_EQ(ReportFormatFileStem(format.ReportFormatName), e.report);
    EXPECT_EQ(format.PaperLength, 60);
    EXPECT_EQ(format.QuickViewWidth, 64);
    EXPECT_EQ(format.SortFlag, e.sortLevels.empty() ? 0 : 1);
    EXPECT_EQ(format.Case, 1);
    // Memo records are numbered from 1 without gaps, so two memos make 3 the next free one.
    EXPECT_EQ(format.ReadNextFreeMemo(), static_cast<double>(e.memoEntries.size() + 1));

    std::vector<double> totals(e.valueLines.size(), 0);
    MemoFile memo;
    memo.OpenMemoFile(fs, std::string(e.stem) + ".MEM");
    int memos = 0;
    for (int n = 1; n <= e.entries; ++n) {
      // Makes n the current entry; the status, links, memo number and line texts read below all
      // belong to it.
      store.ReadEntry(n);
      EXPECT_EQ(store.StatusValue(), kStatusSaved) << n;
      if (e.sortLevels.empty()) {
        EXPECT_EQ(store.Next(), 0) << n;
      }
      // Line texts are blank-padded strings, so each is converted to a number before it is added.
      for (size_t k = 0; k < e.valueLines.size(); ++k) totals[k] += BasicVal(store.LineText(e.valueLines[k]));
      if (n == 1) {
        EXPECT_EQ(store.LineText(1), Pad(e.firstEntryLine1, static_cast<size_t>(e.widths[0])));
      }
      if (n == e.entries) {
        EXPECT_EQ(store.LineText(1), Pad(e.lastEntryLine1, static_cast<size_t>(e.widths[0])));
      }
      // The texts are those of the sample table.
      const samples::SampleCatalog* c = nullptr;
      // Finds the generator's table for this catalog by its stem, since the order of that table
      // need not be that of kExpected.
      for (const samples::SampleCatalog& x : samples::SampleCatalogs())
        if (x.stem == e.stem) c = &x;
      // Ends the test when no stem matched, before the null pointer would be used.
      ASSERT_NE(c, nullptr);
      const std::vector<std::string>& texts = c->entries[static_cast<size_t>(n - 1)];
      // An entry may give fewer texts than the catalog has lines; the lines left over must be
      // blank over their full width.
      for (size_t k = 0; k < c->lines.size(); ++k)
        EXPECT_EQ(store.LineText(static_cast<int>(k) + 1),
                  Pad(k < texts.size() ? texts[k] : "", static_cast<size_t>(c->lines[k].width)));
      bool hasMemo = false;
      // Looks for n among the memo owners. An entry that is not listed must have memo number 0,
      // which is checked after the loop.
      for (size_t m = 0; m < e.memoEntries.size(); ++m)
        if (e.memoEntries[m] == n) {
          hasMemo = true;
          EXPECT_EQ(store.Memo(), static_cast<double>(m + 1)) << n;
          if (m == 0) {
            EXPECT_EQ(memo.ReadMemo(store.Memo())[0], Pad(e.firstMemoLine, 71));
          }
          ++memos;
        }
      if (!hasMemo) {
        EXPECT_EQ(store.Memo(), 0) << n;
      }
    }
    // Catches a listed owner that the entry loop never reached, such as a number above the entry
    // count.
    EXPECT_EQ(memos, static_cast<int>(e.memoEntries.size()));
    // Decimal amounts such as 3311.14 are not exact in binary, and the error adds up over 200
    // entries, hence the tolerance.
    for (size_t k = 0; k < totals.size(); ++k) EXPECT_NEAR(totals[k], e.totals[k], 1e-6) << "value line " << k;
    // The entry after the last is not there: the end check has nothing to take in.
    EXPECT_EQ(store.RunEndCheck().repaired, 0);
  }
}

// Checks the raw bytes at fixed offsets without the store, so a mistake shared by the code that
// writes and the code that reads cannot hide.
TEST(SampleCatalogs, FilesMatchTheirLayouts) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.stem);
    const Environment env;
    const FileSystem fs(kSamplesDir, env);
    auto read = [&](const std::string& ext) {
      HostFile f;
      f.Open(fs, std::string(e.stem) + ext, HostFile::Mode::kReadOnly);
      std::string b(f.Size(), '\0');
      f.ReadAt(0, b.data(), b.size());
      return b;
    };
    const std::string dat = read(".DAT");
    const size_t len = static_cast<size_t>(e.recordLength);
    // Record 0 is the header, which is why there is one record more than entries and entry n
    // starts at n * len. MAILLIST has 13 * 188 = 2444 bytes.
    ASSERT_EQ(dat.size(), static_cast<size_t>(e.entries + 1) * len);
    // The last byte is the exponent plus 0x80, and the mantissa's top bit is implied: 40 84 is
    // 0.75 * 2^4 = 12, and 48 88 is 0.78125 * 2^8 = 200. The explicit length 4 keeps the zero
    // bytes in the string.
    EXPECT_EQ(dat.substr(0, 4), e.entries == 12 ? std::string("\x00\x00\x40\x84", 4)    // 12 as Real4
                                                : std::string("\x00\x00\x48\x88", 4));  // 200
    // Low byte first. The casts matter: 188, 222 and 178 are all above 127 and would turn negative
    // where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(dat[46]) | static_cast<unsigned char>(dat[47]) << 8, e.recordLength);
    EXPECT_EQ(dat.substr(48, 4), std::string(4, '\0'));  // reserved, never written
    for (size_t n = 1; n <= static_cast<size_t>(e.entries); ++n) {
      // 0.5 * 2^2 in the same number format as the header.
      EXPECT_EQ(dat.substr(n * len, 4), std::string("\x00\x00\x00\x82", 4)) << n;  // status 2
      EXPECT_EQ(dat[n * len + len - 1], '\0') << n;                                 // the spare byte
    }

    const std::string set = read(".SET");
    // Each record is 14 bytes of text and a two-byte code, so record r starts at 16 * (r - 1) and
    // its code at 16 * r - 2.
    ASSERT_EQ(set.size(), 55u * 16u);
    for (int r = 1; r <= 21; ++r) {  // every line has a code of at least 2
      const int code = static_cast<unsigned char>(set[16u * r - 2]) | static_cast<unsigned char>(set[16u * r - 1]) << 8;
      EXPECT_TRUE(code >= 2 && code <= 5) << r;
    }
    // The constant 3 holds because each sample has exactly two memos; a third memo in a sample
    // would change these bytes.
    EXPECT_EQ(set.substr(16u * 21, 16), Pad(e.report, 14) + std::string("\x02\x00", 2));  // record 22
    // Record 25: the next free memo record as Real4 (3), blanks, code 0.
    EXPECT_EQ(set.substr(16u * 24, 16), std::string("\x00\x00\x40\x82", 4) + std::string(10, ' ') + std::string(2, '\0'));
    // In these records the last two bytes are the characters "<>", where the records above hold a
    // code.
    for (int r = 41; r <= 55; ++r)
      EXPECT_EQ(set.substr(16u * (r - 1), 16), std::string(14, '\x1E') + "<>") << r;

    // Only the memos in use take space: two make 2840 bytes.
    EXPECT_EQ(read(".MEM").size(), e.memoEntries.size() * 1420u);
    const std::string mcr = read(".MCR");
    ASSERT_EQ(mcr.size(), 30u * 70u);
    EXPECT_EQ(mcr.substr(0, 70), Pad(e.macro1, 68) + std::string("\x02\x00", 2));
  }
}

// Reads a signed number, low byte first. The bytes are widened as unsigned so that a low byte
// above 127 cannot spread its sign into the high one. Both at and at + 1 must lie inside b.
int16_t Int16At(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Reads the numbers at fixed places in each 12-byte record: length at 2, row at 4, column at 6 and
// the report's row count at 8.
TEST(SampleCatalogs, ReportFormatFilesHoldTheirItems) {
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.report);
    HostFile f;
    f.Open(fs, std::string(e.report) + ".FMT", HostFile::Mode::kReadOnly);
    std::string b(f.Size(), '\0');
    f.ReadAt(0, b.data(), b.size());
    ASSERT_EQ(b.size(), 23u * 12u);  // records 1..22, the items; 23, the titles flag
    // The row count is repeated in each of the 22 records, for items that are not printed as well.
    for (size_t r = 0; r < 22; ++r) EXPECT_EQ(Int16At(b, 12 * r + 8), e.reportRows) << r + 1;
    for (const Placed& p : e.placed) {
      // Item 2 of MAILLIST starts at byte 12, so its length 15 is at byte 14, its row 1 at 16 and
      // its column 1 at 18.
      const size_t at = 12u * static_cast<size_t>(p.item - 1);
      EXPECT_EQ(Int16At(b, at + 2), p.length) << p.item;
      EXPECT_EQ(Int16At(b, at + 4), p.row) << p.item;
      EXPECT_EQ(Int16At(b, at + 6), p.column) << p.item;
    }
    // Row 0 marks an item that is not printed; its other numbers are not checked.
    for (int i : e.unplaced) EXPECT_EQ(Int16At(b, 12u * static_cast<size_t>(i - 1) + 4), 0) << i;
    EXPECT_EQ(Int16At(b, 22 * 12 + 2), 0);                     // no titles
    EXPECT_EQ(b.substr(22 * 12 + 4, 6), b.substr(21 * 12 + 4, 6));  // item 22's numbers again
  }
}

// Loads the same files as the test above, but through ReadReportFormat, which also takes the
// catalog's line widths and titles.
TEST(SampleCatalogs, ReportFormatsLoadThroughTheReportModule) {
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.report);
    // The lines the format is checked against, from the catalog's own files.
    OpenedSample sample(fs, e.stem);
    CatalogFormat& format = sample.format;
    CatalogStore& store = sample.store;
    // Both arrays are indexed by line number, so element 0 is not filled here.
    ReportLines lines;
    for (int i = 1; i <= kLineCount; ++i) {
      lines.widths[static_cast<size_t>(i)] = store.LineWidth(i);
      lines.titles[static_cast<size_t>(i)] = format.LineTitle[static_cast<size_t>(i)];
    }
    const std::string name = ReportFormatFileStem(format.ReportFormatName);
    ASSERT_EQ(name, e.report);

    ReportFormatFile file;
    file.Open(fs, name);
    ReportFormat report;
    // A false result has to stop the test, or the comparisons below would run on a format that did
    // not come from the file.
    ASSERT_TRUE(ReadReportFormat(file, report, lines)) << "loads as the blank format";
    file.Close();
    EXPECT_EQ(report.rows, e.reportRows);
    EXPECT_FALSE(report.includeTitles);
    for (const Placed& p : e.placed) {
      const ReportItem& item = report.items[static_cast<size_t>(p.item)];
      EXPECT_EQ(item.row, p.row) << p.item;
      EXPECT_EQ(item.column, p.column) << p.item;
      EXPECT_EQ(item.length, p.length) << p.item;
    }
    for (int i : e.unplaced) EXPECT_FALSE(report.items[static_cast<size_t>(i)].placed()) << i;
    // Every placed item is a line of the catalog, inside the report rows,
    // and keeps its length through the load's limits.
    int placed = 0;
    // Covers placed items that the table does not list, since it names only some of them.
    for (int i = 1; i <= kReportItems; ++i) {
      const ReportItem& item = report.items[static_cast<size_t>(i)];
      if (!item.placed()) continue;
      ++placed;
      // The entry number itself is not printed in any sample, so each placed item can be looked up
      // as a line.
      EXPECT_LT(i, kEntryNumberItem);
      EXPECT_GT(store.LineWidth(i), 0) << i;
      EXPECT_LE(item.row, report.rows) << i;
      EXPECT_LE(item.length, store.LineWidth(i)) << i;
    }
    // At least, not exactly, because e.placed need not be complete.
    EXPECT_GE(placed, static_cast<int>(e.placed.size()));
    // The entry number is stored as the blank format gives it and loads
    // within its limit.
    EXPECT_EQ(report.items[kEntryNumberItem].length, 7);
  }
}

// Every indexed line ships its index: sound as the kit checks it, one key
// per entry (the line's stored text cut to its key length), in key order.
TEST(SampleCatalogs, IndexFilesAreSoundAndHoldEveryEntry) {
  // Walks each index from its first key to its last and compares every key with one built afresh
  // from the entry it points to.
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.stem);
    CatalogStore store;
    store.OpenEntryFile(fs, e.stem);
    DbaseKit kit(fs, [] { return DbfDate{}; });
    for (const int line : e.indexedLines) {
      const std::string name = IndexFileName(e.stem, line);
      std::vector<std::string> problems;
      // The status and the list of problems are checked separately: the first must be 0 and the
      // second empty.
      ASSERT_EQ(CheckIndexFile(fs, name, problems), 0) << name;
      EXPECT_TRUE(problems.empty()) << name << ": " << (problems.empty() ? "" : problems.front());
      int h = 0;
      ASSERT_EQ(kit.IndexOpen(h, name, 3, 0, "", 0, 0, 0), 0) << name;
      const int keyLength = KeyLengthFor(store.LineWidth(line));
      std::vector<int> seen(static_cast<size_t>(e.entries) + 1, 0);
      std::string key, previous;
      int record = 0, count = 0;
      // -2 moves to the first key and 1 to the next. Any status other than 0 ends the walk, an
      // error as much as the end of the index, so the count below is what shows that the walk was
      // complete.
      for (int st = kit.IndexMove(h, key, record, -2); st == 0; st = kit.IndexMove(h, key, record, 1)) {
        // These bounds come before record is used as an index into seen.
        ASSERT_GE(record, 1);
        ASSERT_LE(record, e.entries);
        ++seen[static_cast<size_t>(record)];
        ++count;
        // LineKey takes its text from the store, so the entry has to be read first.
        store.ReadEntry(record);
        EXPECT_EQ(key, LineKey(store, line, keyLength)) << record;
        // Equal neighbours are allowed, since several entries can share a category. The empty
        // starting value sorts before any key.
        EXPECT_LE(previous, key);
        previous = key;
      }
      EXPECT_EQ(count, e.entries) << name;
      // The count alone would accept one entry twice and another missing; this does not.
      for (int n = 1; n <= e.entries; ++n) EXPECT_EQ(seen[static_cast<size_t>(n)], 1) << name << " entry " << n;
      EXPECT_EQ(kit.IndexClose(h), kKitOk);
    }
  }
}

// The books are sorted by author, then title: the chain from record 26's
// first entry runs through every entry once in that order, each previous
// link pointing back, and the sort level records name the passes.
TEST(SampleCatalogs, SortChainWalksEveryEntryInAuthorTitleOrder) {
  // Follows the next links from SortFirst to SortLast and checks order, back links and
  // completeness in one walk.
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    if (e.sortLevels.empty()) continue;
    SCOPED_TRACE(e.stem);
    OpenedSample sample(fs, e.stem);
    CatalogFormat& format = sample.format;
    CatalogStore& store = sample.store;
    ASSERT_EQ(format.SortFlag, 1);
    // The passes run from the last level to the first.
    for (size_t pass = 0; pass < e.sortLevels.size(); ++pass) {
      format.ReadFormatRecord(kRecordFirstSortLevel + static_cast<int>(pass));
      EXPECT_EQ(format.Record().Text(),
                format.LineTitle[static_cast<size_t>(e.sortLevels[e.sortLevels.size() - 1 - pass])]);
      EXPECT_EQ(format.Record().Code(), 2);
    }
    std::vector<int> seen(static_cast<size_t>(e.entries) + 1, 0);
    std::vector<std::string> previousKey;
    // previous starts as the first entry itself, because that entry's previous link must point to
    // itself.
    double n = format.SortFirst, previous = format.SortFirst;
    int walked = 0;
    for (;;) {
      // A link of 0 or beyond the last entry ends the test before seen is indexed with it.
      ASSERT_GE(n, 1);
      ASSERT_LE(n, e.entries);
      // Also keeps the walk finite: a chain that loops back fails at the first repeated entry
      // instead of running for ever.
      ASSERT_EQ(seen[static_cast<size_t>(n)]++, 0) << "entry " << n << " twice in the chain";
      ++walked;
      store.ReadEntry(n);
      EXPECT_EQ(store.Previous(), previous) << n;
      std::vector<std::string> key;
      // One key per level in sort order, so comparing the vectors compares authors first and
      // titles only where the authors are equal.
      for (const int line : e.sortLevels) key.push_back(LineKey(store, line, KeyLengthFor(store.LineWidth(line))));
      EXPECT_LE(previousKey, key) << "entry " << n;
      previousKey = key;
      // Leaves before moving on, so the store still holds the last entry for the check after the
      // loop.
      if (n == format.SortLast) break;
      previous = n;
      n = store.Next();
    }
    EXPECT_EQ(store.Next(), format.SortLast);  // the last entry links to itself
    EXPECT_EQ(walked, e.entries);
  }
}

// The books' second format is a shelf label: six rows per label, four of
// them printed, loading through the report module.
TEST(SampleCatalogs, LabelFormatLoadsThroughTheReportModule) {
  // Uses the books' line widths and titles with a format the catalog does not name itself, so the
  // stem is given directly.
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  CatalogFormat format;
  format.OpenFormatFile(fs, "BOOKS");
  format.LoadLineRules();
  CatalogStore store;
  store.OpenEntryFile(fs, "BOOKS");
  ReportLines lines;
  for (int i = 1; i <= kLineCount; ++i) {
    lines.widths[static_cast<size_t>(i)] = store.LineWidth(i);
    lines.titles[static_cast<size_t>(i)] = format.LineTitle[static_cast<size_t>(i)];
  }
  ReportFormatFile file;
  file.Open(fs, "BOOKLBL");
  ReportFormat report;
  ASSERT_TRUE(ReadReportFormat(file, report, lines));
  file.Close();
  EXPECT_EQ(report.rows, 6);
  EXPECT_FALSE(report.includeTitles);
  // Listed in printing order, not by item number. On row 3 the publisher takes columns 1 to 24 and
  // the year starts at 26. Rows 5 and 6 get nothing.
  const Placed placed[] = {{1, 1, 1, 40}, {2, 2, 1, 30}, {4, 3, 1, 24}, {3, 3, 26, 4}, {6, 4, 1, 6}, {5, 4, 8, 16}};
  for (const Placed& p : placed) {
    const ReportItem& item = report.items[static_cast<size_t>(p.item)];
    EXPECT_EQ(item.row, p.row) << p.item;
    EXPECT_EQ(item.column, p.column) << p.item;
    EXPECT_EQ(item.length, p.length) << p.item;
  }
  for (int i : {7, 8, 9, 10, 22}) EXPECT_FALSE(report.items[static_cast<size_t>(i)].placed()) << i;
}

// Goes from the shipped file through LoadMacros to the slot lookup by scan code, as the Alt keys
// use it.
TEST(SampleCatalogs, MacrosLoadForTyping) {
  test::HeadlessSession s;
  // Copies the sample into the session's own directory, where the program looks for its macro
  // file.
  s.dir().Write("BOOKS.MCR", [] {
    const Environment env;
    const FileSystem fs(kSamplesDir, env);
    HostFile f;
    f.Open(fs, "BOOKS.MCR", HostFile::Mode::kReadOnly);
    std::string b(f.Size(), '\0');
    f.ReadAt(0, b.data(), b.size());
    return b;
  }());
  s.Run([&](Platform& p) {
    Program prog(p);
    // Set by hand before LoadMacros, which is called here without a catalog having been opened.
    prog.state.MacroFileName = "BOOKS.MCR";
    LoadMacros(prog);
    const MacroTable& t = Macros(prog);
    // The text keeps its blanks up to the record's 68 characters, so the expected strings are
    // padded as well.
    EXPECT_EQ(t.text[MacroSlotForScan(t, 120)], Pad("Fiction", 68));        // Alt+1
    EXPECT_EQ(t.text[MacroSlotForScan(t, 30)], Pad("Meridian Classics", 68));  // Alt+A
  });
}

}  // namespace
}  // namespace zeb
