/*
 * Keeps a catalog's format file and its settings in memory in step, one 16-byte record at a time.
 * Loads and writes share the single buffer record_, so each read or write replaces what the buffer
 * held before. After the file is opened, LoadFormat fills the public members and swaps unusable
 * values for defaults without writing them back. Most writers read their record first, change one
 * field and write it back, so the neighbouring fields survive. Line records and fillers are
 * instead built from an empty record.
 */
#include "store/catalog_format.h"

#include <algorithm>

#include "platform/catalog_names.h"
#include "store/codec.h"

namespace zeb {

namespace {

// Valid ranges of the settings; values outside them load as the default.
constexpr int kMinQuickViewWidth = 2, kMaxQuickViewWidth = 64, kDefaultQuickViewWidth = 64;
constexpr int kMinPaperLength = 4, kMaxPaperLength = 500, kDefaultPaperLength = 60;
// The lower bound is the single-precision 0.7 that a stored Real4 0.7 equals.
constexpr double kMinChainEntry = 0.7f, kMaxChainEntry = 10'000'000;
// A stored report format name must start with a character of these codes.
constexpr int kMinNameStart = 33, kMaxNameStart = 154;

// An entry number outside the range becomes 1, the first entry: 0 from a blank record gives 1, and
// so does 20,000,000.
double ChainEntry(double v) { return (v < kMinChainEntry || v > kMaxChainEntry) ? 1 : v; }

}  // namespace

void FormatRecord::SetText(std::string_view text) { EncodeText(text, bytes_.data() + kFormatTextOffset, kTitleWidth); }

int FormatRecord::Code() const { return DecodeInt16(bytes_.data() + kFormatCodeOffset); }

void FormatRecord::SetCode(int code) { EncodeInt16(code, bytes_.data() + kFormatCodeOffset); }

// The mask keeps the index within the four values, so an offset can't pass byte 12: k = 5 reads
// value 1 at offset 4.
double FormatRecord::Value(int k) const { return DecodeReal4(bytes_.data() + 4 * (k & 3)); }

void FormatRecord::SetValue(int k, double v) { EncodeReal4(v, bytes_.data() + 4 * (k & 3)); }

CatalogFormat::CatalogFormat() {
  LineTitle.fill(std::string(kNotSetTitle));
  LineTitle[22] = std::string(kEntryNumberTitle);
}

void CatalogFormat::OpenFormatFile(const FileSystem& fs, std::string_view stem) {
  OpenFormatFileNamed(fs, std::string(stem) + ".SET");
}

void CatalogFormat::OpenFormatFileNamed(const FileSystem& fs, std::string_view fileName) {
  file_.Open(fs, fileName, kFormatRecordLength);
}

void CatalogFormat::ReadFormatRecord(int r) { file_.Read(r, record_.Bytes().data()); }

void CatalogFormat::WriteFormatRecord(int r) { file_.Write(r, record_.Bytes().data()); }

void CatalogFormat::LoadFormat() {
  LoadLineRules();
  LoadSettings();
  LoadSortState();
}

// Only lines with code 3 count towards the limit, as the counter moves only when the first test
// holds. With twelve such lines, the twelfth loads as plain (2) but keeps its title; code 5 lines
// are neither counted nor demoted.
void CatalogFormat::LoadLineRules() {
  int indexed = 0;
  HasIndexedLines = false;
  for (int i = 1; i <= kLineCount; ++i) {
    ReadFormatRecord(i);
    int code = record_.Code();
    if (code == kCodeIndexed && ++indexed > kMaxIndexedLines) code = kCodePlain;
    LineCode[i] = code;
    LineTitle[i] = code > 1 ? record_.Text() : std::string(kNotSetTitle);
    // Tests the code after any demotion.
    if (code == kCodeIndexed || code == kCodeIndexedValue) HasIndexedLines = true;
  }
  LineTitle[22] = std::string(kEntryNumberTitle);
}

void CatalogFormat::LoadSettings() {
  ReadFormatRecord(kRecordReportFormat);
  ReportFormatName = record_.Code() == kCodeNameStored ? record_.Text() : std::string(kStandardReportFormat);
  // The cast matters where char is signed: codes 128 to 154 would turn negative there and fail the
  // lower bound.
  const auto first = static_cast<unsigned char>(ReportFormatName[0]);
  if (first < kMinNameStart || first > kMaxNameStart) ReportFormatName = std::string(kStandardReportFormat);

  ReadFormatRecord(kRecordQuickViewWidth);
  QuickViewWidth = record_.Code();
  if (QuickViewWidth < kMinQuickViewWidth || QuickViewWidth > kMaxQuickViewWidth)
    QuickViewWidth = kDefaultQuickViewWidth;

  ReadFormatRecord(kRecordReportOptions);
  DashedLine = record_.Code() == 1;
  // Both options come from the one read of record 23, so no other record may be read in between.
  ColumnHeadings = DecodeInt16(record_.Bytes().data()) == 1;

  ReadFormatRecord(kRecordPaperLength);
  PaperLength = record_.Code();
  if (PaperLength < kMinPaperLength || PaperLength > kMaxPaperLength) PaperLength = kDefaultPaperLength;

  ReadFormatRecord(kRecordLockTopLine);
  LockTopLine = record_.Code() == 1;

  ReadFormatRecord(kRecordCase);
  Case = record_.Code() == 1 ? 1 : 0;

  ReadCharset();
}

namespace {

// Record 39 as a UTF-8 catalog holds it.
FormatRecord Utf8CharsetRecord() {
  FormatRecord r;
  r.SetText(kCharsetUtf8Text);
  r.SetCode(kCodeCharsetUtf8);
  return r;
}

}  // namespace

std::string_view CharsetName(TextCharset charset) {
  return charset == TextCharset::kUtf8 ? "UTF-8" : "CP437";
}

TextCharset CatalogFormat::ReadCharset() {
  ReadFormatRecord(kRecordCharset);
  // All 16 bytes must match, so a record with the right text but another code, or with other
  // padding, reads as CP437.
  Charset = record_.Bytes() == Utf8CharsetRecord().Bytes() ? TextCharset::kUtf8 : TextCharset::kCp437;
  return Charset;
}

void CatalogFormat::WriteCharset(TextCharset charset) {
  // ReadCharset also sets Charset to what the file holds, which is why the member is set again at
  // the end.
  if (ReadCharset() != charset) {
    record_ = charset == TextCharset::kUtf8 ? Utf8CharsetRecord() : FormatRecord();
    WriteFormatRecord(kRecordCharset);
  }
  Charset = charset;
}

void CatalogFormat::LoadSortState() {
  ReadFormatRecord(kRecordSortState);
  SortFlag = RoundWhole(record_.Value(0)) == 1 ? 1 : 0;
  SortLast = ChainEntry(record_.Value(1));
  SortFirst = ChainEntry(record_.Value(2));
  // Copied after the range check, so a walk never starts from an entry number the check refused.
  SortWalkStart = SortFirst;
  SortFourth = record_.Value(3);
}

double CatalogFormat::ReadNextFreeMemo() {
  ReadFormatRecord(kRecordNextFreeMemo);
  const double next = RoundWhole(record_.Value(0));
  // A zeroed record gives 0 and so returns 1, as record numbers start at 1.
  return next < 1 ? 1 : next;
}

void CatalogFormat::WriteNextFreeMemo(double next) {
  ReadFormatRecord(kRecordNextFreeMemo);
  record_.SetValue(0, next);
  // Blanks the ten bytes after the Real4, 4 to 13, and stops short of the code field.
  EncodeText("", record_.Bytes().data() + 4, kTitleWidth - 4);
  WriteFormatRecord(kRecordNextFreeMemo);
}

void CatalogFormat::WriteSortState() { WriteSortRecord(SortFlag, SortLast, SortFirst); }

// The read must come first: the whole record is written back, and without it the text of whichever
// record was last in the buffer would go into this one.
void CatalogFormat::WriteCode(int r, int code) {
  ReadFormatRecord(r);
  record_.SetCode(code);
  WriteFormatRecord(r);
}

void CatalogFormat::WritePaperLength() { WriteCode(kRecordPaperLength, PaperLength); }
void CatalogFormat::WriteDashedLine() { WriteCode(kRecordReportOptions, DashedLine ? 1 : 0); }
void CatalogFormat::WriteLockTopLine() { WriteCode(kRecordLockTopLine, LockTopLine ? 1 : 0); }
void CatalogFormat::WriteCase() { WriteCode(kRecordCase, Case); }

// Shares record 23 with WriteDashedLine; each keeps the other's setting by reading the record
// before changing it.
void CatalogFormat::WriteColumnHeadings() {
  ReadFormatRecord(kRecordReportOptions);
  auto& bytes = record_.Bytes();
  EncodeInt16(ColumnHeadings ? 1 : 0, bytes.data());
  for (size_t k = 2; k < kFormatCodeOffset; ++k) bytes[k] = ' ';
  WriteFormatRecord(kRecordReportOptions);
}

// Changes the file only; the SortFlag member keeps its value until it is set or loaded again.
void CatalogFormat::WriteSortFlag(int flag) {
  ReadFormatRecord(kRecordSortState);
  record_.SetValue(0, flag);
  WriteFormatRecord(kRecordSortState);
}

void CatalogFormat::WriteSortRecord(int flag, double last, double first) {
  ReadFormatRecord(kRecordSortState);
  record_.SetValue(0, flag);
  record_.SetValue(1, last);
  record_.SetValue(2, first);
  WriteFormatRecord(kRecordSortState);
}

bool CatalogFormat::WriteSortOff() {
  ReadFormatRecord(kRecordSortState);
  if (record_.Value(0) != 1) return false;
  record_.SetValue(0, 0);
  WriteFormatRecord(kRecordSortState);
  SortFlag = 0;
  return true;
}

void CatalogFormat::WriteSortLevel(int level, std::string_view title) {
  // Level 1 is record 29 and level 10 record 38. The level isn't checked here, and 11 would land
  // on record 39, the character set.
  const int r = kRecordFirstSortLevel + level - 1;
  ReadFormatRecord(r);
  record_.SetText(title);
  record_.SetCode(kCodeSortLevelInUse);
  WriteFormatRecord(r);
}

void CatalogFormat::ClearSortLevels() {
  for (int r = kRecordFirstSortLevel; r <= kRecordLastSortLevel; ++r) WriteCode(r, 0);
}

void CatalogFormat::WriteLine(int line, std::string_view title, int code) {
  // Starting from an empty record leaves nothing of the old line. LineTitle and LineCode don't
  // change until LoadLineRules runs.
  record_ = FormatRecord();
  record_.SetText(title);
  record_.SetCode(code);
  WriteFormatRecord(line);
}

void CatalogFormat::WriteReportFormatName(std::string_view name) {
  ReadFormatRecord(kRecordReportFormat);
  record_.SetCode(kCodeNameStored);
  record_.SetText(name);
  WriteFormatRecord(kRecordReportFormat);
  // Taken back from the record so that it has the same 14-character form a load would give.
  ReportFormatName = record_.Text();
}

void CatalogFormat::WriteFiller() {
  record_ = FormatRecord();
  std::fill(record_.Bytes().begin(), record_.Bytes().begin() + kTitleWidth, kFillerTitleChar);
  record_.Bytes()[kFormatCodeOffset] = '<';
  record_.Bytes()[kFormatCodeOffset + 1] = '>';
  // The same buffer goes out fifteen times, since writing doesn't need it rebuilt.
  for (int r = kRecordFirstFiller; r <= kRecordLastFiller; ++r) WriteFormatRecord(r);
}

std::string BareName(std::string_view stem) { return CatalogBareName(stem); }

bool NameHasDigit(std::string_view stem) {
  const std::string bare = BareName(stem);
  // Only the bare name is searched, so a digit in the path doesn't count: "C:\DATA1\BOOKS" gives
  // false, "BOOKS2" true and "BOOKS0" false.
  return std::any_of(bare.begin(), bare.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string IndexFileName(std::string_view stem, int line) { return CatalogIndexName(stem, line); }

}  // namespace zeb
