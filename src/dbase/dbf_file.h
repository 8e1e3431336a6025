// dBase III data files (.DBF).
//
// File header:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  version: 0x03 dBase III without memo (0x83 with a memo file)
//        1     3  date of the last update: year - 1900, month, day (read
//                 back as 2000 + YY when YY is below 80, as some writers
//                 store the year modulo 100)
//        4     4  record count (u32, little-endian)
//        8     2  header length H (u16) = 32 x (fields + 1) + 1
//       10     2  record length L (u16) = 1 + the sum of the field widths
//       12    17  reserved, 0
//       29     1  language: 0x01 code page 437 (what this kit writes), or
//                 0x00 for UTF-8 text, which a .CPG file beside the .DBF
//                 names (the convention GIS tools and dbfread follow)
//       30     2  reserved, 0
//       32  32xF  field descriptors, one per field (below)
//     H-1      1  0x0D, end of the descriptors
//        H   nxL  records
//    H+n*L     1  0x1A, end of file
//
// Field descriptor:
//
//   OFFSET  SIZE  DESCRIPTION
//        0    11  name: 1 to 10 letters, digits or "_", starting with a
//                 letter, upper case, NUL-padded
//       11     1  type: "C" character, "N" numeric, "D" date, "L" logical
//       12     4  displacement in the record: 0
//       16     1  width
//       17     1  decimals: 0 except for numeric fields
//       18    14  reserved, 0
//
// Record: one deletion byte (blank, or "*" for a deleted record), then the
// fields in order, each exactly its width, without separators.
//
// Reading is tolerant where other programs differ: the descriptors may end
// with 0x0A instead of 0x0D, or with the header length (some writers leave
// room after them); the end-of-file byte may be missing; a record count
// that disagrees with the file size is replaced by the records really
// there. Fields must fit the record length and the header the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zeb {

inline constexpr int kDbfHeaderSize = 32;
inline constexpr int kDbfDescriptorSize = 32;
inline constexpr int kDbfVersion = 0;
inline constexpr int kDbfDate = 1;
inline constexpr int kDbfRecordCount = 4;
inline constexpr int kDbfHeaderLength = 8;
inline constexpr int kDbfRecordLength = 10;
inline constexpr int kDbfLanguage = 29;
inline constexpr int kDbfFieldType = 11;
inline constexpr int kDbfFieldWidth = 16;
inline constexpr int kDbfFieldDecimals = 17;
inline constexpr uint8_t kDbfVersionDbase3 = 0x03;
inline constexpr uint8_t kDbfLanguageCp437 = 0x01;
inline constexpr uint8_t kDbfLanguageNotSaid = 0x00;  // the code page is the .CPG file's
inline constexpr uint8_t kDbfEndOfHeader = 0x0D;

// The code page a language byte names, as an iconv character-set name, or
// nullptr for 0x00 (not said) and bytes this kit does not know.
inline const char* DbfCodePage(int language) {
  switch (language) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03:
    case 0x57: return "CP1252";
    case 0x64: return "CP852";
    case 0x65: return "CP866";
    case 0xC8: return "CP1250";
    default: return nullptr;
  }
}

inline constexpr uint8_t kDbfEndOfFile = 0x1A;
inline constexpr int kDbfMaxFields = 128;
inline constexpr int kDbfMaxRecordLength = 4000;

struct DbfDate {
  int year = 1980;  // four digits
  int month = 1;
  int day = 1;
};

struct DbfField {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // in the record, after the deletion byte
};

// True when the name is a valid field name: 1 to 10 letters, digits or "_",
// starting with a letter.
[[nodiscard]] bool IsValidDbfFieldName(std::string_view name);

class DbfFile {
 public:
  // Creation: Create, DefineField for each field, EndDefinition.
  void Create(const FileSystem& fs, std::string_view dosName);
  int DefineField(std::string_view name, std::string_view type, int width, int decimals);
  // The language byte a new file's header gets (CP437 unless set, while
  // the fields are defined).
  void SetLanguage(uint8_t language);
  void EndDefinition(const DbfDate& today);
  // An existing file; read-only when it cannot be written.
  void Open(const FileSystem& fs, std::string_view dosName);
  // With `update`, the record count and the date are written to the header.
  void Close(bool update, const DbfDate& today);

  void WriteRecord(int64_t record, std::string_view buffer);
  void ReadRecord(int64_t record, std::string& buffer);
  // Field by number (from 1), or by name when the number is 0.
  const DbfField& FindField(int number, std::string_view name) const;
  void PutField(const DbfField& field, std::string_view value, std::string& buffer) const;
  std::string GetField(const DbfField& field, std::string_view buffer) const;

  int version() const { return version_; }
  // The language byte of the header: the code page of the character fields.
  int language() const { return language_; }
  int64_t recordCount() const { return recordCount_; }
  // The record count the header of an opened file gives; above
  // recordCount() when the file ends before the records it claims.
  int64_t claimedRecordCount() const { return claimedCount_; }
  int recordLength() const { return recordLength_; }
  int headerLength() const { return headerLength_; }
  const std::vector<DbfField>& fields() const { return fields_; }
  const DbfDate& lastUpdate() const { return lastUpdate_; }
  const std::string& hostPath() const { return file_.hostPath(); }

 private:
  void WriteHeader(const DbfDate& date);
  HostFile file_;
  bool defining_ = false;
  int version_ = kDbfVersionDbase3;
  int language_ = kDbfLanguageCp437;
  uint8_t writtenLanguage_ = kDbfLanguageCp437;  // what the header written gets
  int64_t recordCount_ = 0;
  int64_t claimedCount_ = 0;
  int recordLength_ = 1;
  int headerLength_ = 0;
  DbfDate lastUpdate_;
  std::vector<DbfField> fields_;
};

// The .CPG file beside a .DBF (same name, extension .CPG): one line naming
// the code page of its text ("UTF-8", "1252", "CP850" ...), as GIS tools
// write it. CpgFileName gives its name from the .DBF's; ReadCpgCodePage
// the iconv name of what it says, empty when there is no such file or it
// names nothing iconv knows; WriteCpgFile writes it (the name without a
// line end, as those tools do).
std::string CpgFileName(std::string_view dbfName);
std::string ReadCpgCodePage(const FileSystem& fs, std::string_view dbfName);
void WriteCpgFile(const FileSystem& fs, std::string_view dbfName, std::string_view codePage);
// After a CP437 .DBF is written: a .CPG beside it that names another code
// page (a UTF-8 export's, left from before) would make readers misread the
// new file, so it is deleted; one naming CP437, or none a reader knows, stays.
void RemoveStaleCpgFile(const FileSystem& fs, std::string_view dbfName);

}  // namespace zeb
