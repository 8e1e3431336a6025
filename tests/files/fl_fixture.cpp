#include "files/fl_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "files/files.h"
#include "index/index.h"
#include "lowlevel/lowlevel.h"
#include "shell/shell_fixture.h"

namespace zeb::test {

void RunFileUtility(HeadlessSession& s, int mode) {
  s.Run([&](Platform& p) {
    // The index module rebuilds the indexes after a copy or an import, as
    // in the whole program.
    Modules modules;
    InstallIndexModules(modules);
    Program prog(p, std::move(modules));
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    prog.state.MenuColours = {0, 7, 48, 52, 48, 56, 79, 76, 30, 13, -1};
    int m = mode;
    int lineColour = 7;
    FileUtility(prog, m, prog.state.MenuColours, prog.state.ReportFormatName, lineColour, prog.state.FormatFileName);
  });
  // Every step of the script was reached, so every checkpoint ran.
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " steps left\n" << s.Screen();
}

std::string StoredCatalogName(const TempDir& dir) {
  const std::string bytes = dir.Read("QUILSTON.SET");
  // The record takes bytes 42 to 83: 40 for the name, then two for the marker. A shorter file
  // counts as holding no name.
  if (bytes.size() < 84) return "";
  std::string name = bytes.substr(42, 40);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

int StoredCatalogMarker(const TempDir& dir) {
  const std::string bytes = dir.Read("QUILSTON.SET");
  return bytes.size() < 84 ? 0 : Int16At(bytes, 82);
}

std::string EntryHeader(const std::string& countBytes, const std::vector<int>& widths, int recordLength) {
  std::string h(54, '\0');
  h.replace(0, 4, countBytes);
  auto put = [&](size_t at, int v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  for (size_t i = 0; i < widths.size(); ++i) put(4 + 2 * i, widths[i]);
  put(46, recordLength);
  return h;
}

int Int16At(const std::string& bytes, size_t offset) {
  // The result lies outside the 16-bit range, so missing bytes can't match a stored value.
  if (bytes.size() < offset + 2) return -99999;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

int RowWith(HeadlessSession& s, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (s.Text(r, 1, 80).find(text) != std::string::npos) return r;
  return 0;
}

}  // namespace zeb::test
