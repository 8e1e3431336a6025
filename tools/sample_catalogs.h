// The sample catalogs shipped with the program: a mailing list, a book
// catalog and an office inventory, each with a dozen entries, memos and
// macros, written through the catalog store's own file code.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zeb {

class FileSystem;

namespace samples {

struct SampleLine {
  std::string title;  // at most 14 characters
  int width = 0;      // 2..64
  int code = 2;       // 2 plain, 4 value
};

struct SampleCatalog {
  std::string stem;                               // no digits, no path
  std::vector<SampleLine> lines;                  // lines 1.. in order; the rest are unused
  std::vector<std::vector<std::string>> entries;  // per entry, the texts of `lines` in order
  std::vector<std::pair<int, std::vector<std::string>>> memos;  // entry number, memo lines
  std::vector<std::pair<int, std::string>> macros;              // slot, text
};

// The three sample catalogs.
const std::vector<SampleCatalog>& SampleCatalogs();

// Writes stem.DAT, stem.SET, stem.MEM and stem.MCR of a sample into the
// file system's current directory, replacing files of those names.
void WriteSampleCatalog(const FileSystem& fs, const SampleCatalog& catalog);

}  // namespace samples
}  // namespace zeb
