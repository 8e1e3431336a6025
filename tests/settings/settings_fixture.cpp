/*
 * Builds QUILSTON.SET and help files as raw bytes and reads records back from the disk without the
 * program's own settings code, so that the tests check the stored format independently of it.
 */
#include "settings_fixture.h"

#include "lowlevel/lowlevel.h"

namespace zeb::test {

namespace {
// Low byte first, negative values in two's complement: 600 is 58 02 in hex, -1 is FF FF.
void PutInt16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
}  // namespace

std::string NumberRecord(int first, int second, int third, int fourth) {
  std::string r(42, '\0');
  PutInt16(r, 0, first);
  PutInt16(r, 2, second);
  PutInt16(r, 4, third);
  PutInt16(r, 6, fourth);
  return r;
}

std::string NameRecord(const std::string& name, int marker) {
  std::string r(42, ' ');
  // A name longer than 40 is cut so that it cannot run into the marker at bytes 40 and 41.
  for (size_t i = 0; i < name.size() && i < 40; ++i) r[i] = name[i];
  PutInt16(r, 40, marker);
  return r;
}

void WriteSettings(const TempDir& dir, const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r.empty() ? std::string(42, '\0') : r;
  dir.Write("QUILSTON.SET", bytes);
}

std::string StoredRecord(const TempDir& dir, int n) {
  const std::string bytes = dir.Read("QUILSTON.SET");
  const size_t at = static_cast<size_t>(n - 1) * 42;
  // A partly written record counts as not there.
  if (bytes.size() < at + 42) return {};
  return bytes.substr(at, 42);
}

int StoredNumber(const TempDir& dir, int record, int k) {
  const std::string r = StoredRecord(dir, record);
  // -99999 lies outside the Int16 range, so it cannot be mistaken for a stored value.
  if (r.empty()) return -99999;
  const size_t at = static_cast<size_t>(k - 1) * 2;
  const int v = static_cast<uint8_t>(r[at]) | (static_cast<uint8_t>(r[at + 1]) << 8);
  // The bytes FF FF give 65535, which becomes -1.
  return v >= 0x8000 ? v - 0x10000 : v;
}

std::string HelpFile(const std::string& stamp, int lines) {
  std::vector<std::string> all;
  for (int n = 1; n <= 133; ++n) all.push_back("LINE " + std::to_string(n));
  all.push_back(stamp);
  for (int k = 0; k < 16; ++k) {
    std::string line;
    for (int m = 0; m < 8; ++m) line += (m ? "," : "") + std::string("M") + std::to_string(m) + "-" + std::to_string(k);
    all.push_back(line);
  }
  // The full file has 150 lines, 133 + 1 + 16; a count of 133 drops the stamp and the menu texts
  // with it.
  if (lines >= 0 && static_cast<size_t>(lines) < all.size()) all.resize(static_cast<size_t>(lines));
  std::string text;
  for (const std::string& l : all) text += l + "\r\n";
  return text;
}

SettingsProgram::SettingsProgram() {
  InstallSettingsModules(prog.modules);
  prog.state.MousePresent = MouseReset(s.platform());
}

void SettingsProgram::FillScreen() {
  Platform& p = s.platform();
  for (int row = 1; row <= 25; ++row) {
    p.screen().SetCursor(-1, row, 1);
    PrintAttr(p, std::string(80, '.'), 0x1E, -1);
  }
}

}  // namespace zeb::test
