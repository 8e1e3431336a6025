// Catalogs with entries for the entry form's tests, built byte by byte, and
// a whole shell with the entry form installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// The 4 bytes of a whole number as Real4 (exponent in byte 3, biased by 128).
std::string Real4Bytes(double n);
double Real4Value(const std::string& bytes, size_t at);

struct EntryFixture {
  double status = 2;
  std::vector<std::string> lines;  // lines 1.. (missing ones blank)
  double next = 0, previous = 0, memo = 0;
};

// A catalog BOOKS (settings record 2 names it; record 29 turns beeps on)
// with these widths, titles and codes, `entries` as entries 1.., and the
// header count `count` (-1: the number of entries).
struct CatalogFixture {
  std::vector<int> widths;
  std::vector<int> codes;  // default 2 for every line with a width
  std::vector<EntryFixture> entries;
  double count = -1;
};
void WriteBooks(const TempDir& dir, const CatalogFixture& c);
// Format file record r (1-based) replaced by 16 bytes.
void WriteFormatRecord(const TempDir& dir, int r, const std::string& bytes16);
// Record 26: sort flag, last, first, fourth.
std::string SortRecord(double flag, double last, double first);

// Entry n of BOOKS.DAT as stored.
struct StoredEntry {
  double status = 0, next = 0, previous = 0, memo = 0;
  std::vector<std::string> lines;  // [0] unused, [i] = line i
};
StoredEntry ReadStored(const TempDir& dir, int n);
double StoredCount(const TempDir& dir);
double NextFreeMemo(const TempDir& dir);

// Runs the whole shell with the entry form (and the macros) installed until
// the script runs out. `setup` may change the modules; `program` is set
// while the shell runs, for checkpoints.
void RunEntryShell(HeadlessSession& s, Program** program = nullptr,
                   const std::function<void(Modules&)>& setup = {});

}  // namespace zeb::test
