/*
 * Converts fields of a settings record in memory and moves whole records to and from the file; a
 * changed field reaches the file only through Write, so callers read a record, alter it and write
 * it back.
 */
#include "shell/settings_file.h"

#include "store/codec.h"

namespace zeb {

std::string SettingsRecord::Name() const { return DecodeText(bytes.data(), 40); }
void SettingsRecord::SetName(std::string_view name) { EncodeText(name, bytes.data(), 40); }
int SettingsRecord::Marker() const { return DecodeInt16(bytes.data() + 40); }
void SettingsRecord::SetMarker(int v) { EncodeInt16(v, bytes.data() + 40); }

int SettingsRecord::Number(int k) const {
  if (k < 1 || k > 4) return 0;
  // Number 3 starts at byte 4; all four lie inside the text field, so setting one overwrites name
  // bytes.
  return DecodeInt16(bytes.data() + 2 * (k - 1));
}

void SettingsRecord::SetNumber(int k, int v) {
  if (k >= 1 && k <= 4) EncodeInt16(v, bytes.data() + 2 * (k - 1));
}

void SettingsFile::Open(const FileSystem& fs) {
  if (!file_.isOpen()) file_.Open(fs, kSettingsFileName, kSettingsRecordLength);
}

SettingsRecord SettingsFile::Read(int record) {
  SettingsRecord rec;
  file_.Read(record, rec.bytes.data());
  return rec;
}

void SettingsFile::Write(int record, const SettingsRecord& rec) { file_.Write(record, rec.bytes.data()); }

}  // namespace zeb
