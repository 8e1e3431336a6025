/*
 * Turns a report format into fixed-length records and back, and builds the blank and standard
 * layouts used when nothing has been placed. Get and Set touch only the one record buffer, so a
 * Read must come before Get, and Set reaches the file only with the next Write. Loading checks the
 * row count first, then takes the titles flag, then the items, whose length limits depend on that
 * flag. Neither loading nor blanking touches the format's name.
 */
#include "report/report_format.h"

#include <algorithm>
#include <utility>

#include "lowlevel/lowlevel.h"
#include "shell/basic_text.h"
#include "store/catalog_format.h"
#include "store/codec.h"

namespace zeb {

void ReportFormatFile::Open(const FileSystem& fs, const std::string& name) {
  file_.Open(fs, name + ".FMT", kFmtRecordLength);
}

void ReportFormatFile::Read(int record) { file_.Read(record, buffer_.data()); }

void ReportFormatFile::Write(int record) { file_.Write(record, buffer_.data()); }

int ReportFormatFile::Get(size_t offset) const { return DecodeInt16(buffer_.data() + offset); }

void ReportFormatFile::Set(size_t offset, int value) { EncodeInt16(value, buffer_.data() + offset); }

std::string ReportFormatFileStem(std::string_view name) {
  std::string stem = TrimRight(std::string(name));
  // DOS keeps the first 8 characters of a file name.
  if (stem.size() > 8) stem.resize(8);
  // The cut can leave a new trailing blank: "MONTHLY REPORT" becomes "MONTHLY " and then
  // "MONTHLY".
  stem = TrimRight(std::move(stem));
  const bool elsewhere = stem.find_first_of(":\\") != std::string::npos;
  if (stem.empty() || elsewhere || ValidFileName(stem + ".FMT") == 0) return std::string(kStandardReportFormat);
  // A new format file gets an upper-case name, as DOS names are; an
  // existing one is found whatever its case.
  UpperCase(stem);
  return stem;
}

void MakeBlankFormat(ReportFormat& format, const ReportLines& lines) {
  format.rows = 1;
  format.includeTitles = false;
  for (int i = 1; i <= kLineCount; ++i) {
    ReportItem& item = format.items[static_cast<size_t>(i)];
    item.length = lines.widths[static_cast<size_t>(i)];
    item.row = 0;
    item.column = 0;
  }
  ReportItem& number = format.items[kEntryNumberItem];
  number.length = kBlankEntryNumberLength;
  number.row = 0;
  number.column = 0;
}

bool HasPlacedItem(const ReportFormat& format) {
  for (int i = 1; i <= kReportItems; ++i) {
    const int row = format.items[static_cast<size_t>(i)].row;
    // A row beyond the format's row count doesn't count as placed, since no report row would print
    // it.
    if (row >= 1 && row <= format.rows) return true;
  }
  return false;
}

ReportFormat StandardLayout(const ReportLines& lines) {
  ReportFormat format;
  MakeBlankFormat(format, lines);
  // Set after MakeBlankFormat, which clears the flag.
  format.includeTitles = true;
  int row = 0;
  for (int i = 1; i <= kLineCount; ++i) {
    const int width = lines.widths[static_cast<size_t>(i)];
    // A line without width uses up no row, so widths 40, 0, 30 land on rows 1, none and 2.
    if (width <= 0 || row >= kMaxReportRows) continue;
    ReportItem& item = format.items[static_cast<size_t>(i)];
    item.row = ++row;
    item.column = 1;
    item.length = width + kTitleExtra;
  }
  format.rows = std::max(row, 1);
  return format;
}

namespace {

// A stored length brought into the limits of the load.
int LoadedLength(int stored, int item, int width, bool titles) {
  int length = stored;
  if (titles) {
    const int limit = (item == kEntryNumberItem ? kEntryNumberWidth : width) + kTitleExtra;
    if (length > limit || length < 1) length = limit;
  } else if (item == kEntryNumberItem) {
    if (length > 7) length = 7;
    if (length < 1) length = 4;
  } else if (length > width || length < 1) {
    length = width;
  }
  // A line of width 0 without titles would end at 0, but a loaded length is at least 1.
  return length < 1 ? 1 : length;
}

}  // namespace

bool ReadReportFormat(ReportFormatFile& file, ReportFormat& format, const ReportLines& lines) {
  file.Read(1);
  const int rows = file.Get(kFmtRowsOffset);
  if (rows < 1 || rows > kMaxReportRows) {
    MakeBlankFormat(format, lines);
    return false;
  }
  format.rows = rows;
  // Read ahead of the items because LoadedLength needs the flag; each Read replaces the buffer, so
  // the row count was taken out before this.
  file.Read(kFmtTitlesRecord);
  format.includeTitles = file.Get(kFmtTitlesOffset) == 1;
  for (int i = 1; i <= kReportItems; ++i) {
    file.Read(i);
    ReportItem& item = format.items[static_cast<size_t>(i)];
    item.length = LoadedLength(file.Get(kFmtLengthOffset), i, lines.widths[static_cast<size_t>(i)],
                               format.includeTitles);
    item.row = file.Get(kFmtRowOffset);
    item.column = file.Get(kFmtColumnOffset);
  }
  return true;
}

void WriteReportFormat(ReportFormatFile& file, const ReportFormat& format) {
  // Item 22 must be written last, as record 23 inherits its bytes from the buffer.
  for (int i = 1; i <= kReportItems; ++i) {
    const ReportItem& item = format.items[static_cast<size_t>(i)];
    file.Set(kFmtLengthOffset, item.length);
    file.Set(kFmtRowOffset, item.row);
    file.Set(kFmtColumnOffset, item.column);
    file.Set(kFmtRowsOffset, format.rows);
    file.Write(i);
  }
  // Offsets 4..9 keep item 22's numbers, just written.
  file.Set(kFmtTitlesOffset, format.includeTitles ? 1 : 0);
  file.Write(kFmtTitlesRecord);
}

std::string ItemDisplayText(std::string_view title, int length) {
  // Also keeps a negative length from turning into a huge size_t below.
  if (length < 1) return {};
  const std::string text = TrimRight(std::string(title));
  const auto n = static_cast<size_t>(length);
  if (text.size() >= n) return text.substr(0, n);
  // "DATE" at length 7 gives "DATE***", at length 3 "DAT".
  return text + std::string(n - text.size(), '*');
}

}  // namespace zeb
