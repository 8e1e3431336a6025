#include "store/catalog_store.h"

#include <cmath>
#include <cstring>

#include "platform/errors.h"
#include "store/codec.h"

namespace zeb {

namespace {

// RecordFile refuses record numbers whose offset lies beyond 2^40 bytes; no
// file holds such a record, so reading one gives the zero bytes of a record
// past the end.
constexpr int64_t kMaxFileBytes = int64_t{1} << 40;
// Entry numbers below this one lie within that limit whatever the record
// length.
constexpr EntryNumber kBelowEveryMaxRecord = kMaxFileBytes / kMaxRecordLength - 2;

// Lowest status the end check counts as an occupied record, and highest.
constexpr int kEndCheckLowest = 2;
constexpr int kEndCheckHighest = 12;

// A header whose record length was never written (0 or less) opens with the
// smallest length the setup screen writes.
constexpr int kUnsetRecordLength = 54;

}  // namespace

EntryHeader DecodeEntryHeader(const uint8_t* header) {
  EntryHeader h;
  h.count = DecodeReal4(header + kHeaderCountOffset);
  for (int i = 1; i <= 24; ++i) h.integers[i] = DecodeInt16(header + kHeaderWidthsOffset + 2 * (i - 1));
  return h;
}

void EncodeHeaderLayout(const std::array<int, kLineCount + 1>& widths, int recordLength, uint8_t* header) {
  for (int i = 1; i <= kLineCount; ++i) EncodeInt16(widths[i], header + kHeaderWidthsOffset + 2 * (i - 1));
  EncodeInt16(recordLength, header + kHeaderRecordLengthOffset);
}

CatalogStore::CatalogStore() {
  widths_.fill(0);
  widths_[kStatusField] = widths_[kNextField] = widths_[kPreviousField] = widths_[kMemoField] = 4;
  recordLength_ = 17;
  MapFields();
  record_.assign(static_cast<size_t>(recordLength_), 0);
}

void CatalogStore::MapFields() {
  int at = 0;
  for (int f = 0; f < kFieldCount; ++f) {
    offsets_[f] = at;
    at += widths_[f];
  }
  offsets_[kFieldCount] = at;  // end of the mapped fields
}

void CatalogStore::OpenEntryFile(const FileSystem& fs, std::string_view stem) {
  const std::string name = std::string(stem) + ".DAT";
  file_.Close();

  // 1. Read the header through a 54-byte record.
  file_.Open(fs, name, kHeaderOpenLength);
  std::array<uint8_t, kHeaderOpenLength> header{};
  file_.Read(1, header.data());
  const EntryHeader h = DecodeEntryHeader(header.data());

  // 2. Record length, cut to the longest record a format can have.
  int recordLength = h.recordLength();
  if (recordLength > kMaxRecordLength) recordLength = kMaxRecordLength;
  if (recordLength < 1) recordLength = kUnsetRecordLength;

  // 3. Line widths; a width outside 1..64 is a missing line.
  std::array<int, kFieldCount> widths{};
  bool formatSetUp = false;
  for (int i = 1; i <= 24; ++i) {
    int w = h.integers[i];
    if (w < 1 || w > kMaxLineWidth) w = 0;
    widths[i] = w;
    if (i <= kLineCount && w > 1) formatSetUp = true;
  }

  // 4. Entry count; a negative count is 0. Entry numbers are whole
  // numbers, so a damaged fractional count is rounded.
  EntryNumber count = EntryNumberOf(h.count);
  if (count < 0) count = 0;

  // 5. Reopen with the record length and the 25 fields.
  widths[kStatusField] = 4;
  widths[kNextField] = widths[kPreviousField] = widths[kMemoField] = 4;
  int needed = 0;
  for (int w : widths) needed += w;
  file_.Close();
  if (recordLength < needed)
    RaiseFailure(kErrBadRecordLength, name + ": record length " + std::to_string(recordLength) +
                                          " is shorter than its fields (" + std::to_string(needed) + ")");

  widths_ = widths;
  recordLength_ = recordLength;
  formatSetUp_ = formatSetUp;
  entryCount_ = count;
  currentEntry_ = count + 1;
  MapFields();
  record_.assign(static_cast<size_t>(recordLength_), 0);
  scratch_.assign(static_cast<size_t>(recordLength_), 0);
  file_.Open(fs, name, recordLength_);
  const int64_t bytes = static_cast<int64_t>(file_.SizeBytes());
  const int64_t past = bytes > recordLength_ ? bytes - recordLength_ : 0;
  entriesInFile_ = past / recordLength_;
  endsInsideEntry_ = past % recordLength_ != 0;
}

void CatalogStore::CloseEntryFile() { file_.Close(); }

int64_t CatalogStore::MaxRecord() const { return kMaxFileBytes / recordLength_; }

int64_t CatalogStore::RecordNumber(EntryNumber n) const {
  // The cause names the number as it always has (a real with six decimals).
  if (n < 1) RaiseFailure(kErrBadRecordNumber, "entry number " + std::to_string(static_cast<double>(n)) + " is below 1");
  if (n >= MaxRecord()) return MaxRecord();  // beyond any file
  return n + 1;
}

void CatalogStore::ReadEntry(EntryNumber n) {
  const int64_t record = RecordNumber(n);
  if (record >= MaxRecord()) {
    std::memset(record_.data(), 0, record_.size());
    return;
  }
  file_.Read(record, record_.data());
}

const uint8_t* CatalogStore::PeekEntry(EntryNumber n) {
  // A number within any file, as a walk gives.
  if (n >= 1 && n < kBelowEveryMaxRecord) return file_.View(n + 1);
  const int64_t record = RecordNumber(n);
  if (record >= MaxRecord()) {
    scratch_.assign(record_.size(), 0);
    return scratch_.data();
  }
  return file_.View(record);
}

void CatalogStore::WriteEntry(EntryNumber n) {
  const int64_t record = RecordNumber(n);
  if (record >= MaxRecord())
    RaiseFailure(kErrBadRecordNumber, "entry number " + std::to_string(static_cast<double>(n)) + " is too large");
  file_.Write(record, record_.data());
}

void CatalogStore::WriteCount(EntryNumber count) {
  file_.Read(1, scratch_.data());
  EncodeReal4(static_cast<double>(count), scratch_.data() + kHeaderCountOffset, Real4Rounding::kTowardZero);
  file_.Write(1, scratch_.data());
}

void CatalogStore::WriteNewEntry() {
  const EntryNumber n = currentEntry_;
  WriteEntry(n);
  WriteCount(n);
  entryCount_ = n;
  currentEntry_ = n + 1;
}

EndCheckResult CatalogStore::RunEndCheck(const EndCheckProgress& progress) {
  EndCheckResult result;
  const int statusAt = offsets_[kStatusField];
  for (;;) {
    const EntryNumber n = entryCount_ + 1;
    const int64_t record = RecordNumber(n);
    if (record >= MaxRecord()) break;  // past the end of any file: status 0
    file_.Read(record, scratch_.data());
    const double status = DecodeReal4(scratch_.data() + statusAt);
    const int s = (status < 0 || status > 100) ? 0 : static_cast<int>(RoundWhole(status));
    if (s < kEndCheckLowest || s > kEndCheckHighest) break;
    WriteCount(n);
    entryCount_ = n;
    if (currentEntry_ == n) currentEntry_ = n + 1;
    ++result.repaired;
    if (progress && !progress(n + 1)) {
      result.stopped = true;
      break;
    }
  }
  return result;
}

std::string_view CatalogStore::LineView(int line) const {
  if (line < 1 || line > kLineCount) return {};
  return std::string_view(reinterpret_cast<const char*>(record_.data()) + offsets_[line],
                          static_cast<size_t>(widths_[line]));
}

std::string CatalogStore::LineText(int line) const { return std::string(LineView(line)); }

void CatalogStore::SetLineText(int line, std::string_view text) {
  if (line < 1 || line > kLineCount) return;
  EncodeText(text, record_.data() + offsets_[line], static_cast<size_t>(widths_[line]));
}

double CatalogStore::RealField(int field) const { return DecodeReal4(record_.data() + offsets_[field]); }

void CatalogStore::SetRealField(int field, double v) { EncodeReal4(v, record_.data() + offsets_[field]); }

int CatalogStore::StatusValue() const { return StatusValueOf(record_.data()); }

int CatalogStore::StatusValueOf(const uint8_t* record) {
  // The statuses the program writes are told by their four bytes (2, 9,
  // and 0 for any exponent byte of 0); only another value is decoded.
  static constexpr uint8_t kSavedBytes[4] = {0x00, 0x00, 0x00, 0x82};
  static constexpr uint8_t kDeletedBytes[4] = {0x00, 0x00, 0x10, 0x84};
  if (std::memcmp(record, kSavedBytes, 4) == 0) return kStatusSaved;
  if (record[3] == 0) return kStatusEmpty;
  if (std::memcmp(record, kDeletedBytes, 4) == 0) return kStatusDeleted;
  const double s = DecodeReal4(record);
  if (s > 1e9 || s < -1e9) return s > 0 ? 1000000000 : -1000000000;
  return static_cast<int>(RoundWhole(s));
}

void CatalogStore::ClearRecord() { std::memset(record_.data(), 0, record_.size()); }

}  // namespace zeb
