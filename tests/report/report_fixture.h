// Helpers for the report tests: a catalog opened as the start-up set-up
// opens it, and report format records built byte by byte.
#pragma once

#include <string>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// Opens the catalog `stem` of the current directory into `prog`: its format
// file, line rules, entry file and settings, as the set-up does.
void OpenCatalog(Program& prog, const std::string& stem);

// Defines the function keys as the start-up set-up does (F1..F9 deliver
// 169..177, F10 Esc).
void DefineFunctionKeys(Platform& p);

// Two bytes of a 16-bit little-endian integer.
std::string Int16Bytes(int value);
// A 12-byte record of a report format file for one item.
std::string FmtItemRecord(int length, int row, int column, int rows, int unused0 = 0, int unused10 = 0);
// Record 23: the titles flag and the six bytes taken from record 22.
std::string FmtTitlesRecord(int titles, int row22, int column22, int rows);
// The 16-bit value at a byte offset of a file's bytes.
int Int16At(const std::string& bytes, size_t offset);

}  // namespace zeb::test
