// Files built byte by byte for the import, copy and report format tests,
// and readers of what those screens write.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

std::string Real4Bytes(double v);
std::string Int16Bytes(int v);

struct DbfFieldSpec {
  std::string name;
  char type = 'C';
  int width = 10;
  int decimals = 0;
};
// A dBase III file: header, descriptors, 0x0D, records (deletion byte and
// the fields: character fields left-aligned, others right-aligned), 0x1A.
std::string BuildDbf(const std::vector<DbfFieldSpec>& fields, const std::vector<std::vector<std::string>>& records);

// A catalog: stem.DAT with the header (count, widths, record length
// max(17 + sum, 54)) and the entries (status 2, the lines, next 0, previous
// 0, memo `memo`, spare byte), and stem.SET with records 1..21.
void WriteCatalogFiles(const TempDir& dir, const std::string& stem, const std::vector<int>& widths,
                       const std::vector<std::string>& titles, const std::vector<int>& codes,
                       const std::vector<std::vector<std::string>>& entries, double memo = 0);

// What an entry file holds.
struct DatView {
  std::string bytes;
  double count() const;
  int width(int line) const;
  int recordLength() const;
  // Entry n's line (as stored, padded) and status.
  std::string line(int n, int line) const;
  double status(int n) const;
  double real(int n, int field) const;  // field 22 next, 23 previous, 24 memo
  std::string record(int n) const;
};
DatView ReadDat(const TempDir& dir, const std::string& name);

// Record r of a format file: title (14) and code.
std::string SetTitle(const TempDir& dir, const std::string& name, int r);
int SetCode(const TempDir& dir, const std::string& name, int r);

// Runs FileUtility with a mode on a fresh program (colour display with a
// mouse, function keys as the start-up defines them). `before` may prepare
// the program; the mode, report format name and window stack depth after
// the call come back.
struct FlResult {
  int mode = -1;
  std::string reportFormatName;
  int windowDepth = -1;
};
FlResult RunFl(HeadlessSession& s, int mode, const std::function<void(Program&)>& before = {});

}  // namespace zeb::test
