// The catalog format file (stem.SET): line titles and codes, and the
// catalog's own report, search, sort and Quick View settings.
//
// A random-access file of 16-byte records numbered from 1. Every record has
// two fields:
//
//   OFFSET  SIZE  TYPE   DESCRIPTION
//   0       14    text   text field (blank-padded)
//   14      2     Int16  code field
//
// Records 25 and 26 are also seen through a second mapping of the same
// bytes as four Real4 values at offsets 0, 4, 8 and 12.
//
//   RECORD   TEXT FIELD                            CODE FIELD
//   1..21    title of line i                       line code: 0/1 not set, 2 plain,
//                                                  3 indexed, 4 value, 5 indexed and value
//   22       report format name                    2 = a name is stored
//   23       bytes 0-1 Int16 Column Headings       Dashed Line, 1 = ON
//            (1 = ON), bytes 2-13 blanks
//   24       -                                     paper length in lines per page
//   25       bytes 0-3 Real4 next free memo record -
//   26       four Real4: sort flag (1 = sort chain in force), last entry of the chain,
//            first entry of the chain, a fourth value carried for the sort
//   27       -                                     Lock Top Line, 1 = ON
//   28       -                                     Case, 1 = case-insensitive
//   29..38   title of a sorted line                2 = sort level in use, 0 = not
//   39       "UTF-8" (blank-padded)               8: the catalog's text is UTF-8
//            anything else: the catalog's text is CP437 (see below)
//   40       -                                     Quick View width, 2..64
//   41..55   14 characters 30                      "<>" (filler, never read)
//
// Loading replaces invalid values in memory only; it never writes the file.
//
// The character set (record 39). Catalogs hold CP437 text unless record 39
// holds exactly the text "UTF-8" followed by nine blanks and the code 8
// (bytes 55 54 46 2D 38 20 ... 20 08 00); then every line, memo and macro of
// the catalog holds UTF-8. Nothing else ever writes record 39: the setup
// screen and zebdb leave it as zero bytes (a file extended past it) or as
// whatever an older file holds there (the shipped samples: 14 blanks, code
// 0), and all of those read as CP437. A CP437 catalog's record 39 is never
// written, so its format file stays byte for byte as it was; only a change
// from UTF-8 back to CP437 (an empty catalog set up again) writes it, as 16
// zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "store/catalog_store.h"

namespace zeb {

constexpr int kFormatRecordLength = 16;
constexpr int kTitleWidth = 14;
constexpr size_t kFormatTextOffset = 0;
constexpr size_t kFormatCodeOffset = 14;

constexpr int kRecordReportFormat = 22;
constexpr int kRecordReportOptions = 23;
constexpr int kRecordPaperLength = 24;
constexpr int kRecordNextFreeMemo = 25;
constexpr int kRecordSortState = 26;
constexpr int kRecordLockTopLine = 27;
constexpr int kRecordCase = 28;
constexpr int kRecordFirstSortLevel = 29;
constexpr int kRecordLastSortLevel = 38;
constexpr int kRecordCharset = 39;
constexpr int kRecordQuickViewWidth = 40;
constexpr int kRecordFirstFiller = 41;
constexpr int kRecordLastFiller = 55;

// Line codes.
constexpr int kCodePlain = 2;
constexpr int kCodeIndexed = 3;
constexpr int kCodeValue = 4;
constexpr int kCodeIndexedValue = 5;
constexpr int kMaxIndexedLines = 11;  // lines that keep code 3
// The code field of a sort level record (29 to 38) in use.
constexpr int kCodeSortLevelInUse = 2;
// The code field of record 22 when a report format name is stored.
constexpr int kCodeNameStored = 2;
// The filler records 41 to 55: this character in the text field, "<>" in
// the code field.
constexpr uint8_t kFillerTitleChar = 30;

// Record 39 of a UTF-8 catalog: this text (blank-padded) and this code.
inline constexpr std::string_view kCharsetUtf8Text = "UTF-8";
constexpr int kCodeCharsetUtf8 = 8;

// The character set of a catalog's stored text.
enum class TextCharset {
  kCp437,  // code page 437, one byte a character (every catalog the setup screen made before)
  kUtf8,   // UTF-8: a line's width stays its width in bytes
};
// "CP437" or "UTF-8", as screens and tools name it.
std::string_view CharsetName(TextCharset charset);

inline constexpr std::string_view kNotSetTitle = "NOT SET       ";
inline constexpr std::string_view kEntryNumberTitle = "ENTRY NUMBER  ";
inline constexpr std::string_view kStandardReportFormat = "STANDARD";

// One record's 16 bytes with both of its mappings.
class FormatRecord {
 public:
  // The two fields.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes_.data()), kTitleWidth); }
  void SetText(std::string_view text);
  int Code() const;
  void SetCode(int code);
  // The second mapping: Real4 value k = 0..3 at offset 4k.
  double Value(int k) const;
  void SetValue(int k, double v);

  std::array<uint8_t, kFormatRecordLength>& Bytes() { return bytes_; }
  const std::array<uint8_t, kFormatRecordLength>& Bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kFormatRecordLength> bytes_{};
};

class CatalogFormat {
 public:
  CatalogFormat();

  // Opens stem + ".SET" with 16-byte records, creating an empty file when
  // none exists.
  void OpenFormatFile(const FileSystem& fs, std::string_view stem);
  // The same for a format file named in full (stem + ".SET").
  void OpenFormatFileNamed(const FileSystem& fs, std::string_view fileName);
  void CloseFormatFile() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }

  // All load rules: the line rules, the settings and the sort state.
  void LoadFormat();
  // Line rules: codes and titles of lines 1..21 (at most 11 lines keep code
  // 3), HasIndexedLines, title 22.
  void LoadLineRules();
  // Settings records 22, 40, 23, 24, 27 and 28.
  void LoadSettings();
  // Record 26: the sort flag and the ends of the sort chain.
  void LoadSortState();
  // Record 39: the catalog's character set (also kept in Charset).
  TextCharset ReadCharset();

  // Reads or writes record r through the record buffer.
  void ReadFormatRecord(int r);
  void WriteFormatRecord(int r);
  FormatRecord& Record() { return record_; }
  const FormatRecord& Record() const { return record_; }

  // Record 25: the next free memo record (a value below 1 counts as 1).
  double ReadNextFreeMemo();
  // Stores the next free memo record in bytes 0-3 of record 25 and blanks
  // in bytes 4-13; the code field stays as it is.
  void WriteNextFreeMemo(double next);
  // Stores SortFlag, SortLast and SortFirst as the first three values of
  // record 26; the fourth value stays as it is on disk.
  void WriteSortState();

  // The writers of the settings records: each stores what it names into its
  // record and leaves the rest of the record as it is on disk. Screens
  // change the format file only through these (and the ones above).
  void WritePaperLength();     // PaperLength into record 24's code field
  void WriteDashedLine();      // DashedLine into record 23's code field (1 = ON)
  void WriteColumnHeadings();  // ColumnHeadings into record 23: bytes 0-1 Int16 (1 = ON), blanks in 2-13
  void WriteLockTopLine();     // LockTopLine into record 27's code field (1 = ON)
  void WriteCase();            // Case into record 28's code field
  // Record 26's sort flag alone (1 on, 0 off), the chain's ends kept.
  void WriteSortFlag(int flag);
  // Record 26's flag and the chain's ends as given, the fourth value kept.
  void WriteSortRecord(int flag, double last, double first);
  // Record 26 says the sort chain is in force: it is switched off there
  // (the chain's ends kept) and in SortFlag. False, and nothing written,
  // when it was not on.
  [[nodiscard]] bool WriteSortOff();
  // Sort level `level` (1 to 10, record 28 + level): the line title sorted
  // on and code 2 (in use).
  void WriteSortLevel(int level, std::string_view title);
  // Every sort level out of use (code 0); their titles stay.
  void ClearSortLevels();
  // Line record `line` (1 to 21) written whole: the title (blank-padded or
  // cut to 14) and the line code.
  void WriteLine(int line, std::string_view title, int code);
  // Record 22: the report format name and code 2 (a name is stored); the
  // rest of the record as on disk. ReportFormatName becomes the stored name.
  void WriteReportFormatName(std::string_view name);
  // The filler records 41 to 55, written whole.
  void WriteFiller();
  // Record 39 says `charset`: "UTF-8" and code 8 for UTF-8; for CP437 the
  // record is left as it is when it already reads as CP437, else written
  // as 16 zero bytes. Charset becomes `charset`.
  void WriteCharset(TextCharset charset);
  bool IsUtf8() const { return Charset == TextCharset::kUtf8; }

  // A value line has code 4 or 5; an indexed line code 3 or 5.
  bool IsValueLine(int line) const { return Code(line) > kCodeIndexed; }
  bool IsIndexedLine(int line) const { return Code(line) == kCodeIndexed || Code(line) == kCodeIndexedValue; }

  // The state the load fills. Titles 1..22 (14 characters each), codes 1..21;
  // index 0 is unused.
  std::array<std::string, 23> LineTitle;
  std::array<int, 22> LineCode{};
  bool HasIndexedLines = false;

  std::string ReportFormatName{kStandardReportFormat};  // record 22's text field as stored, or "STANDARD"
  int QuickViewWidth = 64;       // record 40
  bool DashedLine = false;       // record 23 code field
  bool ColumnHeadings = false;   // record 23 bytes 0-1
  int PaperLength = 60;          // record 24
  bool LockTopLine = false;      // record 27
  int Case = 0;                  // record 28: 1 = case-insensitive
  TextCharset Charset = TextCharset::kCp437;  // record 39

  int SortFlag = 0;              // record 26 value 1: 1 = sort chain in force
  double SortLast = 1;           // record 26 value 2: last entry of the chain
  double SortFirst = 1;          // record 26 value 3: first entry of the chain
  double SortWalkStart = 1;      // where a chain walk returns to (a copy of SortFirst)
  // The chain's ends as entry numbers. The values above stay as stored, so
  // that a rewrite of record 26 keeps what it does not change.
  EntryNumber SortLastEntry() const { return EntryNumberOf(SortLast); }
  EntryNumber SortFirstEntry() const { return EntryNumberOf(SortFirst); }
  EntryNumber SortWalkStartEntry() const { return EntryNumberOf(SortWalkStart); }
  double SortFourth = 0;         // record 26 value 4, carried for the sort

 private:
  int Code(int line) const { return line >= 1 && line <= kLineCount ? LineCode[line] : 0; }
  // Record r with its code field set to `code`, its text kept.
  void WriteCode(int r, int code);

  RecordFile file_;
  FormatRecord record_;
};

// "ON" or "OFF", as the settings are shown.
inline std::string_view OnOffText(bool on) { return on ? "ON" : "OFF"; }

// The bare file name of a catalog stem: what follows its last ":" or "\".
std::string BareName(std::string_view stem);
// True when the bare name holds one of the digits 1 to 9 ("0" is allowed).
[[nodiscard]] bool NameHasDigit(std::string_view stem);
// The index file name (stem padded with X to 8 characters, its last two the
// line number), without extension, of a line of a catalog stem: the rule of
// platform/catalog_names.h, which the journal checks its files by.
std::string IndexFileName(std::string_view stem, int line);

}  // namespace zeb
