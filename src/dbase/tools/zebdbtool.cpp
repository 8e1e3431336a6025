// zebdb: the catalog's command-line companion. Exports catalogs as CSV, TSV
// or JSON, makes catalogs from CSV files, and dumps and checks dBase index
// (.NDX) and data (.DBF) files. `zebdb --help` lists the commands.
//
// Exit status: 0 success, 1 a bad file (missing, unreadable, damaged, or a
// problem found by check), 2 bad arguments.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "dbase/tools/catalog_exchange.h"
#include "platform/environment.h"

namespace {

using namespace zeb;
using zeb::zebdb::kExitBadArguments;
using zeb::zebdb::kExitBadFile;
using zeb::zebdb::kExitOk;
using zeb::zebdb::ToolError;

// Handed to DbaseKit in main as its source of the current date. struct tm counts years from 1900
// and months from 0, so 5 March 2024 arrives as 124, 2, 5 and leaves as 2024, 3, 5. The day is the
// local one, not UTC.
DbfDate Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Bytes outside printable ASCII are shown as \xNN.
std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Declared ahead because Check passes both as callbacks before their definitions.
void WriteOut(std::string_view piece);
void Warn(const std::string& text);

// Only s is upper-cased, so end must be given in capitals: "books.ndx" matches ".NDX", but nothing
// would match ".ndx". For "books.ndx" the comparison starts at index 9 - 4 = 5; the length test
// keeps that subtraction from wrapping round.
bool EndsWithNoCase(const std::string& s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - end.size() + i])) != end[i]) return false;
  return true;
}

// A catalog (a name whose .DAT or journal exists, a path to a .DAT, or a
// name that is no index file either) is checked whole, its indexes against
// its entries; an index file (FILE.NDX) has its pages checked.
int Check(const FileSystem& fs, const Environment& env, const std::string& name) {
  // A name ending in .NDX skips the catalog lookup and goes straight to the page check, even when
  // a catalog has the same stem.
  if (!EndsWithNoCase(name, ".NDX")) {
    const zebdb::CatalogLocation loc = zebdb::LocateCatalog(name, fs.hostCwd());
    const FileSystem cfs(loc.hostDir, env);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present. Passing ec keeps a lookup error from throwing; the file then counts as absent.
    auto exists = [&](const char* ext) {
      return std::filesystem::exists(std::filesystem::symlink_status(cfs.HostPath(loc.stem + ext), ec));
    };
    const bool indexFile = std::filesystem::exists(fs.HostPath(name + ".NDX"), ec);
    // The catalog wins when both kinds exist: BOOKS with BOOKS.DAT and BOOKS.NDX beside it is
    // checked as a catalog. To check that index alone the user must type BOOKS.NDX.
    if (EndsWithNoCase(name, ".DAT") || exists(".DAT") || exists(".JNL") || !indexFile)
      return zebdb::CheckCatalog(cfs, loc.stem, loc.shown, WriteOut, Warn) > 0 ? kExitBadFile : kExitOk;
  }
  // The lock must stay in a named variable. As an unnamed temporary it would be destroyed at the
  // end of this statement, before CheckIndexFile reads the pages.
  const CatalogLock hold = zebdb::HoldIndexFileForReading(fs, name, Warn);
  std::vector<std::string> problems;
  // Two separate results: a nonzero status means the check itself could not be done, and the
  // problems list is looked at only when the status is 0.
  const int st = CheckIndexFile(fs, name, problems);
  if (st != 0) {
    std::printf("%s: cannot be read, kit status %d\n", name.c_str(), st);
    return kExitBadFile;
  }
  if (problems.empty()) {
    std::printf("%s: sound\n", name.c_str());
    return 0;
  }
  for (const std::string& p : problems) std::printf("%s: %s\n", name.c_str(), p.c_str());
  return 1;
}

int DumpIndex(DbaseKit& kit, const std::string& name) {
  int h = 0;
  int st = kit.OpenIndex(h, name);
  if (st != 0) {
    std::printf("%s: cannot be opened, kit status %d\n", name.c_str(), st);
    return kExitBadFile;
  }
  // The reference belongs to the open handle h, so it is used only before IndexClose below.
  NdxIndex& index = *kit.IndexOf(h);
  std::printf("root page      %u\npages          %u\nkey length     %d\nkeys per page  %d\nunique         %d\n"
              "expression     %s\n",
              index.root(), index.pageCount(), index.keyLength(), index.keysPerPage(), index.unique() ? 1 : 0,
              Shown(index.expression()).c_str());
  std::string key;
  int record = 0;
  long count = 0;
  // st carries the outcome of the latest move, and the first nonzero value ends the loop. It is
  // kept after the loop because it tells a normal end from a failure.
  for (st = kit.IndexMove(h, key, record, IndexStep::kFirst); st == 0; st = kit.IndexMove(h, key, record, IndexStep::kNext)) {
    std::printf("%10d  %s\n", record, Shown(key).c_str());
    ++count;
  }
  std::printf("entries        %ld\n", count);
  // Running past the last key is the one good way to finish. Any other status means the listing
  // above is incomplete, so the count covers just the keys read before the stop. An index whose
  // first move already reports past the end prints 0 entries and succeeds.
  const int result = (st == kKitMovedPastEnd) ? kExitOk : kExitBadFile;
  if (result != 0) std::printf("walk stopped: kit status %d\n", st);
  (void)kit.IndexClose(h);  // only read: closing it writes nothing
  return result;
}

int DumpDbf(DbaseKit& kit, const std::string& name) {
  int h = 0;
  int st = kit.OpenDbf(h, name);
  if (st != 0) {
    std::printf("%s: cannot be opened, kit status %d\n", name.c_str(), st);
    return kExitBadFile;
  }
  int format = 0, memo = 0, count = 0, fields = 0, length = 0, date = 0;
  st = kit.DbfInfo(h, format, memo, count, fields, length, date);
  if (st != 0) {
    std::printf("%s: header cannot be read, kit status %d\n", name.c_str(), st);
    (void)kit.CloseDbf(h);  // only read: closing it writes nothing
    return kExitBadFile;
  }
  std::printf("format %d  memo %d  records %d  fields %d  record length %d  last update %08d\n", format, memo,
              count, fields, length, date);
  // Once set to a failure this is never reset, so one bad field among good ones still gives exit
  // status 1.
  int result = 0;
  // Fields, like the records below, are numbered from 1. A field that can't be described is
  // reported and skipped, so the rest are still listed.
  for (int f = 1; f <= fields; ++f) {
    std::string fname, type;
    int width = 0, decimals = 0;
    st = kit.DbfFieldInfo(h, f, fname, type, width, decimals);
    if (st != 0) {
      std::printf("  %3d  field cannot be read, kit status %d\n", f, st);
      result = kExitBadFile;
      continue;
    }
    std::printf("  %3d  %-10s %s %3d %2d\n", f, Shown(fname).c_str(), type.c_str(), width, decimals);
  }
  for (int r = 1; r <= count; ++r) {
    std::string buffer;
    st = kit.DbfReadRecord(h, r, buffer);
    if (st != 0) {
      std::printf("record %d: kit status %d\n", r, st);
      result = kExitBadFile;
      // An unreadable record ends the listing, unlike an unreadable field. Leaving by break rather
      // than return lets the handle be closed below.
      break;
    }
    // The first byte of a dBase record is its deletion mark, an asterisk for a deleted record.
    // Deleted records are therefore listed too, with the mark shown.
    std::printf("%8d %c", r, buffer[0] == '*' ? '*' : ' ');
    for (int f = 1; f <= fields; ++f) {
      std::string value;
      // The value is taken from the record just read into buffer. A failed field prints its status
      // in its own column, which keeps the later columns in place.
      st = kit.DbfGetField(h, f, "", value, buffer);
      if (st != 0) {
        std::printf("|<kit status %d>", st);
        result = kExitBadFile;
        continue;
      }
      std::printf("|%s", Shown(value).c_str());
    }
    std::printf("|\n");
  }
  (void)kit.CloseDbf(h);  // only read: closing it writes nothing
  return result;
}

// The options and limits described here are written out again in the parsing code, such as the 1
// to 21 of --index in Export, so a change to either must be made in both.
constexpr const char* kHelp =
    "zebdb: ZEB's catalogs and dBase files from the shell\n"
    "\n"
    "  zebdb export CATALOG [--csv | --tsv | --json | --json-lines] [--deleted] [--sorted | --index N]\n"
    "      Writes the catalog's saved entries to standard output: CSV (the default), TSV, a JSON\n"
    "      array or one JSON object a line. Columns: entry (the entry number), deleted (only with\n"
    "      --deleted, which adds the deleted entries), one per line named by its title (LINE<n>\n"
    "      when blank), memo (when the catalog has memos). Text is converted to UTF-8. Entry\n"
    "      order, the sort's order (--sorted) or the key order of line N's index (--index N,\n"
    "      the entries the index holds). CATALOG is a catalog name or a path to its .DAT file;\n"
    "      nothing is written to the catalog.\n"
    "        zebdb export BOOKS > books.csv\n"
    "        zebdb export /home/me/lists/BOOKS.DAT --json --sorted > books.json\n"
    "\n"
    "  zebdb import FILE.csv CATALOG [--titles-from-header] [--encoding utf-8 | cp1252] [--allow-gaps]\n"
    "      Makes a new catalog from a CSV file: one line per column (at most 21), one entry per\n"
    "      row. With --titles-from-header the first row names the lines (cut to 14 characters),\n"
    "      and the columns entry, deleted and memo written by export are taken as such. Widths\n"
    "      are the longest values, at most 64 (longer values are cut with a warning naming the\n"
    "      rows). Text is folded to the catalog's character set. The name has at most 8 letters\n"
    "      and no digits 1 to 9; an existing catalog is never replaced. Entry numbers that would\n"
    "      leave more numbers unused than there are rows are refused unless --allow-gaps is given.\n"
    "        zebdb import books.csv NEWBOOKS --titles-from-header\n"
    "        zebdb import list.csv CLUB --titles-from-header --encoding cp1252\n"
    "\n"
    "  zebdb check CATALOG | FILE.NDX ...\n"
    "      Checks a catalog: each index's pages, and its keys against the entries (a key for\n"
    "      every entry, its line's text, none for an entry that is not there). A .NDX file alone\n"
    "      has its pages checked. Exit status 1 when a problem is found.\n"
    "        zebdb check BOOKS\n"
    "        zebdb check BOOKSX01.NDX BOOKSX02.NDX\n"
    "\n"
    "  zebdb ndx FILE.NDX\n"
    "      Shows an index's header and every key with its record number.\n"
    "        zebdb ndx BOOKSX01.NDX\n"
    "\n"
    "  zebdb dbf FILE.DBF\n"
    "      Shows a dBase file's header, fields and every record.\n"
    "        zebdb dbf CUSTOMER.DBF\n"
    "\n"
    "  zebdb --help\n"
    "      Shows this text.\n"
    "\n"
    "Exit status: 0 success, 1 a bad file (missing, unreadable or damaged), 2 bad arguments.\n";

// Throws instead of exiting, so destructors run on the way to main, which prints the message and
// returns the status. Because it never returns, callers go on without an else or a return after
// it.
[[noreturn]] void BadArguments(const std::string& message) {
  throw ToolError(kExitBadArguments, message + " (zebdb --help lists the commands)");
}

// Writes to standard output; a failed write (a full disk) is an error.
void WriteOut(std::string_view piece) {
  if (piece.empty()) return;
  // With an item size of 1 the result is a byte count, so a short write shows as a smaller number.
  // Output is buffered, so a full disk may not show until the flush at the end of Export.
  if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
    throw ToolError(kExitBadFile, std::string("standard output: ") + std::strerror(errno));
}

// Warnings go to standard error so they can't mix with exported data when standard output is
// redirected to a file.
void Warn(const std::string& text) { std::fprintf(stderr, "zebdb: warning: %s\n", text.c_str()); }

int Export(int argc, char** argv) {
  zebdb::ExportOptions options;
  std::string catalog;
  // Counted rather than flagged, so a second choice is refused instead of silently replacing the
  // first. Repeating the same option, as in --csv --csv, is refused as well.
  int formats = 0, orders = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--csv") options.format = zebdb::ExportFormat::kCsv, ++formats;
    else if (a == "--tsv") options.format = zebdb::ExportFormat::kTsv, ++formats;
    else if (a == "--json") options.format = zebdb::ExportFormat::kJson, ++formats;
    else if (a == "--json-lines") options.format = zebdb::ExportFormat::kJsonLines, ++formats;
    else if (a == "--deleted") options.deleted = true;
    else if (a == "--sorted") options.order = zebdb::ExportOrder::kSorted, ++orders;
    else if (a == "--index") {
      if (i + 1 >= argc) BadArguments("export: --index needs a line number 1 to 21");
      const std::string n = argv[++i];
      char* end = nullptr;
      const long line = std::strtol(n.c_str(), &end, 10);
      // The empty test is needed because strtol would leave end on the terminator and look like
      // success. The terminator test refuses "3x", and a number too large for long is clamped to a
      // limit and fails the range test, so the cast to int below can't lose anything.
      if (n.empty() || *end != '\0' || line < 1 || line > 21)
        BadArguments("export: --index " + n + ": the line number must be 1 to 21");
      options.order = zebdb::ExportOrder::kIndex;
      options.indexLine = static_cast<int>(line);
      ++orders;
    } else if (!a.empty() && a[0] == '-') {
      BadArguments("export: unknown option " + a);
    } else if (catalog.empty()) {
      // An empty argument leaves catalog empty, so it ends in the "which catalog?" message unless
      // a real name follows.
      catalog = a;
    } else {
      BadArguments("export: one catalog only (" + catalog + ", " + a + ")");
    }
  }
  if (catalog.empty()) BadArguments("export: which catalog?");
  if (formats > 1) BadArguments("export: choose one of --csv, --tsv, --json and --json-lines");
  if (orders > 1) BadArguments("export: choose one of --sorted and --index N");
  // The options are fully checked before the catalog is located, so a bad command line never gets
  // as far as opening files.
  const zebdb::CatalogLocation loc = zebdb::LocateCatalog(catalog, std::filesystem::current_path().string());
  const Environment env = Environment::FromProcess();
  const FileSystem fs(loc.hostDir, env);
  zebdb::ExportCatalog(fs, loc.stem, loc.shown, options, WriteOut, Warn);
  // Flushing here brings a late write error to light while it can still be thrown. Left to the
  // automatic flush at exit, it would be lost and the command would report success.
  if (std::fflush(stdout) != 0) throw ToolError(kExitBadFile, std::string("standard output: ") + std::strerror(errno));
  return kExitOk;
}

// Set by the signal handlers in Import and read by its cancelled callback. This is the type that
// the language lets a handler write, so the handlers do nothing beyond this one assignment.
volatile std::sig_atomic_t gInterrupted = 0;

int Import(int argc, char** argv) {
  zebdb::ImportOptions options;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--titles-from-header") {
      options.titlesFromHeader = true;
    } else if (a == "--allow-gaps") {
      options.allowGaps = true;
    } else if (a == "--encoding") {
      if (i + 1 >= argc) BadArguments("import: --encoding needs utf-8 or cp1252");
      std::string e = argv[++i];
      // Lower-cased so that UTF-8 and CP1252 are accepted too. The error message uses argv[i] to
      // show the value as the user typed it.
      for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (e == "utf-8" || e == "utf8") options.encoding = zebdb::ImportEncoding::kUtf8;
      else if (e == "cp1252" || e == "windows-1252") options.encoding = zebdb::ImportEncoding::kCp1252;
      else BadArguments("import: --encoding " + std::string(argv[i]) + ": utf-8 or cp1252");
    } else if (!a.empty() && a[0] == '-') {
      BadArguments("import: unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  // Options may stand before, between or after the two names, but the names' order counts: the CSV
  // file first, then the catalog.
  if (names.size() != 2) BadArguments("import: give the CSV file and the new catalog's name");
  const std::string cwd = std::filesystem::current_path().string();
  const zebdb::CatalogLocation target = zebdb::NewCatalogLocation(names[1], cwd);
  std::filesystem::path csv(names[0]);
  if (csv.is_relative()) csv = std::filesystem::path(cwd) / csv;
  // With these handlers in place a signal no longer ends the process; it only sets the flag.
  // Stopping then depends on ImportCsv calling options.cancelled, which gives it the chance to end
  // in its own way.
  std::signal(SIGINT, [](int) { gInterrupted = 1; });
  std::signal(SIGTERM, [](int) { gInterrupted = 1; });
  std::signal(SIGHUP, [](int) { gInterrupted = 1; });
  options.cancelled = [] { return gInterrupted != 0; };
  // The CSV path is passed twice: made absolute for opening, and as typed.
  const zebdb::ImportResult r = zebdb::ImportCsv(csv.string(), names[0], target, options, Warn);
  std::fprintf(stderr, "zebdb: %s: %ld entries of %d lines imported\n", r.stem.c_str(), r.entries, r.lines);
  return kExitOk;
}

// Running with no command is an error, so the help goes to standard error with status 2, while
// --help prints the same text to standard output with status 0.
int Usage() {
  std::fputs(kHelp, stderr);
  return kExitBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  try {
    // Export and Import read their own arguments and build what they need, so they are dispatched
    // before the file-count test and the kit set-up that the remaining commands share.
    if (command == "export") return Export(argc, argv);
    if (command == "import") return Import(argc, argv);
    if (argc < 3) BadArguments(command + ": which file?");
    const zeb::Environment env = zeb::Environment::FromProcess();
    const zeb::FileSystem fs(std::filesystem::current_path().string(), env);
    zeb::DbaseKit kit(fs, Today);
    if (command == "check") {
      int worst = 0;
      // Names are checked one after another even when an earlier one has problems, and the highest
      // status is returned: results 0, 1, 0 give 1. An exception ends the loop.
      for (int i = 2; i < argc; ++i) worst = std::max(worst, Check(fs, env, argv[i]));
      return worst;
    }
    // Exactly one file is accepted. With more, the command falls through to the bad-arguments
    // error below, as an unknown command does.
    if (command == "ndx" && argc == 3) return DumpIndex(kit, argv[2]);
    if (command == "dbf" && argc == 3) return DumpDbf(kit, argv[2]);
    BadArguments("unknown command or arguments: " + command);
  } catch (const ToolError& e) {
    std::fprintf(stderr, "zebdb: %s\n", e.what());
    return e.status();
  } catch (const std::exception& e) {
    // Errors without a status of their own, such as a filesystem error from current_path, count as
    // a bad file.
    std::fprintf(stderr, "zebdb: %s\n", e.what());
    return kExitBadFile;
  }
}
