// QUILSTON.SET, the global settings file: random-access records of 42 bytes.
//
// Each record is read through either of two overlaid layouts:
//
//   name view                         number view
//   OFFSET SIZE DESCRIPTION           OFFSET SIZE DESCRIPTION
//   0      40   text field            0      2    Int16 first number
//   40     2    Int16 marker          2      2    Int16 second number
//                                     4      2    Int16 third number
//                                     6      2    Int16 fourth number
//                                     8      34   remaining bytes
//
// Records in use (no others are read):
//   1   first number: 0, written at every start-up set-up; second number:
//       colour setting = scheme + 1 (1 to 5)
//   2   text field: the current catalog name (blank-padded to 40); marker 2
//       when a name has been stored
//   3   first number: the access code (0 to 999)
//   29  first number: beep flag, 1 = on
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zeb {

constexpr int kSettingsRecordLength = 42;
constexpr const char* kSettingsFileName = "QUILSTON.SET";

// The records in use.
constexpr int kSettingsColourRecord = 1;      // second number: scheme + 1
constexpr int kSettingsCatalogRecord = 2;     // text field: the catalog name
constexpr int kSettingsAccessCodeRecord = 3;  // first number: the access code
constexpr int kSettingsBeepRecord = 29;       // first number: 1 = beep on
// The marker of the catalog record once a name has been stored.
constexpr int kCatalogNameStored = 2;
// The numbers (1 to 4, SettingsRecord::Number) of those records.
constexpr int kSetUpMarkNumber = 1;    // colour record: written as 0 at every start-up set-up
constexpr int kColourSettingNumber = 2;  // colour record: scheme + 1 (1 to 5)
constexpr int kAccessCodeNumber = 1;   // access code record: the code (0 to 999)
constexpr int kBeepFlagNumber = 1;     // beep record: 1 = beep on

struct SettingsRecord {
  std::array<uint8_t, kSettingsRecordLength> bytes{};

  std::string Name() const;  // the 40-byte text field as stored
  void SetName(std::string_view name);  // blank-padded or cut to 40
  int Marker() const;
  void SetMarker(int v);
  int Number(int k) const;  // k = 1..4
  void SetNumber(int k, int v);
};

// The settings file, opened in the current directory (created when missing).
class SettingsFile {
 public:
  void Open(const FileSystem& fs);
  void Close() { file_.Close(); }
  bool isOpen() const { return file_.isOpen(); }
  SettingsRecord Read(int record);
  void Write(int record, const SettingsRecord& rec);

 private:
  RecordFile file_;
};

}  // namespace zeb
