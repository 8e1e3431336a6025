// Catalogs in and out of ZEB from the shell: zebdb export and zebdb import.
//
// Export reads a catalog through the store (entry file, format file, memo
// file) and writes its saved entries as CSV (RFC 4180, CR LF line ends, a
// header row), TSV (a header row; backslash, tab, line feed and carriage
// return written as \\, \t, \n and \r), a JSON array of objects, or JSON
// lines (one object per line), or as a dBase III file (ExportDbf). It
// writes nothing to the catalog and creates none of its files: a catalog
// file that is missing is an error, never made.
//
// Columns, in this order:
//   entry     the entry number (a JSON number)
//   deleted   only with the deleted entries: "yes"/"no" (JSON true/false)
//   one column per line of width 1 to 64, named by its title with trailing
//             blanks cut; a line whose title is blank or was never set is
//             "LINE<n>"; a name already taken (two equal titles, or a title
//             "entry", "deleted" or "memo") gets "_<n>" appended
//   memo      when the catalog has a memo file holding a memo: the entry's
//             paragraphs, one a line: the memo lines of a paragraph joined
//             with blanks, a line feed where a line ends a paragraph (its
//             mark, character 255, is left out) and for an empty line
// Values are the stored texts with trailing blanks (and zero bytes, which
// show as blanks) cut, converted from CP437 to UTF-8.
//
// Import makes a new catalog from a CSV, TSV, JSON, JSON lines or dBase
// file (exchange/table_input.h reads them), as the dBase import does
// from a dBase file: each chosen column becomes a line, each row an entry
// with status 2.
// - The first row names the columns unless the file has none (no_header);
//   a title is the name cut to 14 characters. The export's own columns are
//   recognised by their names: "entry" (first column) keeps the entry
//   numbers (blank ones are numbered after the highest given), "deleted"
//   marks deleted entries (status 9), "memo" (or the column the options
//   name) becomes the entry's memo.
// - The lines are every other column, or the columns chosen, in the order
//   chosen; more than 21 is refused with the list of the columns.
// - Widths have room: the longest value and a quarter more, at least the
//   title's length and 2 for an indexed line (a line of width 1 cannot be
//   indexed or sorted), at most 64, unless the options give a width;
//   longer values are cut and a warning names the rows.
// - Chosen lines are indexed or value lines, and their indexes are built.
//   With the decimal comma, values of value lines written 1.234,50 are
//   stored as 1234.50.
// - The catalog is a UTF-8 catalog (store/catalog_format.h) when a line or
//   the memo holds a character CP437 cannot hold, unless CP437 is chosen
//   (ImportOptions::charset): its text is the file's UTF-8 unchanged, a
//   width counts bytes, and a value is cut before a character that does not
//   fit whole. Titles are always CP437.
// - In a CP437 catalog text is folded to CP437 by the iconv transliteration
//   ("ř" -> "r"); characters CP437 cannot show at all are left out, and the
//   import reports how many values lost characters, with the first few rows
//   and the characters. Control characters in a line become blanks.
// - A memo is word-wrapped as the memo editor wraps it, into lines of 71
//   characters; each line end of the value ends a paragraph (character 255
//   closes its last line). Only what lies beyond 20 lines is cut, with a
//   warning naming the rows. A memo whose lines end in U+00A0 was written
//   by an earlier export, one memo line a line of text: it is read that way.
// So an export read back by import and exported again gives the same text.
//
// Import never touches an existing catalog: it refuses a name whose .DAT,
// .SET or .MEM exists (a .SET or .MEM without the .DAT is a catalog left
// half made, refused with what to do about it), or whose journal is pending.
// Entry numbers that would leave more numbers unused than there are rows
// are refused unless allowed (each number up to the highest takes a record).
// The catalog is made as one journaled change of it (platform/journal.h),
// marked as an import while it runs (platform/import_marker.h): the format
// file's line records and filler records as the format setup writes them,
// the entry file's header, the entries, the memos, the entry count last.
// The commit syncs the files and the directory, so an import that says it
// is done is on disk; one that fails is undone at once, and one that is
// killed or loses its power part-way is undone by the next run of zebdb or
// ZEB, which finds its mark: either way no file of it is left.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog_lock.h"
#include "platform/files.h"
#include "store/codec.h"

namespace zeb::zebdb {

// Exit statuses of zebdb.
constexpr int kExitOk = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitBadArguments = 2;

// A failure to report: the message names the file (and the row), the status
// says whether the file or the arguments were at fault.
class ToolError : public std::runtime_error {
 public:
  ToolError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A catalog named on the command line: a DOS name ("BOOKS", "C:\LISTS\BOOKS",
// "BOOKS.DAT") resolved from the current directory, or a host path (any name
// with a "/") to the catalog's .DAT or to its stem.
struct CatalogLocation {
  std::string hostDir;  // the current directory of the file system to use
  std::string stem;     // the catalog's stem in that file system
  std::string shown;    // the stem as messages show it
};
CatalogLocation LocateCatalog(std::string_view argument, const std::string& hostCwd);

// --- Export -------------------------------------------------------------------

enum class ExportFormat { kCsv, kTsv, kJson, kJsonLines };
enum class ExportOrder {
  kEntries,  // entry numbers 1 to the entry count
  kSorted,   // the sort chain (the sort must be in force)
  kIndex,    // line N's index, key order (entries the index holds)
};

struct ExportOptions {
  ExportFormat format = ExportFormat::kCsv;
  bool deleted = false;  // also the deleted entries, with a "deleted" column
  ExportOrder order = ExportOrder::kEntries;
  int indexLine = 0;  // kIndex: the line 1..21
};

// Receives the output in pieces.
using OutputSink = std::function<void(std::string_view)>;
// Receives a warning (the text without "zebdb: ").
using WarningSink = std::function<void(const std::string&)>;

// Writes the catalog's entries to `out`. Raises ToolError for a missing or
// unreadable catalog (status 1). Returns the number of entries written.
long ExportCatalog(const FileSystem& fs, const std::string& stem, const std::string& shown,
                   const ExportOptions& options, const OutputSink& out, const WarningSink& warn);

// Writes the catalog's entries as a dBase III file `dbfName` of `outFs`
// (shown as `dbfShown`), one character field per line as wide as the line,
// the text in CP437 as stored; deleted entries (with `deleted`) are records
// marked deleted. Field names come from the whole title (DbfFieldNames).
// Returns the number of records written.
long ExportDbf(const FileSystem& fs, const std::string& stem, const std::string& shown, const ExportOptions& options,
               const FileSystem& outFs, const std::string& dbfName, const std::string& dbfShown,
               const WarningSink& warn);

// dBase field names for line titles: the title with trailing blanks cut, in
// upper case,
// every character but ASCII letters and digits (blanks among them) made
// "_", an "L" before one that does not start with a letter, cut to 10;
// a name already taken (case aside) ends in 2, 3 ... instead. A blank
// title gives "LINE<n>" (n its place from 1).
std::vector<std::string> DbfFieldNames(const std::vector<std::string>& titles);

// --- Import -------------------------------------------------------------------

enum class ImportEncoding { kUtf8, kCp1252 };
// The character set of the catalog made: UTF-8 when a line or the memo
// holds a character CP437 cannot hold (kAuto), or as chosen.
enum class ImportCharset { kAuto, kCp437, kUtf8 };
enum class InputFormat { kAuto, kCsv, kTsv, kJson, kJsonLines, kDbf };

// A width chosen for a column: its name or number, and the width 1..64.
struct ColumnWidth {
  std::string column;
  int width = 0;
};

struct ImportOptions {
  bool header = true;  // the first row names the columns (text files; JSON and dBase always do)
  ImportEncoding encoding = ImportEncoding::kUtf8;
  ImportCharset charset = ImportCharset::kAuto;
  InputFormat format = InputFormat::kAuto;
  char delimiter = 0;         // CSV: 0 finds it from the first line
  bool decimalComma = false;  // value lines: 1.234,50 is 1234.50
  // Columns by name (as the header writes it; case is not minded when no
  // name matches exactly) or by number from 1.
  std::vector<std::string> columns;  // the lines, in this order; empty: every column but entry, deleted, memo
  std::string memoColumn;            // the memo; empty: the column named "memo"
  std::vector<std::string> indexColumns;  // indexed lines
  std::vector<std::string> valueColumns;  // value lines
  std::vector<ColumnWidth> widths;
  // Entry numbers that leave more numbers unused than there are rows are
  // refused unless this is set (every number up to the highest takes a
  // record of the entry file).
  bool allowGaps = false;
  // Polled between rows; true stops the import (the catalog is not made).
  std::function<bool()> cancelled;
};

struct ImportResult {
  long entries = 0;       // rows imported
  EntryNumber entryCount = 0;  // the catalog's entry count (the highest entry number)
  int lines = 0;          // lines of the new catalog
  std::string stem;       // the catalog made, as shown
  bool utf8 = false;      // the catalog is a UTF-8 catalog
};

// Checks a new catalog's name (the bare file name at most 8 characters,
// letters and the characters DOS allows, no digit 1 to 9) and returns the
// location with the name in upper case. ToolError status 2 when invalid.
CatalogLocation NewCatalogLocation(std::string_view argument, const std::string& hostCwd);

// Makes the catalog `target` from the file at `hostPath` ("-": standard
// input; shown in messages as `shown`). Raises ToolError naming the file
// and the row (status 2 for options that do not fit the file).
ImportResult ImportFile(const std::string& hostPath, const std::string& shown, const CatalogLocation& target,
                        const ImportOptions& options, const WarningSink& warn);

// --- Reading a catalog whole, and check ------------------------------------------

// How long export and check wait for a writer of the catalog to let go, and
// import for a reader of the new name.
constexpr double kReadLockWaitSeconds = 5;

// Holds the catalog `stem` for a read: its lock shared (a writer, ZEB with
// the catalog open among them, waits until the read is over), with no
// change pending. Waits up to kReadLockWaitSeconds for a writer to let go.
// A journal left by an interrupted change (or the mark of an interrupted
// import) is played back first under the lock held exclusively, as ZEB's
// next opening would, and `warn` is told. Raises ToolError (status 1) when
// another process keeps the catalog, naming it, or when the journal cannot
// be played back (ZEB must open the catalog first). The hold is empty where
// no lock can be made (a read-only directory, where nothing can change).
CatalogLock HoldCatalogForReading(const FileSystem& fs, const std::string& stem, const std::string& shown,
                                  const WarningSink& warn);
// The same for the catalog an index file (BOOKSX01.NDX) belongs to, when a
// catalog beside it gives the name; an empty hold when none does.
CatalogLock HoldIndexFileForReading(const FileSystem& fs, const std::string& indexName, const WarningSink& warn);

// Checks the catalog `stem` under a read hold: the entry file against its
// count, and each index of an indexed line, its own pages (CheckIndexFile)
// and its keys against the entries, as the index upkeep keeps them: one
// key for each entry 1 to the count (deleted entries keep theirs), the
// first characters of its line (KeyLengthFor, LineKey), and no key of a
// number outside the entries. Writes a line per index ("BOOKSX01.NDX:
// sound, ..." or its problems, naming the entries) and a last line for the
// catalog. Returns the number of problems found.
long CheckCatalog(const FileSystem& fs, const std::string& stem, const std::string& shown, const OutputSink& out,
                  const WarningSink& warn);

}  // namespace zeb::zebdb
