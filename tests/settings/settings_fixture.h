// Fixtures for the settings screens: QUILSTON.SET records and help files
// built byte by byte, and a program on a headless session.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// A 42-byte settings record, number view: four Int16 little-endian values
// and 34 zero bytes.
std::string NumberRecord(int first, int second = 0, int third = 0, int fourth = 0);
// A 42-byte settings record, name view: 40 blank-padded bytes and an Int16
// marker.
std::string NameRecord(const std::string& name, int marker);
// Writes QUILSTON.SET from records 1, 2, ...; an empty string is a record
// of zero bytes.
void WriteSettings(const TempDir& dir, const std::vector<std::string>& records);
// Record n (1-based) of QUILSTON.SET as stored ("" when the file is shorter).
std::string StoredRecord(const TempDir& dir, int n);
// The k-th Int16 (1-based) of a stored record.
int StoredNumber(const TempDir& dir, int record, int k);

// A help file whose line n reads "LINE n" up to line 133, whose line 134
// holds `stamp`, followed by the menu texts: item k of menu m is "Mm-k",
// one line per item k with the eight menus' items separated by commas.
// `lines` cuts the file after that many lines.
std::string HelpFile(const std::string& stamp = "1112", int lines = -1);

// A program with the settings modules on a headless session whose mouse
// has been reset, as the program start does.
struct SettingsProgram {
  HeadlessSession s;
  Program prog{s.platform()};
  SettingsProgram();
  // Fills the shown page with '.' in attribute 0x1E, so that a test can
  // tell cells written from cells left alone.
  void FillScreen();
};

}  // namespace zeb::test
