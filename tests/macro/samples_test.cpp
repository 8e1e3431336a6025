// The sample catalogs of data/samples: they regenerate byte for byte, and
// each opens through the catalog store as a newcomer would see it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "macro/macros.h"
#include "platform/environment.h"
#include "platform/files.h"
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
     "MEMBER"},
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
     "Fiction"},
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
     "Computer"},
};

std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

TEST(SampleCatalogs, RegenerateByteForByte) {
  TempDir dir;
  const Environment env;
  const FileSystem fs(dir.path(), env);
  for (const samples::SampleCatalog& c : samples::SampleCatalogs()) samples::WriteSampleCatalog(fs, c);
  for (const Expected& e : kExpected)
    for (const char* ext : {".DAT", ".SET", ".MEM", ".MCR"}) {
      const std::string name = std::string(e.stem) + ext;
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
  const std::string first = dir.Read("BOOKS.SET") + dir.Read("BOOKS.DAT") + dir.Read("BOOKS.MEM");
  samples::WriteSampleCatalog(fs, samples::SampleCatalogs()[1]);
  EXPECT_EQ(dir.Read("BOOKS.SET") + dir.Read("BOOKS.DAT") + dir.Read("BOOKS.MEM"), first);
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
    EXPECT_EQ(format.ReportFormatName.substr(0, 8), "STANDARD");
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
    EXPECT_EQ(set.substr(16u * 21, 16), std::string("STANDARD      \x02\x00", 16));  // record 22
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
