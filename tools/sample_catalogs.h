// The sample catalogs shipped with the program: a mailing list and an
// office inventory with a dozen entries each, a book catalog of 200 books
// sorted by author and title, each with memos, macros, indexed lines and a
// report format of its own (the books also a label format), written
// through the catalog store's, the report module's and the dBase kit's own
// file code.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zeb {

class FileSystem;

namespace samples {

struct SampleLine {
  std::string title;  // at most 14 characters; none for an unused line
  int width = 0;      // 2..64, or 0: a line that does not exist (before line 21, say)
  int code = 2;       // 2 plain, 3 indexed, 4 value, 5 indexed value
};

// One item of a sample's report format: a line (1..21) or the entry number
// (22), its report row, its report column and the characters printed.
struct SamplePlacement {
  int item = 0;
  int row = 0;     // 1..rows
  int column = 0;  // from 1
  int length = 0;  // at most the line's width (no titles)
};

// A sample's report format, name.FMT; its name goes into the catalog's
// format file as the report format in use.
struct SampleReport {
  std::string name;  // at most 8 characters, a valid file name
  int rows = 1;      // report rows per entry, 1..21
  std::vector<SamplePlacement> items;  // the items not listed are not printed
};

struct SampleCatalog {
  std::string stem;                               // no digits, no path
  std::vector<SampleLine> lines;                  // lines 1.. in order; the rest are unused
  std::vector<std::vector<std::string>> entries;  // per entry, the texts of `lines` in order (missing ones blank)
  std::vector<std::pair<int, std::vector<std::string>>> memos;  // entry number, memo lines
  std::vector<std::pair<int, std::string>> macros;              // slot, text
  SampleReport report;
  std::vector<SampleReport> moreReports;  // further formats (labels), not named in the format file
  std::vector<int> sortLevels;            // the lines of the sort in force, first level first; none: no sort
};

// The three sample catalogs.
const std::vector<SampleCatalog>& SampleCatalogs();

// Writes stem.DAT, stem.SET, stem.MEM, stem.MCR, the report format files
// (report name + ".FMT") and the index file of every indexed line of a
// sample into the file system's current directory, replacing files of
// those names. The sort levels are sorted as the sort menu sorts them (one
// index pass per level, last level first, relinking the chain), then the
// indexes are built from the entries as Make New Indexes builds them.
void WriteSampleCatalog(const FileSystem& fs, const SampleCatalog& catalog);

}  // namespace samples
}  // namespace zeb
