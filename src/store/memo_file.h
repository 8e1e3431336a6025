// The memo file (name + ".MEM"): the memos of a catalog's entries.
//
// A random-access file of 1420-byte records numbered from 1; one record
// holds one memo of 20 lines:
//
//   OFFSET          SIZE  DESCRIPTION
//   71 * (k - 1)    71    memo line k, k = 1..20 (code page 437, blank-padded;
//                         a character 255 as the last non-blank one ends a paragraph)
//
// An entry points at its memo through its memo reference (r >= 1: record r;
// 0: none; -r: an erased memo whose record r the entry's next memo reuses).
// The next free record number is record 25 of the catalog format file.
// Records are handed out in increasing order and never taken back, so the
// file only grows.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "store/codec.h"

namespace zeb {

class CatalogFormat;
class CatalogStore;

constexpr int kMemoLineCount = 20;
constexpr int kMemoLineWidth = 71;
constexpr int kMemoRecordLength = kMemoLineCount * kMemoLineWidth;  // 1420

using MemoLines = std::array<std::string, kMemoLineCount>;

class MemoFile {
 public:
  // Closes and reopens the memo file with 1420-byte records, creating an
  // empty file when none exists.
  void OpenMemoFile(const FileSystem& fs, std::string_view memoFileName);
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }

  // The 20 lines of record r (71 characters each); blank lines for a record
  // past the end of the file. Record numbers are rounded to whole numbers;
  // one below 1 raises a bad record number (63).
  MemoLines ReadMemo(double r);
  // Stores the 20 lines as record r, each cut or blank-padded to 71.
  void WriteMemo(double r, const MemoLines& lines);

 private:
  int64_t RecordNumber(double r) const;
  RecordFile file_;
};

// Returns the next free memo record and advances it (record 25).
double AllocateMemo(CatalogFormat& format);

// The record a memo is saved in, for an entry with memo reference
// `reference` when the next free record is `nextFree`: the entry's own
// record when it has a memo (reference above 0.5), the erased memo's record
// when the reference is negative, otherwise the next free one.
double ChooseMemoRecord(double reference, double nextFree);

// Saves `lines` as the memo of entry `entry`: chooses the record, writes the
// memo, sets the entry's status to 2 and its memo reference to the record,
// writes the entry, and stores the next free record number in record 25
// (advanced when the next free record was used). Returns the record. The
// entry is read into the store's record buffer first.
double SaveMemo(CatalogStore& store, CatalogFormat& format, MemoFile& memo, EntryNumber entry, const MemoLines& lines);

}  // namespace zeb
