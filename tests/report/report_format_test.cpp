// The report format file: layout byte for byte, the load limits, the blank
// format and the names formats are loaded under.
#include "report/report_format.h"

#include <gtest/gtest.h>

#include "report/report_fixture.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::FmtItemRecord;
using test::FmtTitlesRecord;
using test::Int16At;

ReportLines Lines(std::initializer_list<int> widths) {
  ReportLines lines;
  int i = 1;
  for (int w : widths) lines.widths[static_cast<size_t>(i++)] = w;
  lines.widths[kEntryNumberItem] = kEntryNumberWidth;
  for (int k = 1; k <= 21; ++k) lines.titles[static_cast<size_t>(k)] = "LINE          ";
  lines.titles[kEntryNumberItem] = "ENTRY NUMBER  ";
  return lines;
}

// The order of the members matters: fs is built from dir and env, so both must be declared before
// it.
struct FmtDir {
  test::TempDir dir;
  Environment env;
  FileSystem fs{dir.path(), env};
};

// A file of 23 records: item i gets lengths[i-1] (0 when not given), row
// and column from the lists, report rows `rows`.
std::string FmtFile(int rows, int titles, const std::vector<int>& lengths, const std::vector<int>& placedRows = {},
                    const std::vector<int>& columns = {}) {
  // The lists count from 0 and items from 1, so lengths[0] belongs to item 1. A list shorter than
  // 22 leaves the remaining items at 0, and the result is 23 * 12 = 276 bytes.
  std::string bytes;
  for (size_t i = 0; i < 22; ++i)
    bytes += FmtItemRecord(i < lengths.size() ? lengths[i] : 0, i < placedRows.size() ? placedRows[i] : 0,
                           i < columns.size() ? columns[i] : 0, rows);
  bytes += FmtTitlesRecord(titles, 0, 0, rows);
  return bytes;
}

TEST(ReportFormatFile, ReadsAFixtureBuiltByteByByte) {
  FmtDir d;
  // Rows 2; item 1 at row 1 column 1 length 5; item 2 at row 1 column 10
  // length 3; item 22 at row 2 column 4 length 6; no titles.
  std::string bytes;
  bytes += FmtItemRecord(5, 1, 1, 2);
  bytes += FmtItemRecord(3, 1, 10, 2);
  for (int i = 3; i <= 21; ++i) bytes += FmtItemRecord(0, 0, 0, 9);  // rows read from record 1 only
  bytes += FmtItemRecord(6, 2, 4, 2);
  bytes += FmtTitlesRecord(0, 2, 4, 2);
  ASSERT_EQ(bytes.size(), 276u);
  d.dir.Write("LABELS.FMT", bytes);

  ReportFormatFile file;
  file.Open(d.fs, "LABELS");
  ReportFormat f;
  const ReportLines lines = Lines({10, 20, 7});
  EXPECT_TRUE(ReadReportFormat(file, f, lines));
  EXPECT_EQ(f.rows, 2);
  EXPECT_FALSE(f.includeTitles);
  EXPECT_EQ(f.items[1].length, 5);
  EXPECT_EQ(f.items[1].row, 1);
  EXPECT_EQ(f.items[1].column, 1);
  EXPECT_EQ(f.items[2].length, 3);
  EXPECT_EQ(f.items[2].column, 10);
  EXPECT_EQ(f.items[3].length, 7);  // 0 stored: the width
  EXPECT_EQ(f.items[4].length, 1);  // width 0: at least 1
  EXPECT_FALSE(f.items[3].placed());
  EXPECT_EQ(f.items[22].length, 6);
  EXPECT_EQ(f.items[22].row, 2);
  EXPECT_EQ(f.items[22].column, 4);
  EXPECT_TRUE(f.OnRow(22, 2));
}

// Without titles the ceiling is the line's width, with titles the width + 16; the entry number has
// 7 and 20 instead. A stored length below 1 becomes the ceiling, or 4 for the entry number without
// titles. With width 10 and titles on, 27 is cut to 26 and 0 becomes 26. The result is at least 1,
// even for a line of width 0.
TEST(ReportFormatFile, LengthLimitsOfTheLoad) {
  struct Case {
    const char* name;
    int titles, item, width, stored, expected;
  } cases[] = {
      {"no titles, within the width", 0, 1, 10, 7, 7},
      {"no titles, above the width is cut to it", 0, 1, 10, 11, 10},
      {"no titles, below 1 becomes the width", 0, 1, 10, 0, 10},
      {"no titles, negative becomes the width", 0, 1, 10, -5, 10},
      {"no titles, entry number above 7", 0, 22, 4, 8, 7},
      {"no titles, entry number 7 stays", 0, 22, 4, 7, 7},
      {"no titles, entry number below 1 becomes 4", 0, 22, 4, 0, 4},
      {"titles, up to width + 16 stays", 1, 1, 10, 26, 26},
      {"titles, above width + 16", 1, 1, 10, 27, 26},
      {"titles, below 1 becomes width + 16", 1, 1, 10, 0, 26},
      {"titles, entry number above 20", 1, 22, 4, 21, 20},
      {"titles, a line of width 0 and nothing stored", 1, 2, 0, 0, 16},
      {"no titles, a line of width 0 gives 1", 0, 2, 0, 5, 1},
  };
  for (const Case& c : cases) {
    FmtDir d;
    std::vector<int> lengths(22, 1);
    lengths[static_cast<size_t>(c.item - 1)] = c.stored;
    d.dir.Write("F.FMT", FmtFile(1, c.titles, lengths));
    ReportLines lines = Lines({10, 0});
    // Item 22 keeps the width that Lines gives it, so the width in its cases is not applied.
    if (c.item != 22) lines.widths[static_cast<size_t>(c.item)] = c.width;
    ReportFormatFile file;
    file.Open(d.fs, "F");
    ReportFormat f;
    ASSERT_TRUE(ReadReportFormat(file, f, lines)) << c.name;
    EXPECT_EQ(f.includeTitles, c.titles == 1) << c.name;
    EXPECT_EQ(f.items[static_cast<size_t>(c.item)].length, c.expected) << c.name;
  }
}

// A report rows value of 0, -1 or 22 makes the load return false and leave a blank format: one
// row, no titles, nothing placed. The rows field is at bytes 8-9 of record 1, so a first record of
// 5 bytes doesn't reach it. That case gives its length explicitly because its text contains zero
// bytes.
TEST(ReportFormatFile, BlankFormatForBadReportRows) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"rows 0", FmtFile(0, 1, {5}, {1}, {1})},
      {"rows 22", FmtFile(22, 1, {5}, {1}, {1})},
      {"rows -1", FmtFile(-1, 0, {5}, {1}, {1})},
      {"a short first record", std::string("\0\0\x05\0\x01", 5)},
  };
  for (const Case& c : cases) {
    FmtDir d;
    d.dir.Write("F.FMT", c.bytes);
    ReportFormatFile file;
    file.Open(d.fs, "F");
    ReportFormat f;
    // A format left by an earlier load: nothing of it survives.
    f.includeTitles = true;
    f.items[22] = {5, 1, 3};
    f.items[1] = {9, 1, 1};
    EXPECT_FALSE(ReadReportFormat(file, f, Lines({10, 20}))) << c.name;
    EXPECT_EQ(f.rows, 1) << c.name;
    EXPECT_FALSE(f.includeTitles) << c.name;
    // Blank lengths come from the line widths and aren't raised to 1, so item 3 gets 0. The entry
    // number gets 8 here, although a successful load without titles cuts it to 7.
    EXPECT_EQ(f.items[1].length, 10) << c.name;
    EXPECT_EQ(f.items[2].length, 20) << c.name;
    EXPECT_EQ(f.items[3].length, 0) << c.name;
    EXPECT_EQ(f.items[22].length, 8) << c.name;
    for (int i = 1; i <= 22; ++i) EXPECT_FALSE(f.items[static_cast<size_t>(i)].placed()) << c.name << " item " << i;
  }
}

// The report rows go into all the item records, although a load takes them from record 1. Record r
// starts at byte (r - 1) * 12, so item 22 is at 252 and the titles record at 264.
TEST(ReportFormatFile, WritesTwentyThreeRecordsThroughOneBuffer) {
  FmtDir d;
  ReportFormatFile file;
  file.Open(d.fs, "NEW");
  ReportFormat f;
  MakeBlankFormat(f, Lines({10, 20}));
  f.rows = 3;
  f.includeTitles = true;
  f.items[1] = {26, 2, 5};
  f.items[22] = {20, 3, 40};
  WriteReportFormat(file, f);
  file.Close();
  const std::string bytes = d.dir.Read("NEW.FMT");
  ASSERT_EQ(bytes.size(), 276u);
  EXPECT_EQ(bytes.substr(0, 12), FmtItemRecord(26, 2, 5, 3));
  // Item 2 was not placed: it keeps its blank length of 20, with row and column 0.
  EXPECT_EQ(bytes.substr(12, 12), FmtItemRecord(20, 0, 0, 3));
  EXPECT_EQ(bytes.substr(21 * 12, 12), FmtItemRecord(20, 3, 40, 3));
  // Record 23: the flag, then item 22's row, column and the report rows.
  EXPECT_EQ(bytes.substr(22 * 12, 12), FmtTitlesRecord(1, 3, 40, 3));
}

TEST(ReportFormatFile, UnusedBytesComeFromTheRecordBuffer) {
  FmtDir d;
  std::string bytes;
  // The two unused fields vary from record to record, so the output shows which record they came
  // from. For record 22 they are 0x1111 * 1 and 0x0202 * 2 = 0x0404. Record 23 has zeros there, so
  // a buffer filled whole from it would give 0 instead.
  for (int i = 1; i <= 22; ++i) bytes += FmtItemRecord(3, 0, 0, 1, 0x1111 * (i % 7), 0x0202 * (i % 5));
  bytes += FmtTitlesRecord(0, 0, 0, 1);
  d.dir.Write("OLD.FMT", bytes);
  ReportFormatFile file;
  file.Open(d.fs, "OLD");
  ReportFormat f;
  ASSERT_TRUE(ReadReportFormat(file, f, Lines({10})));
  WriteReportFormat(file, f);
  file.Close();
  const std::string out = d.dir.Read("OLD.FMT");
  // The buffer last held record 22: its unused bytes go into every record.
  for (int r = 0; r < 23; ++r) {
    EXPECT_EQ(Int16At(out, r * 12 + 0), 0x1111 * (22 % 7)) << r;
    EXPECT_EQ(Int16At(out, r * 12 + 10), 0x0202 * (22 % 5)) << r;
  }
}

// The chosen lengths all lie within the load limits without titles, such as 15 for a width of 20
// and 6 for the entry number, so they come back unchanged.
TEST(ReportFormatFile, RoundTrip) {
  FmtDir d;
  ReportFormat f;
  const ReportLines lines = Lines({10, 20, 30, 5, 64});
  MakeBlankFormat(f, lines);
  f.rows = 4;
  f.items[1] = {10, 1, 1};
  f.items[2] = {15, 1, 20};
  f.items[5] = {64, 4, 100};
  f.items[22] = {6, 2, 1};
  {
    // The inner block ends the writing object's life before a second one opens the same file, so
    // the values compared below come from the file.
    ReportFormatFile file;
    file.Open(d.fs, "RT");
    WriteReportFormat(file, f);
  }
  ReportFormatFile file;
  file.Open(d.fs, "RT");
  ReportFormat g;
  ASSERT_TRUE(ReadReportFormat(file, g, lines));
  EXPECT_EQ(g.rows, 4);
  for (int i = 1; i <= 22; ++i) {
    // Items 6 to 21 have no width, so their blank length of 0 is written and comes back as 1.
    EXPECT_EQ(g.items[static_cast<size_t>(i)].length, f.items[static_cast<size_t>(i)].length < 1 ? 1 : f.items[static_cast<size_t>(i)].length) << i;
    EXPECT_EQ(g.items[static_cast<size_t>(i)].row, f.items[static_cast<size_t>(i)].row) << i;
    EXPECT_EQ(g.items[static_cast<size_t>(i)].column, f.items[static_cast<size_t>(i)].column) << i;
  }
}

// Trailing blanks are dropped, a longer name is cut to 8 characters and letters become upper case.
// A blank inside the name, a period, colon, backslash or asterisk, or a name with nothing left
// gives STANDARD, so a stored name can't lead to another drive or directory.
TEST(ReportFormatFile, NamesFormatsAreLoadedUnder) {
  struct Case {
    const char* stored;
    const char* name;
  } cases[] = {
      {"STANDARD      ", "STANDARD"},
      {"LABELS", "LABELS"},
      {"ABCDEFGHIJ    ", "ABCDEFGH"},
      {"MY FMT", "STANDARD"},
      {"MY.FMT", "STANDARD"},
      {"A:LABELS", "STANDARD"},
      {"..\\UP", "STANDARD"},
      {"SUB\\X", "STANDARD"},
      {"", "STANDARD"},
      {"        ", "STANDARD"},
      {"BAD*", "STANDARD"},
      // A name typed in lower case names an upper-case file.
      {"lower", "LOWER"},
      {"MixEd12 ", "MIXED12"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportFormatFileStem(c.stored), c.name) << "[" << c.stored << "]";
}

// The title loses its trailing blanks and is then cut, or filled with asterisks, to the item's
// length. The blank inside PART NO stays: 7 characters and 2 asterisks make 9.
TEST(ReportFormatFile, DisplayTextOfAPlacedItem) {
  EXPECT_EQ(ItemDisplayText("NAME          ", 10), "NAME******");
  EXPECT_EQ(ItemDisplayText("NAME          ", 4), "NAME");
  EXPECT_EQ(ItemDisplayText("DESCRIPTION   ", 4), "DESC");
  EXPECT_EQ(ItemDisplayText("PART NO       ", 9), "PART NO**");
  EXPECT_EQ(ItemDisplayText("NAME", 0), "");
}

}  // namespace
}  // namespace zeb
