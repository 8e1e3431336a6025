// Helpers for the shell's headless tests: a program on a session, menu
// texts, and settings records built byte by byte.
#pragma once

#include <string>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// A settings record of 42 bytes: name view (40 text + Int16 marker) or
// number view (four Int16 values).
std::string NameRecord(const std::string& name, int marker);
std::string NumberRecord(int first, int second = 0, int third = 0, int fourth = 0);
// Writes QUILSTON.SET with the given records (1-based; missing ones zero).
void WriteSettings(const TempDir& dir, const std::vector<std::string>& records);

// Menu texts for tests: the bar's titles and a few entries per menu.
void FillTestMenus(Program& prog);

// A catalog format of a few lines, written byte by byte: entry file header
// with these widths and a format file with titles and codes.
void WriteCatalog(const TempDir& dir, const std::string& stem, const std::vector<int>& widths,
                  const std::vector<std::string>& titles, const std::vector<int>& codes);

}  // namespace zeb::test
