/*
 * Reads and writes dBase III data files and the .CPG files that name their code page. A DbfFile is
 * either being defined or in use: Create starts the definition, DefineField adds fields, and
 * EndDefinition writes the header, after which records can be written and read. Open fills the
 * same layout members from an existing header, and these place the later record and field
 * accesses. Format and call order errors are thrown as KitFailure; those of the file layer pass
 * through as RuntimeFailure.
 */
#include "dbase/dbf_file.h"

#include <algorithm>
#include <cstring>

#include "dbase/dbase_status.h"
#include "dbase/ndx_index.h"
#include "platform/ascii.h"
#include "platform/charset.h"
#include "platform/errors.h"

namespace zeb {
namespace {

[[noreturn]] void Fail(int status) { throw KitFailure{status}; }

// Puts the value together from its lowest byte up, so the host's byte order does not matter: the
// bytes 10 27 00 00 (hex) give 10000.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace

// Ten characters is the limit because the name's 11-byte place in a descriptor then keeps a
// closing zero.
bool IsValidDbfFieldName(std::string_view name) {
  if (name.empty() || name.size() > 10 || !IsAsciiLetter(name[0])) return false;
  for (char c : name)
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

// The file is emptied here, before a field is known. recordLength_ starts at 1 for the deletion
// byte, so the first field gets offset 1.
void DbfFile::Create(const FileSystem& fs, std::string_view dosName) {
  file_.Open(fs, dosName, HostFile::Mode::kCreateTruncate);
  defining_ = true;
  version_ = kDbfVersionDbase3;
  recordCount_ = 0;
  recordLength_ = 1;
  fields_.clear();
  writtenLanguage_ = kDbfLanguageCp437;
}

void DbfFile::SetLanguage(uint8_t language) {
  if (!defining_) Fail(kKitWrongState);
  writtenLanguage_ = language;
  language_ = language;
}

int DbfFile::DefineField(std::string_view name, std::string_view type, int width, int decimals) {
  if (!defining_) Fail(kKitWrongState);
  if (!IsValidDbfFieldName(name)) Fail(kKitBadFieldName);
  for (const DbfField& f : fields_)
    if (SameName(f.name, name)) Fail(kKitDuplicateFieldName);
  if (type.size() != 1) Fail(kKitBadArgument);
  const char t = AsciiUpper(type[0]);
  bool ok = false;
  switch (t) {
    case 'C': ok = width >= 1 && width <= 254 && decimals == 0; break;
    // Decimals leave room for the point and a digit before it: width 5 allows up to 3, as in
    // 9.999. The separate test for 0 decimals lets width 1 through.
    case 'N': ok = width >= 1 && width <= 19 && decimals >= 0 && (decimals == 0 || decimals <= width - 2); break;
    case 'D': ok = width == 8 && decimals == 0; break;
    case 'L': ok = width == 1 && decimals == 0; break;
    default: ok = false;
  }
  if (!ok) Fail(kKitBadArgument);
  // Nothing has been changed up to this last check, so a refused field leaves the definition as it
  // was.
  if (int(fields_.size()) >= kDbfMaxFields || recordLength_ + width > kDbfMaxRecordLength) Fail(kKitTooManyFields);
  DbfField f;
  for (char c : name) f.name += AsciiUpper(c);
  f.type = t;
  f.width = width;
  f.decimals = decimals;
  // A field starts where the record so far ends: C 10 followed by N 5 gives offsets 1 and 11 and a
  // record length of 16.
  f.offset = recordLength_;
  recordLength_ += width;
  fields_.push_back(f);
  return int(fields_.size());
}

void DbfFile::WriteHeader(const DbfDate& date) {
  // headerLength_ must be set already, as it sizes this buffer. The zero fill closes the field
  // names, since the memcpy below copies just their characters.
  std::vector<uint8_t> h(size_t(headerLength_), 0);
  h[kDbfVersion] = uint8_t(version_);
  // Years count from 1900, so 2024 is stored as 124, which Open turns back into 2024.
  h[kDbfDate] = uint8_t(std::clamp(date.year - 1900, 0, 255));
  h[kDbfDate + 1] = uint8_t(date.month);
  h[kDbfDate + 2] = uint8_t(date.day);
  Put32(&h[kDbfRecordCount], uint32_t(recordCount_));
  Put16(&h[kDbfHeaderLength], uint16_t(headerLength_));
  Put16(&h[kDbfRecordLength], uint16_t(recordLength_));
  h[kDbfLanguage] = writtenLanguage_;
  for (size_t i = 0; i < fields_.size(); ++i) {
    uint8_t* d = &h[kDbfHeaderSize + i * kDbfDescriptorSize];
    std::memcpy(d, fields_[i].name.data(), fields_[i].name.size());
    d[kDbfFieldType] = uint8_t(fields_[i].type);
    d[kDbfFieldWidth] = uint8_t(fields_[i].width);
    d[kDbfFieldDecimals] = uint8_t(fields_[i].decimals);
  }
  h[size_t(headerLength_) - 1] = kDbfEndOfHeader;
  file_.WriteAt(0, h.data(), h.size());
  lastUpdate_ = date;
}

void DbfFile::EndDefinition(const DbfDate& today) {
  if (!defining_) Fail(kKitWrongState);
  if (fields_.empty()) Fail(kKitWrongState);
  // 32 bytes of header, 32 for each field and the end byte: three fields give 32 * 4 + 1 = 129.
  headerLength_ = kDbfHeaderSize * (int(fields_.size()) + 1) + 1;
  WriteHeader(today);
  const uint8_t eof = kDbfEndOfFile;
  file_.WriteAt(uint64_t(headerLength_), &eof, 1);
  // Cleared last, so a failed write leaves the file in its definition and Close will try to end it
  // again.
  defining_ = false;
}

void DbfFile::Open(const FileSystem& fs, std::string_view dosName) {
  try {
    file_.Open(fs, dosName, HostFile::Mode::kReadWrite);
  } catch (const RuntimeFailure& f) {
    if (f.error() != kErrPermissionDenied) throw;
    file_.Open(fs, dosName, HostFile::Mode::kReadOnly);
  }
  defining_ = false;
  const uint64_t size = file_.Size();
  uint8_t h[kDbfHeaderSize];
  if (size < uint64_t(kDbfHeaderSize) || file_.ReadAt(0, h, kDbfHeaderSize) != size_t(kDbfHeaderSize))
    Fail(kKitDamagedDbf);
  version_ = h[kDbfVersion];
  language_ = h[kDbfLanguage];
  // Some writers store the year modulo 100; no dBase file predates 1980.
  const int yy = h[kDbfDate];
  lastUpdate_ = {(yy < 80 ? 2000 : 1900) + yy, h[kDbfDate + 1], h[kDbfDate + 2]};
  const uint32_t count = Le32(h + kDbfRecordCount);
  claimedCount_ = count;
  headerLength_ = Le16(h + kDbfHeaderLength);
  recordLength_ = Le16(h + kDbfRecordLength);
  // The steps below need these limits: one descriptor must fit, size minus headerLength_ must not
  // go below zero, and a record length of at least 2 (deletion byte and one character) rules out
  // dividing by zero.
  if (headerLength_ < kDbfHeaderSize + kDbfDescriptorSize || uint64_t(headerLength_) > size || recordLength_ < 2)
    Fail(kKitDamagedDbf);
  std::vector<uint8_t> header(static_cast<size_t>(headerLength_));
  if (file_.ReadAt(0, header.data(), header.size()) != header.size()) Fail(kKitDamagedDbf);
  fields_.clear();
  int offset = 1;
  for (size_t at = kDbfHeaderSize; at + kDbfDescriptorSize <= header.size(); at += kDbfDescriptorSize) {
    const uint8_t* d = &header[at];
    if (d[0] == kDbfEndOfHeader || d[0] == 0x0A) break;
    DbfField f;
    const void* nul = std::memchr(d, 0, 11);
    f.name.assign(reinterpret_cast<const char*>(d), nul ? size_t(static_cast<const uint8_t*>(nul) - d) : 11);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = char(d[kDbfFieldType]);
    f.width = d[kDbfFieldWidth];
    f.decimals = d[kDbfFieldDecimals];
    f.offset = offset;
    offset += f.width;
    // Offsets come from adding up the widths, and this keeps each field inside the record, as
    // GetField and PutField need. A sum below the record length is accepted.
    if (offset > recordLength_) Fail(kKitDamagedDbf);
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) Fail(kKitDamagedDbf);
  // The records really there: trust the count when it fits the file and an
  // end-of-file byte (or the end of the file) follows it.
  const uint64_t fitting = (size - uint64_t(headerLength_)) / uint64_t(recordLength_);
  // The division drops a trailing end-of-file byte: 8 records of 50 bytes and that byte make 401,
  // and 401 / 50 is 8. A header count of 10 is then cut to 8.
  if (count > fitting) {
    recordCount_ = int64_t(fitting);
  } else if (count == fitting) {
    recordCount_ = count;
  } else {
    uint8_t after = 0;
    // A low count may be out of date, as WriteRecord appends without touching the header. With
    // count 5 and room for 8, the byte after record 5 decides: an end-of-file byte means 5, the
    // deletion byte of a sixth record means 8.
    file_.ReadAt(uint64_t(headerLength_) + uint64_t(count) * uint64_t(recordLength_), &after, 1);
    recordCount_ = after == kDbfEndOfFile ? int64_t(count) : int64_t(fitting);
  }
}

// A second call does nothing. A definition with fields is ended even without update, so that the
// file gets a header; one with no fields is skipped, since EndDefinition would fail.
void DbfFile::Close(bool update, const DbfDate& today) {
  if (!file_.isOpen()) return;
  if (file_.writable()) {
    if (defining_ && !fields_.empty()) EndDefinition(today);
    if (update && !defining_) WriteHeader(today);
  }
  file_.Close();
}

void DbfFile::WriteRecord(int64_t record, std::string_view buffer) {
  if (defining_) Fail(kKitWrongState);
  if (!file_.writable()) Fail(kKitAccessDenied);
  if (buffer.size() != size_t(recordLength_)) Fail(kKitBadValue);
  if (record < 1 || record > recordCount_ + 1) Fail(kKitBadRecordNumber);
  const uint64_t at = uint64_t(headerLength_) + uint64_t(record - 1) * uint64_t(recordLength_);
  // The new record overwrites the old end-of-file byte and brings its own in the same write. The
  // count rises after that write has worked.
  if (record == recordCount_ + 1) {
    std::string withEnd(buffer);
    withEnd.push_back(char(kDbfEndOfFile));
    file_.WriteAt(at, withEnd.data(), withEnd.size());
    ++recordCount_;
  } else {
    file_.WriteAt(at, buffer.data(), buffer.size());
  }
}

void DbfFile::ReadRecord(int64_t record, std::string& buffer) {
  if (defining_) Fail(kKitWrongState);
  if (record < 1 || record > recordCount_) Fail(kKitBadRecordNumber);
  const uint64_t at = uint64_t(headerLength_) + uint64_t(record - 1) * uint64_t(recordLength_);
  // Read into a local string, so a short read leaves the caller's buffer unchanged.
  std::string data(size_t(recordLength_), ' ');
  if (file_.ReadAt(at, data.data(), data.size()) != data.size()) Fail(kKitDamagedDbf);
  buffer = std::move(data);
}

// A number above 0 picks the field, 0 searches by name without trailing blanks, and a negative
// number fails. The reference points into fields_ and lasts until that list changes.
const DbfField& DbfFile::FindField(int number, std::string_view name) const {
  if (number > 0) {
    if (size_t(number) > fields_.size()) Fail(kKitNoSuchField);
    return fields_[size_t(number) - 1];
  }
  if (number == 0) {
    std::string_view n = name;
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    for (const DbfField& f : fields_)
      if (SameName(f.name, n)) return f;
  }
  Fail(kKitNoSuchField);
}

void DbfFile::PutField(const DbfField& field, std::string_view value, std::string& buffer) const {
  if (buffer.size() != size_t(recordLength_)) Fail(kKitBadValue);
  if (value.size() > size_t(field.width)) Fail(kKitBadValue);
  std::string v(value);
  const size_t pad = size_t(field.width) - v.size();
  // Numbers stand at the right, so "42" in an N field of width 5 gets three blanks before it. The
  // padded value is exactly as wide as the field, which keeps the record length.
  if (field.type == 'N')
    v.insert(0, pad, ' ');
  else
    v.append(pad, ' ');
  buffer.replace(size_t(field.offset), size_t(field.width), v);
}

std::string DbfFile::GetField(const DbfField& field, std::string_view buffer) const {
  if (buffer.size() != size_t(recordLength_)) Fail(kKitBadValue);
  return std::string(buffer.substr(size_t(field.offset), size_t(field.width)));
}

// "CUST.DBF" gives "CUST.CPG" and "cust.dbf" gives "cust.cpg". A dot before the last separator
// belongs to a directory and is not cut at.
std::string CpgFileName(std::string_view dbfName) {
  std::string name(dbfName);
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  // The extension in the case of the .DBF's.
  const bool lower = dot != std::string::npos && dot + 1 < dbfName.size() && dbfName[dot + 1] >= 'a' && dbfName[dot + 1] <= 'z';
  return name + (lower ? ".cpg" : ".CPG");
}

std::string ReadCpgCodePage(const FileSystem& fs, std::string_view dbfName) {
  std::string text;
  try {
    HostFile cpg;
    cpg.Open(fs, CpgFileName(dbfName), HostFile::Mode::kReadOnly);
    char buf[64];
    const size_t n = cpg.ReadAt(0, buf, sizeof buf);
    text.assign(buf, n);
  } catch (const RuntimeFailure&) {
    return {};  // no .CPG: the language byte says it
  }
  // The first line, blanks around it cut, in upper case.
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\xEF' ||
                           text.front() == '\xBB' || text.front() == '\xBF'))
    text.erase(0, 1);  // blanks, and a byte order mark
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (text.empty()) return {};
  if (text == "UTF8" || text == "UTF-8" || text == "65001") return "UTF-8";
  // "1252", "ANSI 1252", "OEM 850": a Windows or DOS code page number.
  for (const char* prefix : {"ANSI ", "OEM ", "CP", "WINDOWS-"}) {
    const std::string p(prefix);
    // The prefix goes when digits alone follow it, so "ANSI 1252" becomes "1252" here and "CP1252"
    // below.
    if (text.size() > p.size() && text.compare(0, p.size(), p) == 0 &&
        std::all_of(text.begin() + long(p.size()), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      text = text.substr(p.size());
      break;
    }
  }
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    text = "CP" + text;
  }
  // An unknown name gives the same empty result as a missing file.
  return charset::IsKnownCharset(text) ? text : std::string();
}

void WriteCpgFile(const FileSystem& fs, std::string_view dbfName, std::string_view codePage) {
  HostFile cpg;
  cpg.Open(fs, CpgFileName(dbfName), HostFile::Mode::kCreateTruncate);
  cpg.WriteAt(0, codePage.data(), codePage.size());
  cpg.Close();
}

// A new data file is marked CP437 unless SetLanguage says otherwise, so a .CPG left by an earlier
// file of that name could contradict it. One that is absent or not recognised reads as empty and
// is left alone.
void RemoveStaleCpgFile(const FileSystem& fs, std::string_view dbfName) {
  const std::string named = ReadCpgCodePage(fs, dbfName);
  if (!named.empty() && named != "CP437") fs.DeleteFileIfPresent(CpgFileName(dbfName));
}

}  // namespace zeb
