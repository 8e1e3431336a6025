/*
 * Reads and writes memos as fixed-length records and decides which record a memo gets. An entry's
 * memo reference and the next free number kept by CatalogFormat together determine that record;
 * SaveMemo updates all three places.
 */
#include "store/memo_file.h"

#include <cstring>

#include "platform/errors.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"

namespace zeb {

void MemoFile::OpenMemoFile(const FileSystem& fs, std::string_view memoFileName) {
  file_.Close();
  file_.Open(fs, memoFileName, kMemoRecordLength);
}

int64_t MemoFile::RecordNumber(double r) const {
  const double n = RoundWhole(r);
  // RecordFile refuses records whose offset lies beyond 2^40 bytes.
  constexpr double kMaxRecord = static_cast<double>((int64_t{1} << 40) / kMemoRecordLength);
  // Written as !(n >= 1) so that NaN is refused too, before the cast.
  if (!(n >= 1) || n > kMaxRecord) RaiseFailure(kErrBadRecordNumber, "bad memo record number " + std::to_string(r));
  return static_cast<int64_t>(n);
}

MemoLines MemoFile::ReadMemo(double r) {
  const int64_t record = RecordNumber(r);
  MemoLines lines;
  // A record past the end reads as full-width blank lines, the same as a stored memo of empty
  // lines.
  if (record > file_.RecordCount()) {
    lines.fill(std::string(kMemoLineWidth, ' '));
    return lines;
  }
  std::array<uint8_t, kMemoRecordLength> bytes{};
  file_.Read(record, bytes.data());
  for (int k = 0; k < kMemoLineCount; ++k) lines[k] = DecodeText(bytes.data() + k * kMemoLineWidth, kMemoLineWidth);
  return lines;
}

void MemoFile::WriteMemo(double r, const MemoLines& lines) {
  const int64_t record = RecordNumber(r);
  std::array<uint8_t, kMemoRecordLength> bytes{};
  for (int k = 0; k < kMemoLineCount; ++k) EncodeText(lines[k], bytes.data() + k * kMemoLineWidth, kMemoLineWidth);
  file_.Write(record, bytes.data());
}

// The counter moves on before the caller uses the number, so a later failure skips a record
// instead of handing it out twice.
double AllocateMemo(CatalogFormat& format) {
  const double next = format.ReadNextFreeMemo();
  format.WriteNextFreeMemo(next + 1);
  return next;
}

double ChooseMemoRecord(double reference, double nextFree) {
  if (reference > 0.5) return RoundWhole(reference);
  // -7 gives record 7 again; -0.3 rounds to 0, which is no record, and falls through to nextFree.
  if (reference < 0 && RoundWhole(-reference) >= 1) return RoundWhole(-reference);
  return nextFree;
}

// Reading the entry replaces the store's record buffer, so unsaved changes there are lost. The
// memo is written before the entry that refers to it.
double SaveMemo(CatalogStore& store, CatalogFormat& format, MemoFile& memo, EntryNumber entry, const MemoLines& lines) {
  double nextFree = format.ReadNextFreeMemo();
  store.ReadEntry(entry);
  const double record = ChooseMemoRecord(store.Memo(), nextFree);
  memo.WriteMemo(record, lines);
  store.SetStatus(kStatusSaved);
  store.SetMemo(record);
  store.WriteEntry(entry);
  // With nextFree 12, reference 0 takes record 12 and stores 13; reference -7 reuses 7 and leaves
  // 12.
  if (record == nextFree) nextFree += 1;
  format.WriteNextFreeMemo(nextFree);
  return record;
}

}  // namespace zeb
