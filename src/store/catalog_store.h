// The entry file (stem.DAT): a catalog's entries and its header.
//
// A random-access file of fixed-length records numbered from 1. Record 1 is
// the header; entry n is record n + 1.
//
// Header (record 1). Only bytes 0-51 mean something; the rest of the record
// is never read, and a rewrite of the header leaves it as it was.
//
//   OFFSET        SIZE  TYPE   DESCRIPTION
//   0             4     Real4  entry count: number of the last entry (deleted ones included)
//   4 + 2(i - 1)  2     Int16  width of line i, i = 1..21 (offsets 4 to 45); 0..64
//   46            2     Int16  record length of the file in bytes (17..1361)
//   48            2     Int16  reserved: read and ignored, never written
//   50            2     Int16  reserved: read and ignored, never written
//
// Entry record (record n + 1). W(i) is the width of line i, 0 when the line
// does not exist. The fields follow each other without gaps:
//
//   FIELD   OFFSET               SIZE  TYPE   DESCRIPTION
//   0       0                    4     Real4  status: 2 saved, 9 deleted, 0 never filled in
//   1..21   4 + W(1)+..+W(i-1)   W(i)  text   line i, blank-padded
//   22      4 + S                4     Real4  next entry of the sort chain      (S = W(1)+..+W(21))
//   23      8 + S                4     Real4  previous entry of the sort chain
//   24      12 + S               4     Real4  memo reference: r >= 1 memo record r;
//                                             0 none; -r erased memo whose record r is reused
//   -       16 + S               1     -      spare byte, never read or written
//
// Record length = 17 + S. The format setup screen writes at least 54.
//
// Opening reads the header through a 54-byte record, then reopens the file
// with the header's record length. A damaged header opens with replacement
// values: widths outside 1..64 are missing lines, a record length above 1361
// is 1361, a negative count is 0. A record length too short for the fields
// is a run-time failure of the open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "store/codec.h"

namespace zeb {

constexpr int kLineCount = 21;        // lines 1..21 of an entry
constexpr int kFieldCount = 25;       // status, 21 lines, next, previous, memo
constexpr int kMaxLineWidth = 64;
constexpr int kMaxRecordLength = 1361;  // 17 + 21 * 64
constexpr int kHeaderOpenLength = 54;   // record length of the first open
constexpr int kHeaderBytes = 52;        // bytes of the header that mean something

// Header offsets.
constexpr size_t kHeaderCountOffset = 0;
constexpr size_t kHeaderWidthsOffset = 4;         // Int16 per line, line i at 4 + 2(i - 1)
constexpr size_t kHeaderRecordLengthOffset = 46;  // Int16
constexpr size_t kHeaderReserved1Offset = 48;     // Int16, ignored
constexpr size_t kHeaderReserved2Offset = 50;     // Int16, ignored

// Field numbers of an entry record.
constexpr int kStatusField = 0;
constexpr int kNextField = 22;
constexpr int kPreviousField = 23;
constexpr int kMemoField = 24;

// Entry status values.
constexpr int kStatusEmpty = 0;
constexpr int kStatusSaved = 2;
constexpr int kStatusDeleted = 9;

// The header's values as stored, before any replacement rule.
struct EntryHeader {
  double count = 0;                    // offset 0
  std::array<int, 25> integers{};      // [i] = Int16 at 4 + 2(i - 1), i = 1..24; [0] unused
  int recordLength() const { return integers[22]; }  // offset 46
};

// Reads the 52 meaningful bytes of a header.
EntryHeader DecodeEntryHeader(const uint8_t* header);
// Stores line widths 1..21 and the record length into a header, leaving the
// count and the reserved integers as they are (what the setup screen writes).
void EncodeHeaderLayout(const std::array<int, kLineCount + 1>& widths, int recordLength, uint8_t* header);

// What the end check did.
struct EndCheckResult {
  int repaired = 0;      // counts stored
  bool stopped = false;  // the progress callback asked to stop (Esc)
};

class CatalogStore {
 public:
  CatalogStore();

  // Runs the opening sequence on stem + ".DAT", creating an empty file when
  // none exists. Raises a RuntimeFailure when the header's record length is
  // shorter than the fields of its widths.
  void OpenEntryFile(const FileSystem& fs, std::string_view stem);
  void CloseEntryFile();
  bool isOpen() const { return file_.isOpen(); }

  // Reads entry n (record n + 1) into the record buffer; a record past the
  // end of the file reads as zero bytes. An entry number below 1 would be
  // the header and is refused (bad record number, 63).
  void ReadEntry(EntryNumber n);
  // Entry n's bytes as the file holds them, without reading them into the
  // record buffer (which is not touched): valid until the next read, write
  // or reopen. For a walk that reads only some entries in full.
  const uint8_t* PeekEntry(EntryNumber n);
  // Writes the record buffer as entry n (record n + 1).
  void WriteEntry(EntryNumber n);
  // Stores `count` in bytes 0-3 of the header; the rest of the header
  // record stays as it is on disk. The record buffer is not touched. A count
  // above 2^24 that Real4 cannot hold is stored as the next lower Real4, so
  // that the stored count can lag but never runs ahead of the entries (the
  // end check takes lagging entries in).
  void WriteCount(EntryNumber count);
  // Saves the record buffer as a new entry with the number CurrentEntry:
  // the record first, then the count, then CurrentEntry and EntryCount
  // advance. A crash between the two writes leaves an entry the count does
  // not cover, which the next end check takes in.
  void WriteNewEntry();

  // The end check, run when the main screen is drawn afresh: while the
  // entry after the last counted one holds a status of 2 to 12, the count is
  // moved up to it. After each repair `progress` is called with the number
  // to show (" SEARCHING ########," with the repaired count + 1); it returns
  // false when the user pressed Esc, which stops the check. Reads through its
  // own buffer: the record buffer is not touched.
  using EndCheckProgress = std::function<bool(EntryNumber shown)>;
  [[nodiscard]] EndCheckResult RunEndCheck(const EndCheckProgress& progress = {});

  // Field access to the record buffer. Lines are 1..21; a line of width 0
  // (or a number outside 1..21) has the empty text.
  std::string LineText(int line) const;
  std::string_view LineView(int line) const;  // valid until the next read or reopen
  void SetLineText(int line, std::string_view text);
  double Status() const { return RealField(kStatusField); }
  void SetStatus(double v) { SetRealField(kStatusField, v); }
  // The sort chain's links, as entry numbers (EntryNumberOf the stored values).
  EntryNumber Next() const { return EntryNumberOf(RealField(kNextField)); }
  void SetNext(EntryNumber n) { SetRealField(kNextField, static_cast<double>(n)); }
  EntryNumber Previous() const { return EntryNumberOf(RealField(kPreviousField)); }
  void SetPrevious(EntryNumber n) { SetRealField(kPreviousField, static_cast<double>(n)); }
  double Memo() const { return RealField(kMemoField); }
  void SetMemo(double v) { SetRealField(kMemoField, v); }
  // The status rounded to a whole number, as every reader of it takes it.
  int StatusValue() const;
  // The same for the bytes of a record (the status is its first field).
  static int StatusValueOf(const uint8_t* record);
  // Fills the record buffer with zero bytes (an entry never filled in).
  void ClearRecord();

  const uint8_t* RecordBytes() const { return record_.data(); }
  uint8_t* RecordBytes() { return record_.data(); }

  // State filled by the opening sequence.
  // W(0..24): 4, the 21 line widths, 4, 4, 4.
  const std::array<int, kFieldCount>& LineWidths() const { return widths_; }
  int LineWidth(int field) const { return field >= 0 && field < kFieldCount ? widths_[field] : 0; }
  // Byte offset of field 0..24 in the record.
  int FieldOffset(int field) const { return offsets_[field]; }
  int RecordLength() const { return recordLength_; }
  EntryNumber EntryCount() const { return entryCount_; }
  // Whether n is the number of an entry of the file (1 to EntryCount).
  bool HoldsEntry(EntryNumber n) const { return n >= 1 && n <= entryCount_; }
  void SetEntryCount(EntryNumber count) { entryCount_ = count; }
  EntryNumber CurrentEntry() const { return currentEntry_; }
  void SetCurrentEntry(EntryNumber n) { currentEntry_ = n; }
  bool FormatSetUp() const { return formatSetUp_; }
  // What the file held when it was opened: the whole entries after the
  // header, and whether it ends inside an entry. A file shorter than its
  // count has lost entries (they read as zero bytes).
  EntryNumber EntriesInFile() const { return entriesInFile_; }
  bool EndsInsideEntry() const { return endsInsideEntry_; }

  // The open file, for bulk operations (write batching).
  RecordFile& File() { return file_; }

 private:
  double RealField(int field) const;
  void SetRealField(int field, double v);
  void MapFields();
  int64_t RecordNumber(EntryNumber entry) const;  // raises for entries below 1
  int64_t MaxRecord() const;

  RecordFile file_;
  std::array<int, kFieldCount> widths_{};
  std::array<int, kFieldCount + 1> offsets_{};
  int recordLength_ = 0;
  EntryNumber entryCount_ = 0;
  EntryNumber currentEntry_ = 1;
  bool formatSetUp_ = false;
  EntryNumber entriesInFile_ = 0;
  bool endsInsideEntry_ = false;
  std::vector<uint8_t> record_;   // the record buffer
  std::vector<uint8_t> scratch_;  // header and end-check reads
};

}  // namespace zeb
