// The report format: where each catalog line (items 1..21) and the entry
// number (item 22) are printed, and the file name.FMT that holds it.
//
// File name.FMT, in the current directory: fixed-length records of 12 bytes
// numbered from 1; every number is a 16-bit little-endian signed integer.
//
// Records 1..22, one per item:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       2     not used (written as the record buffer holds it)
//   2       2     report length of the item (characters printed)
//   4       2     report row (0 = not placed, else 1..report rows)
//   6       2     report column of the first printed character (from 1)
//   8       2     report rows of the format (the same in every record;
//                 read from record 1 only)
//   10      2     not used (written as the record buffer holds it)
//
// Record 23:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       2     not used
//   2       2     include titles flag (1 = each value follows its title)
//   4       6     what record 22 held at offsets 4..9 when the file was
//                 saved (item 22's row and column, the report rows)
//   10      2     not used
//
// The file is read and written through one 12-byte record buffer, as the
// program has always done: a write sends the whole buffer, so the unused
// bytes of a record are those of the record last read or written (zero in a
// file this program made), and record 23 carries item 22's numbers at
// offsets 4..9. A saved format is 23 records, 276 bytes.
//
// A file whose record 1 holds report rows outside 1..21 (also an empty or
// new file) is the blank format. Lengths outside the limits of the load are
// brought into them; rows and columns are used as stored, and every use of
// them is range-checked (the occupancy grid, the screen, the printer).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zeb {

constexpr int kFmtRecordLength = 12;
constexpr size_t kFmtLengthOffset = 2;    // records 1..22
constexpr size_t kFmtRowOffset = 4;       // records 1..22
constexpr size_t kFmtColumnOffset = 6;    // records 1..22
constexpr size_t kFmtRowsOffset = 8;      // records 1..22
constexpr size_t kFmtTitlesOffset = 2;    // record 23
constexpr int kFmtTitlesRecord = 23;
constexpr int kFmtRecordCount = 23;

constexpr int kReportItems = 22;          // items 1..21 the lines, 22 the entry number
constexpr int kEntryNumberItem = 22;
constexpr int kEntryNumberWidth = 4;      // item 22's width when titles are included
constexpr int kMaxReportRows = 21;
constexpr int kTitleExtra = 16;           // a 14-character title and ": "
constexpr int kMaxEditLength = 72;        // the longest length the editor sets
constexpr int kBlankEntryNumberLength = 8;

// One item of the format.
struct ReportItem {
  int length = 0;  // characters printed (at least 1 after a load)
  int row = 0;     // 0 = not placed, else the report row
  int column = 0;  // the report column of the first printed character, from 1
  bool placed() const { return row > 0; }
};

// The current report format, shared by the editor and the report output.
struct ReportFormat {
  std::string name;            // the format name, at most 8 characters, no trailing blanks
  int rows = 1;                // report rows every entry takes, 1..21
  bool includeTitles = false;  // each value is preceded by its 14-character title and ": "
  std::array<ReportItem, kReportItems + 1> items{};  // items[1..22]; [0] unused

  // Whether item i (1..22) is printed on report row r (1..rows).
  bool OnRow(int i, int r) const { return items[static_cast<size_t>(i)].row == r; }
};

// The report format file with its one record buffer.
class ReportFormatFile {
 public:
  // Opens name + ".FMT" (created empty when missing).
  void Open(const FileSystem& fs, const std::string& name);
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }

  void Read(int record);   // into the buffer
  void Write(int record);  // the whole buffer
  int Get(size_t offset) const;
  void Set(size_t offset, int value);
  const std::array<uint8_t, kFmtRecordLength>& buffer() const { return buffer_; }

 private:
  RecordFile file_;
  std::array<uint8_t, kFmtRecordLength> buffer_{};
};

// The name a format is loaded under: trailing blanks dropped and cut to 8
// characters; "STANDARD" when the name with ".FMT" is not a valid file name
// or names another directory or drive (it must lie in the current
// directory).
std::string ReportFormatFileStem(std::string_view name);

// The widths and titles the format's items are checked against: widths[i]
// and titles[i] for lines 1..21 (index 0 unused); item 22 is the entry
// number.
struct ReportLines {
  std::array<int, kReportItems + 1> widths{};
  std::array<std::string, kReportItems + 1> titles{};
};

// Makes `format` the blank format for these lines: one report row, no
// titles, nothing placed, every line's length its width, the entry number
// 8 long.
void MakeBlankFormat(ReportFormat& format, const ReportLines& lines);

// Whether some item is placed on one of the format's report rows, so that
// the format prints something of its own.
bool HasPlacedItem(const ReportFormat& format);

// The standard layout reports use while the format has no item placed:
// each line with a width on a report row of its own, in line order, at
// column 1 with its title ("TITLE         : text"); the entry number is not
// printed. One row per such line (one row when there is none).
ReportFormat StandardLayout(const ReportLines& lines);

// Reads the open file into `format` (step by step as the load rules say).
// Returns false when the file holds the blank format.
[[nodiscard]] bool ReadReportFormat(ReportFormatFile& file, ReportFormat& format, const ReportLines& lines);

// Writes records 1..23 of `format` through the buffer.
void WriteReportFormat(ReportFormatFile& file, const ReportFormat& format);

// The text the editor shows for a placed item: the title without trailing
// blanks, cut to the length, or followed by "*" up to the length.
std::string ItemDisplayText(std::string_view title, int length);

}  // namespace zeb
