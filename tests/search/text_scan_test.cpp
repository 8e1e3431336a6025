// The one-pass scan of a record's lines against looking in each line.
#include "search/text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "store/catalog_store.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

// What the search did before: each line of width above 0 in turn.
bool InSomeLine(const CatalogStore& store, std::string_view text) {
  for (int line = 1; line <= kLineCount; ++line)
    if (store.LineWidth(line) > 0 && store.LineView(line).find(text) != std::string_view::npos) return true;
  return false;
}

class LineAreaScanTest : public ::testing::Test {
 protected:
  // A catalog of the given widths holding `entries` (21 lines each).
  void Make(const std::array<int, kLineCount + 1>& widths, const std::vector<std::vector<std::string>>& entries) {
    fs_ = std::make_unique<FileSystem>(dir_.path(), env_);
    int length = 17;
    for (int i = 1; i <= kLineCount; ++i) length += widths[i];
    length = std::max(length, kHeaderOpenLength);  // room for the header
    {
      RecordFile header;
      header.Open(*fs_, "T.DAT", length);
      std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
      EncodeHeaderLayout(widths, length, bytes.data());
      header.Write(1, bytes.data());
    }
    store_.OpenEntryFile(*fs_, "T");
    for (size_t n = 0; n < entries.size(); ++n) {
      store_.ClearRecord();
      store_.SetStatus(kStatusSaved);
      for (size_t i = 0; i < entries[n].size(); ++i) store_.SetLineText(static_cast<int>(i) + 1, entries[n][i]);
      store_.WriteEntry(static_cast<double>(n + 1));
    }
    store_.WriteCount(static_cast<double>(entries.size()));
    store_.OpenEntryFile(*fs_, "T");
  }
  // Every entry: the scan gives what the line-by-line look gives.
  void ExpectSame(const std::string& text, int wantHits) {
    LineAreaScan scan(text, store_);
    int hits = 0;
    for (double n = 1; n <= store_.EntryCount(); ++n) {
      const bool scanned = scan.Holds(store_.PeekEntry(n));
      store_.ReadEntry(n);
      EXPECT_EQ(scanned, InSomeLine(store_, text)) << "entry " << n << " text \"" << text << "\"";
      hits += scanned;
    }
    if (wantHits >= 0) {
      EXPECT_EQ(hits, wantHits) << "\"" << text << "\"";
    }
  }

  test::TempDir dir_;
  Environment env_;
  std::unique_ptr<FileSystem> fs_;
  CatalogStore store_;
};

TEST_F(LineAreaScanTest, FindsTextWithinALineButNotAcrossTwo) {
  std::array<int, kLineCount + 1> widths{};
  widths[1] = 5;
  widths[2] = 0;  // a missing line
  widths[3] = 4;
  widths[4] = 6;
  Make(widths, {
                   {"ABCDE", "", "FGHI", "JKLMNO"},   // "DEF" would cross lines 1 and 3
                   {"  XYZ", "", "XYZ ", "    XY"},   // at the start, the end, cut by the end
                   {"", "", "", ""},                  // blanks only
                   {"abcde", "", "EFGH", "IJKLMN"},   // lower case is not upper case
               });
  const struct {
    const char* text;
    int hits;
  } cases[] = {
      {"DEF", 0},   {"DE", 1},     {"FGHI", 1}, {"EFGH", 1}, {"IJ", 1},  {"XYZ", 1},   {"Z X", 0},
      {"XY", 1},    {"JKLMNO", 1}, {"KLMNOP", 0}, {"ABCDEFGHIJ", 0}, {"abc", 1}, {"ABC", 1},
      {" ", 2},     {"     ", 1},  {"      ", 1}, {"       ", 0}, {"", 4},     {"Q", 0},
  };
  for (const auto& c : cases) ExpectSame(c.text, c.hits);
}

TEST_F(LineAreaScanTest, AgreesWithTheLineByLineLookOnRandomRecords) {
  // Full width lines of few letters, so that texts occur often, across
  // lines too; more records than the sample that settles the byte looked for.
  std::array<int, kLineCount + 1> widths{};
  for (int i = 1; i <= kLineCount; ++i) widths[i] = i % 7 == 0 ? 0 : 8 + i;
  std::mt19937 rng(5);
  std::vector<std::vector<std::string>> entries(300);
  for (auto& e : entries)
    for (int i = 1; i <= kLineCount; ++i) {
      std::string line;
      for (int k = 0; k < widths[i]; ++k) line += "AB C"[rng() % 4];
      e.push_back(line);
    }
  Make(widths, entries);
  for (const char* text : {"ABBA", "C C", "AAAAA", "CB", "BCCCB", "A  C", "BBBBBBB", "ABCABC"}) ExpectSame(text, -1);
}

}  // namespace
}  // namespace zeb
