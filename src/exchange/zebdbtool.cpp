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
#include "exchange/catalog_exchange.h"
#include "platform/environment.h"

namespace {

using namespace zeb;
using zeb::zebdb::kExitBadArguments;
using zeb::zebdb::kExitBadFile;
using zeb::zebdb::kExitOk;
using zeb::zebdb::ToolError;

// Local calendar date, in the form DbaseKit is given it: main hands this function itself to the
// kit. localtime_r fills a tm owned by the caller rather than shared static storage.
DbfDate Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0, so 5 March 2024 arrives as 124, 2, 5 and leaves
  // as 2024, 3, 5.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Bytes outside printable ASCII are shown as \xNN.
std::string Shown(const std::string& s) {
  std::string out;
  // The bytes are taken as unsigned: a signed char above 127 would be negative, fail the range
  // test differently and print as a long sign-extended hex number.
  for (unsigned char c : s) {
    // The backslash is escaped too, as \x5C, so that a backslash in the output always begins an
    // escape and the original bytes can be told from it.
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

// Declared ahead because Check, which comes before their definitions, passes both on as callbacks.
void WriteOut(std::string_view piece);
void Warn(const std::string& text);

// `end` must be given in capitals: only the characters of `s` are raised before they are compared.
// So "books.ndx" ends with ".NDX", but nothing would match ".ndx".
bool EndsWithNoCase(const std::string& s, std::string_view end) {
  // Without this test the index s.size() - end.size() + i would wrap around for a short name.
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - end.size() + i])) != end[i]) return false;
  return true;
}

// A catalog (a name whose .DAT or journal exists, a path to a .DAT, or a
// name that is no index file either) is checked whole, its indexes against
// its entries; an index file (FILE.NDX) has its pages checked.
int Check(const FileSystem& fs, const Environment& env, const std::string& name) {
  // A name that ends in .NDX goes straight to the page check below, even when a catalog of a
  // similar name exists.
  if (!EndsWithNoCase(name, ".NDX")) {
    // The catalog may lie in another directory than the current one, so it gets a FileSystem of
    // its own, `cfs`; `fs` stays on the current directory for index files.
    const zebdb::CatalogLocation loc = zebdb::LocateCatalog(name, fs.hostCwd());
    const FileSystem cfs(loc.hostDir, env);
    std::error_code ec;
    // symlink_status looks at the link and not at what it points to, so a link named as the file
    // counts as existing. The error code overload keeps a failed lookup from throwing.
    auto exists = [&](const char* ext) {
      return std::filesystem::exists(std::filesystem::symlink_status(cfs.HostPath(loc.stem + ext), ec));
    };
    // A name may leave out .NDX: BOOKSX01 is checked as an index file when BOOKSX01.NDX exists and
    // neither BOOKSX01.DAT nor BOOKSX01.JNL does. When none of them exists, the name goes to
    // CheckCatalog.
    const bool indexFile = std::filesystem::exists(fs.HostPath(name + ".NDX"), ec);
    if (EndsWithNoCase(name, ".DAT") || exists(".DAT") || exists(".JNL") || !indexFile)
      return zebdb::CheckCatalog(cfs, loc.stem, loc.shown, WriteOut, Warn) > 0 ? kExitBadFile : kExitOk;
  }
  // Held in a local variable until the function returns, so it covers the whole of the page check
  // and the reading of its results.
  const CatalogLock hold = zebdb::HoldIndexFileForReading(fs, name, Warn);
  std::vector<std::string> problems;
  // Two kinds of failure are kept apart: a nonzero status means the file could not be read
  // through, while problems found in a readable file come back in `problems` with status 0.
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

// Prints the header, then walks the keys from the first to the last in index order. The exit
// status depends on how the walk ended, not on how many keys it showed.
int DumpIndex(DbaseKit& kit, const std::string& name) {
  int h = 0;
  int st = kit.OpenIndex(h, name);
  if (st != 0) {
    std::printf("%s: cannot be opened, kit status %d\n", name.c_str(), st);
    return kExitBadFile;
  }
  // Fetched only after the open has succeeded, since the handle means nothing before that.
  NdxIndex& index = *kit.IndexOf(h);
  std::printf("root page      %u\npages          %u\nkey length     %d\nkeys per page  %d\nunique         %d\n"
              "expression     %s\n",
              index.root(), index.pageCount(), index.keyLength(), index.keysPerPage(), index.unique() ? 1 : 0,
              Shown(index.expression()).c_str());
  std::string key;
  int record = 0;
  long count = 0;
  // kFirst positions and reads in one call and kNext does the same for each later key, so the body
  // sees every key once. Any nonzero status ends the loop and is judged after it.
  for (st = kit.IndexMove(h, key, record, IndexStep::kFirst); st == 0; st = kit.IndexMove(h, key, record, IndexStep::kNext)) {
    std::printf("%10d  %s\n", record, Shown(key).c_str());
    ++count;
  }
  std::printf("entries        %ld\n", count);
  // Running past the last key is the normal end of the walk. Any other status means it broke off
  // early, and the count printed above covers only the keys reached until then.
  const int result = (st == kKitMovedPastEnd) ? kExitOk : kExitBadFile;
  if (result != 0) std::printf("walk stopped: kit status %d\n", st);
  (void)kit.IndexClose(h);  // only read: closing it writes nothing
  return result;
}

// Prints the header, the field list and then the records. Trouble in a field or a value is noted
// in `result` and the dump goes on, so as much as possible is shown; an unreadable record ends it.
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
  int result = 0;
  // Fields and records are both numbered from 1 in the kit's calls, hence the loops that run up to
  // and including the count.
  for (int f = 1; f <= fields; ++f) {
    std::string fname, type;
    int width = 0, decimals = 0;
    st = kit.DbfFieldInfo(h, f, fname, type, width, decimals);
    if (st != 0) {
      std::printf("  %3d  field cannot be read, kit status %d\n", f, st);
      // Remembered rather than returned: the remaining fields and the records are still shown, and
      // the exit status becomes 1 in the end.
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
      // Leaves the record loop but not the function, so the file is still closed below.
      break;
    }
    // The first byte of a dBase record is its deletion mark, `*` for a deleted one. Deleted
    // records are listed with the others and only carry the star.
    std::printf("%8d %c", r, buffer[0] == '*' ? '*' : ' ');
    for (int f = 1; f <= fields; ++f) {
      std::string value;
      // The field is taken out of the record read just above, which is passed along in `buffer`. A
      // value that fails is printed as its status in its own column, so the later values keep
      // their places.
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

// The commands and their help: `zebdb --help` shows them all, `zebdb
// COMMAND --help` one. The manual page copies this text.
struct CommandHelp {
  // What the user types as the command; FindCommand compares it exactly, capitals included.
  const char* name;
  const char* text;
};
// This table also decides which commands exist: main refuses a name that is not here. A new entry
// needs its own branch in main as well, or the command ends in the "one file only" message.
constexpr CommandHelp kCommands[] = {
    {"export",
     "  zebdb export CATALOG [FILE] [--csv | --tsv | --json | --json-lines | --dbf] [--deleted]\n"
     "               [--sorted | --index N]\n"
     "      Writes the catalog's saved entries to FILE, or to standard output when FILE is - or\n"
     "      missing: CSV (the default), TSV, a JSON array, one JSON object a line, or a dBase III\n"
     "      file (--dbf, to a FILE only). Without a format option FILE's extension chooses one\n"
     "      (.csv .tsv .json .jsonl .dbf). Columns: entry (the entry number), deleted (only with\n"
     "      --deleted, which adds the deleted entries), one per line named by its title (LINE<n>\n"
     "      when blank), memo (when the catalog has memos: its paragraphs, one a line). Text is\n"
     "      converted to UTF-8. A dBase file has one field per line, named by the whole title\n"
     "      (blanks and other signs made _, cut to 10 characters, kept distinct), text in CP437.\n"
     "      Entry order, the sort's order (--sorted) or the key order of line N's index (--index\n"
     "      N, the entries the index holds). CATALOG is a catalog name or a path to its .DAT\n"
     "      file; nothing is written to the catalog.\n"
     "        zebdb export BOOKS > books.csv\n"
     "        zebdb export /home/me/lists/BOOKS.DAT books.json --sorted\n"
     "        zebdb export BOOKS BOOKS.DBF\n"},
    {"import",
     "  zebdb import FILE CATALOG [--no-header] [--columns LIST] [--memo COLUMN] [--index LIST]\n"
     "               [--values LIST] [--width COLUMN=N] [--delimiter C] [--decimal-comma]\n"
     "               [--encoding utf-8 | cp1252] [--csv | --tsv | --json | --json-lines | --dbf]\n"
     "               [--charset cp437 | utf-8] [--allow-gaps]\n"
     "      Makes a new catalog from FILE (- reads standard input): CSV with , ; tab or | between\n"
     "      values (found from the first line; --delimiter C chooses one, `tab' for a tab), TSV,\n"
     "      JSON and JSON lines as export writes them, or a dBase III file; the format comes from\n"
     "      the option, else from the extension, else from the text. One line per column, one\n"
     "      entry per row. The first row names the columns (titles cut to 14 characters) unless\n"
     "      --no-header says the file has none; the columns entry, deleted and memo that export\n"
     "      writes are taken as such. A catalog has at most 21 lines: --columns LIST chooses the\n"
     "      columns that become lines, in its order (names or numbers from 1, separated by\n"
     "      commas). --memo COLUMN makes a column the memo: word-wrapped into 20 lines of 71\n"
     "      characters, one paragraph a line of the value. --index LIST and --values LIST make\n"
     "      lines indexed or value lines (the indexes are built). Widths are a quarter more than\n"
     "      the longest value, at least the title's length and 2, at most 64; --width COLUMN=N\n"
     "      chooses one (given again for more). Longer values are cut with a warning naming the\n"
     "      rows. --decimal-comma reads 1.234,50 in value lines as 1234.50. A value written\n"
     "      =\"...\" is its text. Text is UTF-8 (or CP1252 with --encoding cp1252). A file with\n"
     "      characters CP437 cannot hold makes a UTF-8 catalog that keeps them (widths in bytes);\n"
     "      --charset cp437 folds them to CP437 instead (the import says how many values lost\n"
     "      characters), --charset utf-8 makes a UTF-8 catalog of any file. The name has at\n"
     "      most 8 letters and no digits 1 to 9; an existing catalog is never replaced. Entry\n"
     "      numbers that would leave more numbers unused than there are rows are refused unless\n"
     "      --allow-gaps is given.\n"
     "        zebdb import books.csv NEWBOOKS\n"
     "        zebdb import library.csv READING --columns Title,Author,ISBN --memo \"My Review\"\n"
     "        zebdb import preise.csv PREISE --encoding cp1252 --decimal-comma --values Preis\n"
     "        zebdb export BOOKS --json | zebdb import - COPY\n"},
    {"check",
     "  zebdb check CATALOG | FILE.NDX ...\n"
     "      Checks a catalog: each index's pages, and its keys against the entries (a key for\n"
     "      every entry, its line's text, none for an entry that is not there). A .NDX file alone\n"
     "      has its pages checked. Exit status 1 when a problem is found.\n"
     "        zebdb check BOOKS\n"
     "        zebdb check BOOKSX01.NDX BOOKSX02.NDX\n"},
    {"ndx",
     "  zebdb ndx FILE.NDX\n"
     "      Shows an index's header and every key with its record number.\n"
     "        zebdb ndx BOOKSX01.NDX\n"},
    {"dbf",
     "  zebdb dbf FILE.DBF\n"
     "      Shows a dBase file's header, fields and every record.\n"
     "        zebdb dbf CUSTOMER.DBF\n"},
};

constexpr const char* kHelpTop = "zebdb: ZEB's catalogs and dBase files from the shell\n";
constexpr const char* kHelpEnd =
    "  zebdb --help, zebdb COMMAND --help\n"
    "      Shows this text, or a command's part of it.\n"
    "        zebdb import --help\n"
    "\n"
    "  zebdb --version\n"
    "      Shows zebdb's version.\n"
    "        zebdb --version\n"
    "\n"
    "Exit status: 0 success, 1 a bad file (missing, unreadable or damaged), 2 bad arguments.\n";

// Each text already ends with a line end, so the one added here makes the blank line between two
// commands.
std::string HelpText() {
  std::string s = std::string(kHelpTop) + "\n";
  for (const CommandHelp& c : kCommands) s += std::string(c.text) + "\n";
  return s + kHelpEnd;
}

// The pointer leads into the constant table, so it stays valid for the whole run and is not to be
// freed; nullptr means there is no such command.
const CommandHelp* FindCommand(const std::string& name) {
  for (const CommandHelp& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool AsksForHelp(int argc, char** argv) {
  // Starts at 2 because 0 is the program and 1 the command. The request counts wherever it stands,
  // even where an option's value would be expected.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Raises instead of returning, so callers need no code after it. main prints the message and turns
// the status it carries into exit status 2.
[[noreturn]] void BadArguments(const std::string& message) {
  throw ToolError(kExitBadArguments, message + " (zebdb --help lists the commands)");
}

std::string LowerCase(std::string s) {
  // Goes through unsigned char because tolower is undefined for negative values, which bytes above
  // 127 are where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A list of columns: names or numbers separated by commas.
std::vector<std::string> ColumnList(const std::string& option, const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // For "Title, Author" the first round takes "Title" up to the comma at 5 and moves `start` to 6;
  // the second takes " Author" to the end, trims it to "Author" and stops.
  for (;;) {
    const size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    // Catches an empty list, a doubled comma and a comma at the end. A comma always separates, so
    // a column whose name contains one cannot be given by that name here.
    if (item.empty()) BadArguments(option + " " + list + ": an empty column name");
    out.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The format an option names, or -1.
int FormatOption(const std::string& a) {
  // The numbers 0 to 4 are shared: FormatOfExtension returns the same ones, Export casts 0 to 3 to
  // ExportFormat, and Import uses them as places in kFormats. They must change together.
  if (a == "--csv") return 0;
  if (a == "--tsv") return 1;
  if (a == "--json") return 2;
  if (a == "--json-lines") return 3;
  if (a == "--dbf") return 4;
  return -1;
}

// The export format a file's extension names: -1 when none.
int FormatOfExtension(const std::string& path) {
  // Lower-cased first, so BOOKS.DBF and books.dbf choose the same format. A name without an
  // extension gives an empty text and falls through to -1.
  const std::string ext = LowerCase(std::filesystem::path(path).extension().string());
  if (ext == ".csv") return 0;
  if (ext == ".tsv") return 1;
  if (ext == ".json") return 2;
  if (ext == ".jsonl" || ext == ".ndjson") return 3;
  if (ext == ".dbf") return 4;
  return -1;
}

// Where WriteOut sends its text, and the name its errors use. Export points both at the named
// file; Check leaves them alone, so its report goes to standard output.
std::FILE* gOutput = stdout;
std::string gOutputName = "standard output";

// Writes to the output; a failed write (a full disk) is an error.
void WriteOut(std::string_view piece) {
  if (piece.empty()) return;
  if (std::fwrite(piece.data(), 1, piece.size(), gOutput) != piece.size())
    throw ToolError(kExitBadFile, gOutputName + ": " + std::strerror(errno));
}

// Goes to standard error, so that warnings do not mix with a catalog exported to standard output.
void Warn(const std::string& text) { std::fprintf(stderr, "zebdb: warning: %s\n", text.c_str()); }

// Reads all arguments first and checks them together, then settles the format, and only then
// touches files. A dBase file is written by ExportDbf; the text formats go piece by piece through
// WriteOut.
int Export(int argc, char** argv) {
  zebdb::ExportOptions options;
  std::vector<std::string> names;
  int formats = 0, orders = 0, format = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Choices are counted as well as stored, so that a second format is refused after the loop
    // instead of quietly replacing the first. The same option given twice is refused too.
    if (FormatOption(a) >= 0) format = FormatOption(a), ++formats;
    else if (a == "--deleted") options.deleted = true;
    else if (a == "--sorted") options.order = zebdb::ExportOrder::kSorted, ++orders;
    else if (a == "--index") {
      if (i + 1 >= argc) BadArguments("export: --index needs a line number 1 to 21");
      const std::string n = argv[++i];
      char* end = nullptr;
      const long line = std::strtol(n.c_str(), &end, 10);
      // `*end` refuses trailing text such as 7x, and a number too large for long comes back as the
      // largest long and fails the range test.
      if (n.empty() || *end != '\0' || line < 1 || line > 21)
        BadArguments("export: --index " + n + ": the line number must be 1 to 21");
      options.order = zebdb::ExportOrder::kIndex;
      options.indexLine = static_cast<int>(line);
      ++orders;
    } else if (a.size() > 1 && a[0] == '-') {
      BadArguments("export: unknown option " + a);
    } else {
      // A lone "-" lands here too, since the option test above asks for more than one character;
      // as the second name it means standard output.
      names.push_back(a);
    }
  }
  if (names.empty()) BadArguments("export: which catalog?");
  if (names.size() > 2) BadArguments("export: a catalog and at most one file (" + names[0] + ", " + names[1] + ", " + names[2] + ")");
  if (formats > 1) BadArguments("export: choose one of --csv, --tsv, --json, --json-lines and --dbf");
  if (orders > 1) BadArguments("export: choose one of --sorted and --index N");
  const std::string out = names.size() == 2 ? names[1] : "-";
  // An option beats the extension: BOOKS books.json gives format 2, but with --csv it stays 0. An
  // extension that is not known, as in books.txt, leaves -1 and becomes CSV on the next line.
  if (format < 0 && out != "-") format = FormatOfExtension(out);
  if (format < 0) format = 0;
  if (format == 4 && out == "-") BadArguments("export: --dbf writes a file: name it (zebdb export BOOKS BOOKS.DBF)");
  const std::string cwd = std::filesystem::current_path().string();
  const zebdb::CatalogLocation loc = zebdb::LocateCatalog(names[0], cwd);
  const Environment env = Environment::FromProcess();
  const FileSystem fs(loc.hostDir, env);
  if (format == 4) {
    std::filesystem::path dbf(out);
    // Made absolute because a bare name has an empty parent path: BOOKS.DBF in /home/me becomes
    // /home/me/BOOKS.DBF, which splits into the directory /home/me and the name BOOKS.DBF.
    if (dbf.is_relative()) dbf = std::filesystem::path(cwd) / dbf;
    const FileSystem outFs(dbf.parent_path().string(), env);
    zebdb::ExportDbf(fs, loc.stem, loc.shown, options, outFs, dbf.filename().string(), out, Warn);
    return kExitOk;
  }
  // Only 0 to 3 get this far, format 4 having returned above. The cast relies on ExportFormat
  // numbering its values in the order of FormatOption.
  options.format = static_cast<zebdb::ExportFormat>(format);
  if (out != "-") {
    // Opening with "wb" empties an existing file, so this comes after all argument checks: a
    // mistyped command line leaves an earlier export as it was.
    gOutput = std::fopen(out.c_str(), "wb");
    gOutputName = out;
    if (!gOutput) throw ToolError(kExitBadFile, out + ": cannot be written: " + std::strerror(errno));
  }
  zebdb::ExportCatalog(fs, loc.stem, loc.shown, options, WriteOut, Warn);
  // fwrite may only have filled the buffer, so a full disk can show up as late as here. Without
  // this test a truncated export would end with status 0.
  if (std::fflush(gOutput) != 0) throw ToolError(kExitBadFile, gOutputName + ": " + std::strerror(errno));
  // Closing can report a write error of its own. Standard output is flushed but left open, since
  // this function did not open it.
  if (gOutput != stdout && std::fclose(gOutput) != 0)
    throw ToolError(kExitBadFile, gOutputName + ": " + std::strerror(errno));
  return kExitOk;
}

// volatile sig_atomic_t is a type the language lets a signal handler write while the rest of the
// program reads it.
volatile std::sig_atomic_t gInterrupted = 0;

// Collects the options into ImportOptions, checks the forms it can judge without the file, works
// out source and target, and leaves the import to ImportFile. Errors leave as exceptions for main
// to report.
int Import(int argc, char** argv) {
  zebdb::ImportOptions options;
  std::vector<std::string> names;
  int formats = 0;
  // Takes `i` by reference and moves it onto the value, so the loop does not read that value as an
  // option or a name. The value is taken whatever it looks like, even with a leading dash.
  auto value = [&](int& i, const std::string& option, const char* what) {
    if (i + 1 >= argc) BadArguments("import: " + option + " needs " + what);
    return std::string(argv[++i]);
  };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--titles-from-header") {
      options.header = true;  // the default; kept for the command lines of earlier versions
    } else if (a == "--allow-gaps") {
      options.allowGaps = true;
    } else if (a == "--no-header") {
      options.header = false;
    } else if (FormatOption(a) >= 0) {
      // Stands in the order of FormatOption's numbers: --json gives 2 and so picks kJson.
      static constexpr zebdb::InputFormat kFormats[] = {zebdb::InputFormat::kCsv, zebdb::InputFormat::kTsv,
                                                         zebdb::InputFormat::kJson, zebdb::InputFormat::kJsonLines,
                                                         zebdb::InputFormat::kDbf};
      options.format = kFormats[FormatOption(a)];
      ++formats;
    } else if (a == "--charset") {
      // Capitals do not matter, so UTF-8 is accepted. `i` already stands on the value by now,
      // which is why the error message can quote argv[i] as it was typed.
      const std::string c = LowerCase(value(i, a, "cp437 or utf-8"));
      if (c == "utf-8" || c == "utf8") options.charset = zebdb::ImportCharset::kUtf8;
      else if (c == "cp437" || c == "437") options.charset = zebdb::ImportCharset::kCp437;
      else BadArguments("import: --charset " + std::string(argv[i]) + ": cp437 or utf-8");
    } else if (a == "--encoding") {
      const std::string e = LowerCase(value(i, a, "utf-8 or cp1252"));
      if (e == "utf-8" || e == "utf8") options.encoding = zebdb::ImportEncoding::kUtf8;
      else if (e == "cp1252" || e == "windows-1252") options.encoding = zebdb::ImportEncoding::kCp1252;
      else BadArguments("import: --encoding " + std::string(argv[i]) + ": utf-8 or cp1252");
    } else if (a == "--delimiter") {
      const std::string d = value(i, a, "a character: , ; | or tab");
      // A tab can be given as the word, as a backslash followed by t, or as the character itself;
      // the latter two depend on how the shell treats quotes.
      if (d == "tab" || d == "\\t" || d == "\t") options.delimiter = '\t';
      else if (d.size() == 1 && d[0] != '"' && d[0] != '\n' && d[0] != '\r') options.delimiter = d[0];
      else BadArguments("import: --delimiter " + d + ": one character (or tab), not a quote or a line end");
    } else if (a == "--decimal-comma") {
      options.decimalComma = true;
    } else if (a == "--columns") {
      // Appended, so a repeated --columns continues the list of the earlier one; --index and
      // --values work the same way.
      for (std::string& c : ColumnList(a, value(i, a, "a list of columns"))) options.columns.push_back(c);
    } else if (a == "--memo") {
      options.memoColumn = value(i, a, "a column");
    } else if (a == "--index") {
      for (std::string& c : ColumnList(a, value(i, a, "a list of columns"))) options.indexColumns.push_back(c);
    } else if (a == "--values") {
      for (std::string& c : ColumnList(a, value(i, a, "a list of columns"))) options.valueColumns.push_back(c);
    } else if (a == "--width") {
      const std::string w = value(i, a, "COLUMN=N");
      // The last = divides, so a column name may hold one itself: a=b=12 gives column "a=b" and
      // width 12.
      const size_t eq = w.rfind('=');
      char* end = nullptr;
      const long n = eq == std::string::npos ? 0 : std::strtol(w.c_str() + eq + 1, &end, 10);
      // The order of these tests matters: without an = `end` is still null, and the first test
      // stops the chain before `*end` is read. "=5", "Title=" and "Title=30x" are each refused by
      // one of the others.
      if (eq == std::string::npos || eq == 0 || eq + 1 == w.size() || *end != '\0' || n < 1 || n > 64)
        BadArguments("import: --width " + w + ": COLUMN=N with a width N of 1 to 64");
      options.widths.push_back({w.substr(0, eq), static_cast<int>(n)});
    } else if (a.size() > 1 && a[0] == '-') {
      BadArguments("import: unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2) BadArguments("import: give the file to read (- for standard input) and the new catalog's name");
  if (formats > 1) BadArguments("import: choose one of --csv, --tsv, --json, --json-lines and --dbf");
  const std::string cwd = std::filesystem::current_path().string();
  const zebdb::CatalogLocation target = zebdb::NewCatalogLocation(names[1], cwd);
  std::filesystem::path file(names[0]);
  // "-" must stay as it is, since a directory in front of it would turn standard input into a file
  // named "-".
  if (names[0] != "-" && file.is_relative()) file = std::filesystem::path(cwd) / file;
  // The handlers only set the flag. With the default action these signals would end the process on
  // the spot, in the middle of the import; this way ImportFile can ask through options.cancelled
  // and stop in an orderly way.
  std::signal(SIGINT, [](int) { gInterrupted = 1; });
  std::signal(SIGTERM, [](int) { gInterrupted = 1; });
  std::signal(SIGHUP, [](int) { gInterrupted = 1; });
  options.cancelled = [] { return gInterrupted != 0; };
  const std::string shown = names[0] == "-" ? "standard input" : names[0];
  const zebdb::ImportResult r = zebdb::ImportFile(file.string(), shown, target, options, Warn);
  // The summary goes to standard error, like the warnings, and uses the stem the result reports
  // rather than the name as typed.
  std::fprintf(stderr, "zebdb: %s: %ld entries of %d lines imported%s\n", r.stem.c_str(), r.entries, r.lines,
               r.utf8 ? " (a UTF-8 catalog)" : "");
  return kExitOk;
}

// For a call without any command: the same text as --help, but on standard error and with status
// 2, because nothing was asked for.
int Usage() {
  std::fputs(HelpText().c_str(), stderr);
  return kExitBadArguments;
}

}  // namespace

// Answers help and version first, refuses unknown commands, then runs the command inside one try
// block, where every failure raised as an exception becomes a message and an exit status.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    // "zebdb --help import" shows the part for import; a name that is not a command gets the whole
    // text, still with status 0.
    const CommandHelp* one = argc > 2 ? FindCommand(argv[2]) : nullptr;
    std::fputs(one ? one->text : HelpText().c_str(), stdout);
    return kExitOk;
  }
  if (command == "--version" || command == "-V") {
    std::printf("zebdb %s\n", ZEB_VERSION);
    return kExitOk;
  }
  const CommandHelp* known = FindCommand(command);
  if (!known) {
    std::fprintf(stderr, "zebdb: unknown command %s (the commands are export, import, check, ndx and dbf; "
                         "zebdb --help shows them)\n", command.c_str());
    return kExitBadArguments;
  }
  // Comes before any argument is checked or file opened, so "zebdb import --help" works although
  // the file and catalog names are absent.
  if (AsksForHelp(argc, argv)) {
    std::fputs(known->text, stdout);
    return kExitOk;
  }
  try {
    if (command == "export") return Export(argc, argv);
    if (command == "import") return Import(argc, argv);
    // Only check, ndx and dbf get here, and each needs at least one file. The environment, file
    // system and kit below are set up for them alone.
    if (argc < 3) BadArguments(command + ": which file?");
    const zeb::Environment env = zeb::Environment::FromProcess();
    const zeb::FileSystem fs(std::filesystem::current_path().string(), env);
    zeb::DbaseKit kit(fs, Today);
    if (command == "check") {
      int worst = 0;
      // Every name is checked even after one had a problem, and the highest status wins: 0, 1, 0
      // gives 1. An exception ends the loop, and the names after it are not checked.
      for (int i = 2; i < argc; ++i) worst = std::max(worst, Check(fs, env, argv[i]));
      return worst;
    }
    if (command == "ndx" && argc == 3) return DumpIndex(kit, argv[2]);
    if (command == "dbf" && argc == 3) return DumpDbf(kit, argv[2]);
    // Reached by ndx and dbf when more than one file is named. BadArguments does not return, so
    // control cannot run off the end of the block.
    BadArguments(command + ": one file only");
  } catch (const ToolError& e) {
    std::fprintf(stderr, "zebdb: %s\n", e.what());
    // A ToolError brings its own status, which keeps bad arguments (2) apart from bad files (1);
    // any other exception below counts as a bad file.
    return e.status();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zebdb: %s\n", e.what());
    return kExitBadFile;
  }
}
