// The sample catalogs of data/samples: they regenerate byte for byte, each
// opens through the catalog store as a newcomer would see it, and each
// names a report format of its own that the report module loads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

const std::string kSamplesDir = std::string(ZEB_SOURCE_DIR) + "/data/samples";

// A placed report item: item, row, column, length.
struct Placed {
  int item, row, column, length;
};

struct Expected {
  const char* stem;
  std::vector<int> widths;  // lines 1.. that exist
  std::vector<const char*> titles;
  std::vector<int> valueLines;
  int recordLength;
  const char* firstEntryLine1;
  const char* lastEntryLine1;
  std::vector<int> memoEntries;  // get memo records 1, 2, ...
  const char* firstMemoLine;
  std::vector<double> totals;    // of the value lines, in line order
  const char* macro1;
  const char* report;          // the report format name, record 22
  int reportRows;
  std::vector<Placed> placed;  // some of the placed items
  std::vector<int> unplaced;   // some items that are not printed
};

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
     {8, 9, 10, 11, 22}},
    {"BOOKS",
     {50, 30, 4, 24, 16, 6, 5, 8, 10, 40},
     {"TITLE", "AUTHOR", "YEAR", "PUBLISHER", "SUBJECT", "SHELF", "PAGES", "PRICE", "CONDITION", "NOTES"},
     {7, 8},
     210,
     "Pride and Prejudice",
     "The Count of Monte Cristo",
     {2, 10},
     "Bought at the church book sale. The spine came loose in chapter",
     {5843, 116.54},
     "Fiction",
     "BOOKS",
     1,
     {{1, 1, 1, 34}, {2, 1, 36, 22}, {3, 1, 59, 4}, {8, 1, 64, 8}},
     {4, 5, 6, 7, 9, 10, 22}},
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
     {8, 22}},
};

std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

TEST(SampleCatalogs, RegenerateByteForByte) {
  TempDir dir;
  const Environment env;
  const FileSystem fs(dir.path(), env);
  for (const samples::SampleCatalog& c : samples::SampleCatalogs()) samples::WriteSampleCatalog(fs, c);
  for (const Expected& e : kExpected)
    for (const std::string& name : {std::string(e.stem) + ".DAT", std::string(e.stem) + ".SET",
                                    std::string(e.stem) + ".MEM", std::string(e.stem) + ".MCR",
                                    std::string(e.report) + ".FMT"}) {
      std::string want;
      {
        const FileSystem samplesFs(kSamplesDir, env);
        ASSERT_TRUE(samplesFs.Exists(name)) << name << " is missing from data/samples";
        HostFile f;
        f.Open(samplesFs, name, HostFile::Mode::kReadOnly);
        want.resize(f.Size());
        f.ReadAt(0, want.data(), want.size());
      }
      EXPECT_TRUE(dir.Read(name) == want) << name << " differs from data/samples; run zeb_make_samples";
    }
  // Writing again over existing files gives the same bytes.
  const std::string first =
      dir.Read("BOOKS.SET") + dir.Read("BOOKS.DAT") + dir.Read("BOOKS.MEM") + dir.Read("BOOKS.FMT");
  samples::WriteSampleCatalog(fs, samples::SampleCatalogs()[1]);
  EXPECT_EQ(dir.Read("BOOKS.SET") + dir.Read("BOOKS.DAT") + dir.Read("BOOKS.MEM") + dir.Read("BOOKS.FMT"), first);
}

TEST(SampleCatalogs, NamesHoldNoDigits) {
  for (const Expected& e : kExpected) {
    EXPECT_EQ(std::string(e.stem).find_first_of("123456789"), std::string::npos) << e.stem;
    EXPECT_TRUE(IsValid83Name(std::string(e.stem) + ".MCR")) << e.stem;
  }
}

TEST(SampleCatalogs, OpenThroughTheStore) {
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.stem);
    CatalogFormat format;
    format.OpenFormatFile(fs, e.stem);
    format.LoadLineRules();
    CatalogStore store;
    store.OpenEntryFile(fs, e.stem);
    format.LoadSettings();
    format.LoadSortState();

    EXPECT_TRUE(store.FormatSetUp());
    EXPECT_EQ(store.EntryCount(), 12);
    EXPECT_EQ(store.CurrentEntry(), 13);
    EXPECT_EQ(store.RecordLength(), e.recordLength);
    for (int i = 1; i <= kLineCount; ++i) {
      const bool used = i <= static_cast<int>(e.widths.size());
      EXPECT_EQ(store.LineWidth(i), used ? e.widths[static_cast<size_t>(i - 1)] : 0) << i;
      EXPECT_EQ(format.LineTitle[static_cast<size_t>(i)],
                Pad(used ? e.titles[static_cast<size_t>(i - 1)] : "LINE " + std::to_string(i), 14))
          << i;
      bool value = false;
      for (int v : e.valueLines) value = value || v == i;
      EXPECT_EQ(format.LineCode[static_cast<size_t>(i)], value ? kCodeValue : kCodePlain) << i;
    }
    EXPECT_FALSE(format.HasIndexedLines);  // no index files are shipped
    EXPECT_EQ(ReportFormatFileStem(format.ReportFormatName), e.report);
    EXPECT_EQ(format.PaperLength, 60);
    EXPECT_EQ(format.QuickViewWidth, 64);
    EXPECT_EQ(format.SortFlag, 0);
    EXPECT_EQ(format.Case, 1);
    EXPECT_EQ(format.ReadNextFreeMemo(), static_cast<double>(e.memoEntries.size() + 1));

    std::vector<double> totals(e.valueLines.size(), 0);
    MemoFile memo;
    memo.OpenMemoFile(fs, std::string(e.stem) + ".MEM");
    int memos = 0;
    for (int n = 1; n <= 12; ++n) {
      store.ReadEntry(n);
      EXPECT_EQ(store.StatusValue(), kStatusSaved) << n;
      EXPECT_EQ(store.Next(), 0) << n;
      for (size_t k = 0; k < e.valueLines.size(); ++k) totals[k] += BasicVal(store.LineText(e.valueLines[k]));
      if (n == 1) {
        EXPECT_EQ(store.LineText(1), Pad(e.firstEntryLine1, static_cast<size_t>(e.widths[0])));
      }
      if (n == 12) {
        EXPECT_EQ(store.LineText(1), Pad(e.lastEntryLine1, static_cast<size_t>(e.widths[0])));
      }
      // The texts are those of the sample table.
      const samples::SampleCatalog* c = nullptr;
      for (const samples::SampleCatalog& x : samples::SampleCatalogs())
        if (x.stem == e.stem) c = &x;
      ASSERT_NE(c, nullptr);
      for (size_t k = 0; k < c->lines.size(); ++k)
        EXPECT_EQ(store.LineText(static_cast<int>(k) + 1),
                  Pad(c->entries[static_cast<size_t>(n - 1)][k], static_cast<size_t>(c->lines[k].width)));
      bool hasMemo = false;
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
    EXPECT_EQ(memos, static_cast<int>(e.memoEntries.size()));
    for (size_t k = 0; k < totals.size(); ++k) EXPECT_NEAR(totals[k], e.totals[k], 1e-6) << "value line " << k;
    // Entry 13 is not there: the end check has nothing to take in.
    EXPECT_EQ(store.RunEndCheck().repaired, 0);
  }
}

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
    ASSERT_EQ(dat.size(), 13 * len);
    EXPECT_EQ(dat.substr(0, 4), std::string("\x00\x00\x40\x84", 4));  // 12 as Real4
    EXPECT_EQ(static_cast<unsigned char>(dat[46]) | static_cast<unsigned char>(dat[47]) << 8, e.recordLength);
    EXPECT_EQ(dat.substr(48, 4), std::string(4, '\0'));  // reserved, never written
    for (size_t n = 1; n <= 12; ++n) {
      EXPECT_EQ(dat.substr(n * len, 4), std::string("\x00\x00\x00\x82", 4)) << n;  // status 2
      EXPECT_EQ(dat[n * len + len - 1], '\0') << n;                                 // the spare byte
    }

    const std::string set = read(".SET");
    ASSERT_EQ(set.size(), 55u * 16u);
    for (int r = 1; r <= 21; ++r) {  // every line has a code of at least 2
      const int code = static_cast<unsigned char>(set[16u * r - 2]) | static_cast<unsigned char>(set[16u * r - 1]) << 8;
      EXPECT_TRUE(code == 2 || code == 4) << r;
    }
    EXPECT_EQ(set.substr(16u * 21, 16), Pad(e.report, 14) + std::string("\x02\x00", 2));  // record 22
    // Record 25: the next free memo record as Real4 (3), blanks, code 0.
    EXPECT_EQ(set.substr(16u * 24, 16), std::string("\x00\x00\x40\x82", 4) + std::string(10, ' ') + std::string(2, '\0'));
    for (int r = 41; r <= 55; ++r)
      EXPECT_EQ(set.substr(16u * (r - 1), 16), std::string(14, '\x1E') + "<>") << r;

    EXPECT_EQ(read(".MEM").size(), e.memoEntries.size() * 1420u);
    const std::string mcr = read(".MCR");
    ASSERT_EQ(mcr.size(), 30u * 70u);
    EXPECT_EQ(mcr.substr(0, 70), Pad(e.macro1, 68) + std::string("\x02\x00", 2));
  }
}

int16_t Int16At(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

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
    for (size_t r = 0; r < 22; ++r) EXPECT_EQ(Int16At(b, 12 * r + 8), e.reportRows) << r + 1;
    for (const Placed& p : e.placed) {
      const size_t at = 12u * static_cast<size_t>(p.item - 1);
      EXPECT_EQ(Int16At(b, at + 2), p.length) << p.item;
      EXPECT_EQ(Int16At(b, at + 4), p.row) << p.item;
      EXPECT_EQ(Int16At(b, at + 6), p.column) << p.item;
    }
    for (int i : e.unplaced) EXPECT_EQ(Int16At(b, 12u * static_cast<size_t>(i - 1) + 4), 0) << i;
    EXPECT_EQ(Int16At(b, 22 * 12 + 2), 0);                     // no titles
    EXPECT_EQ(b.substr(22 * 12 + 4, 6), b.substr(21 * 12 + 4, 6));  // item 22's numbers again
  }
}

TEST(SampleCatalogs, ReportFormatsLoadThroughTheReportModule) {
  const Environment env;
  const FileSystem fs(kSamplesDir, env);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.report);
    // The lines the format is checked against, from the catalog's own files.
    CatalogFormat format;
    format.OpenFormatFile(fs, e.stem);
    format.LoadLineRules();
    CatalogStore store;
    store.OpenEntryFile(fs, e.stem);
    format.LoadSettings();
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
    for (int i = 1; i <= kReportItems; ++i) {
      const ReportItem& item = report.items[static_cast<size_t>(i)];
      if (!item.placed()) continue;
      ++placed;
      EXPECT_LT(i, kEntryNumberItem);
      EXPECT_GT(store.LineWidth(i), 0) << i;
      EXPECT_LE(item.row, report.rows) << i;
      EXPECT_LE(item.length, store.LineWidth(i)) << i;
    }
    EXPECT_GE(placed, static_cast<int>(e.placed.size()));
    // The entry number is stored as the blank format gives it and loads
    // within its limit.
    EXPECT_EQ(report.items[kEntryNumberItem].length, 7);
  }
}

TEST(SampleCatalogs, MacrosLoadForTyping) {
  test::HeadlessSession s;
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
    prog.state.MacroFileName = "BOOKS.MCR";
    LoadMacros(prog);
    const MacroTable& t = Macros(prog);
    EXPECT_EQ(t.text[MacroSlotForScan(t, 120)], Pad("Fiction", 68));        // Alt+1
    EXPECT_EQ(t.text[MacroSlotForScan(t, 30)], Pad("Meridian Classics", 68));  // Alt+A
  });
}

}  // namespace
}  // namespace zeb
