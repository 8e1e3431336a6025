/*
 * Builds the files and menu texts that the shell tests start from. The record builders return byte
 * strings, which WriteSettings joins in order. WriteCatalog makes its own two files, and
 * FillTestMenus changes a Program in memory without touching the disk. PutInt16 writes the numbers
 * of both kinds of file.
 */
#include "shell/shell_fixture.h"

#include <cstring>

namespace zeb::test {

namespace {
// Low byte first, negative values in two's complement: -1 gives FF FF. The string must already
// reach at + 1.
void PutInt16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
}  // namespace

std::string NameRecord(const std::string& name, int marker) {
  std::string r(42, ' ');
  for (size_t i = 0; i < name.size() && i < 40; ++i) r[i] = name[i];
  PutInt16(r, 40, marker);
  return r;
}

std::string NumberRecord(int first, int second, int third, int fourth) {
  std::string r(42, '\0');
  PutInt16(r, 0, first);
  PutInt16(r, 2, second);
  PutInt16(r, 4, third);
  PutInt16(r, 6, fourth);
  return r;
}

void WriteSettings(const TempDir& dir, const std::vector<std::string>& records) {
  std::string bytes;
  // An empty string holds the place of a record, so the third one still starts at byte 84. Others
  // are appended as they are and must be 42 bytes long.
  for (const std::string& r : records) bytes += r.empty() ? std::string(42, '\0') : r;
  dir.Write("QUILSTON.SET", bytes);
}

void FillTestMenus(Program& prog) {
  static const char* kMenus[8][16] = {
      {"Make entries", "Save entry", "-", "Copy entry #", "Copy previous", "-", "New entry", "-", "Blank form"},
      {"Edit", "Edit entry #", "-", "Back", "Forward", "-", "Delete", "Save", "Erase memo", "-", "Store"},
      {"Search", "Listing", "Alpha listing", "-", "Search", "Indexed", "Find deleted", "Global", "-", "Start",
       "Case [ Sensitive ]", "-", "-", "Save", "Continue"},
      {"Utilities", "Copy", "Import", "-", "Make indexes", "Sort [ OFF ]", "Reserve", "Eliminate", "-", "Setup",
       "Macros", "Access", "Colours", "-", "Delete cat", "Select cat"},
      {"Reports", "Send To [ MONITOR  ]", "Page Length [ 60]", "Dashed Line [OFF]", "Column Headings [OFF]",
       "Lock Top Line [OFF]", "-", "Report editor", "Delete format", "Report Format [STANDARD]"},
      {"eXit", "Exit", "-", "DOS shell", "Backup"},
      {"Help", "Getting started", "Entries", "Editing", "About", "Searching", "Reports", "Utilities"},
      {""},
  };
  for (size_t m = 0; m < 8; ++m)
    for (size_t k = 0; k < 16; ++k) {
      const char* t = kMenus[m][k];
      // The table is menu by item, menuTexts is item by menu. Places without a text are null
      // pointers here and become empty strings.
      prog.state.menuTexts[k][m] = t ? t : "";
    }
  prog.state.makeItem3 = prog.state.menuTexts[3][0];
  prog.state.makeItem4 = prog.state.menuTexts[4][0];
  // The pick-list and menu colours of a colour display.
  prog.state.MenuColours = {0, 7, 48, 52, 48, 56, 79, 76, 30, 13, -1};
}

void WriteCatalog(const TempDir& dir, const std::string& stem, const std::vector<int>& widths,
                  const std::vector<std::string>& titles, const std::vector<int>& codes) {
  std::string header(54, '\0');
  int length = 16;
  // 21 widths fill bytes 4 to 45, just up to the record length at 46.
  for (size_t i = 0; i < widths.size() && i < 21; ++i) {
    PutInt16(header, 4 + 2 * i, widths[i]);
    length += widths[i];
  }
  // A record must hold the whole header: widths 20 and 10 give 46, raised to 54.
  PutInt16(header, 46, length < 54 ? 54 : length);
  std::string dat = header;
  dat.resize(static_cast<size_t>(length < 54 ? 54 : length), '\0');
  dir.Write(stem + ".DAT", dat);
  std::string set;
  for (size_t i = 0; i < 21; ++i) {
    std::string rec(16, ' ');
    if (i < titles.size())
      for (size_t k = 0; k < titles[i].size() && k < 14; ++k) rec[k] = titles[i][k];
    PutInt16(rec, 14, i < codes.size() ? codes[i] : 0);
    set += rec;
  }
  dir.Write(stem + ".SET", set);
}

}  // namespace zeb::test
