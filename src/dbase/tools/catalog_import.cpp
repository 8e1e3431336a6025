// zebdb import: a new catalog from a CSV file.
//
// The file is read twice: the first pass checks every row and finds the
// line widths (the entry file's record length must be known before the
// first entry is written), the second writes the catalog. Neither pass
// keeps the rows, so the file may be larger than memory.
#include <csv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbase/tools/catalog_exchange.h"
#include "files/files.h"
#include "platform/ascii.h"
#include "platform/catalog_lock.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"

namespace zeb::zebdb {

namespace {

constexpr size_t kReadChunk = size_t{1} << 20;
constexpr int kMaxWarnedRows = 10;
constexpr double kMaxEntryNumber = 16'777'216;  // the largest whole number every Real4 holds exactly
constexpr int kRecordOverhead = 17;              // status, next, previous, memo, spare byte
constexpr int kMinRecordLength = 54;             // the smallest record length a header gets

bool FileExists(const FileSystem& fs, const std::string& dosName) {
  std::error_code ec;
  // A link counts as the file it stands for, even one that leads nowhere.
  return std::filesystem::exists(std::filesystem::symlink_status(fs.HostPath(dosName), ec));
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// --- Reading the CSV file ------------------------------------------------------------

struct CsvRow {
  long number = 0;  // the row's number in the file, from 1; blank lines count
  std::vector<std::string> fields;
};

// Parses the file with libcsv (strict RFC 4180 quoting; blanks are kept as
// part of the values) and hands over the rows in batches. Blank lines are
// counted but not handed over.
class CsvReader {
 public:
  CsvReader(const std::string& hostPath, const std::string& shown, bool skipByteOrderMark)
      : shown_(shown), skipBom_(skipByteOrderMark) {
    try {
      file_.OpenHost(hostPath, HostFile::Mode::kReadOnly);
    } catch (const RuntimeFailure& f) {
      throw ToolError(kExitBadFile, shown_ + ": cannot be read: " + f.what());
    }
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
    csv_set_space_func(&parser_, [](unsigned char) { return 0; });
  }
  ~CsvReader() { csv_free(&parser_); }
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Calls `each` for every row that is not blank.
  template <typename F>
  void ForEachRow(F&& each) {
    std::vector<char> chunk(kReadChunk);
    uint64_t offset = 0;
    bool first = true;
    for (;;) {
      size_t n = 0;
      try {
        n = file_.ReadAt(offset, chunk.data(), chunk.size());
      } catch (const RuntimeFailure& f) {
        throw ToolError(kExitBadFile, shown_ + ": cannot be read: " + f.what());
      }
      if (n == 0) break;
      offset += n;
      const char* data = chunk.data();
      size_t len = n;
      if (first && skipBom_ && len >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        len -= 3;
      }
      first = false;
      const size_t used = csv_parse(&parser_, data, len, OnField, OnRowEnd, this);
      Deliver(each);
      if (used != len) ParseError();
    }
    if (csv_fini(&parser_, OnField, OnRowEnd, this) != 0) ParseError();
    Deliver(each);
  }

 private:
  static void OnField(void* s, size_t len, void* self) {
    auto* r = static_cast<CsvReader*>(self);
    r->fields_.emplace_back(static_cast<const char*>(s), len);
  }
  static void OnRowEnd(int c, void* self) {
    auto* r = static_cast<CsvReader*>(self);
    const int previous = r->lastEnd_;
    r->lastEnd_ = c;
    // Every line end is reported; the LF of a CR LF pair ends nothing.
    if (r->fields_.empty() && c == '\n' && previous == '\r') return;
    ++r->rowNumber_;
    if (r->fields_.empty()) return;  // a blank line
    r->ready_.push_back({r->rowNumber_, std::move(r->fields_)});
    r->fields_.clear();
  }
  template <typename F>
  void Deliver(F& each) {
    for (CsvRow& row : ready_) each(row);
    ready_.clear();
  }
  [[noreturn]] void ParseError() {
    throw ToolError(kExitBadFile, shown_ + ": row " + std::to_string(rowNumber_ + 1) +
                                      ": not valid CSV (" + csv_strerror(csv_error(&parser_)) +
                                      "; a quote in a value must be doubled and the value quoted)");
  }

  std::string shown_;
  bool skipBom_;
  HostFile file_;
  csv_parser parser_{};
  std::vector<std::string> fields_;
  std::vector<CsvRow> ready_;
  long rowNumber_ = 0;
  int lastEnd_ = 0;
};

// --- Values -------------------------------------------------------------------------

// Warnings about values, each a list of rows, per column and kind.
enum class Change { kCut, kUnfoldable, kControls, kMemoCut };

class Warnings {
 public:
  void Note(Change kind, int column, long row) {
    auto& entry = rows_[{static_cast<int>(kind), column}];
    if (entry.first.size() < kMaxWarnedRows) entry.first.push_back(row);
    ++entry.second;
  }
  void Emit(const std::string& shown, const std::vector<std::string>& columnNames, const WarningSink& warn) const {
    for (const auto& [key, rows] : rows_) {
      const auto kind = static_cast<Change>(key.first);
      std::string what;
      switch (kind) {
        case Change::kCut: what = "values longer than 64 characters were cut"; break;
        case Change::kUnfoldable: what = "characters CP437 cannot show were left out"; break;
        case Change::kControls: what = "tabs, line ends and other control characters became blanks"; break;
        case Change::kMemoCut: what = "memos longer than 20 lines of 71 characters were cut"; break;
      }
      std::string list;
      for (size_t i = 0; i < rows.first.size(); ++i) list += (i ? ", " : "") + std::to_string(rows.first[i]);
      if (rows.second > static_cast<long>(rows.first.size()))
        list += " and " + std::to_string(rows.second - static_cast<long>(rows.first.size())) + " more";
      warn(shown + ": " + columnNames[static_cast<size_t>(key.second)] + ": " + what + " (row" +
           (rows.second > 1 ? "s " : " ") + list + ")");
    }
  }

 private:
  std::map<std::pair<int, int>, std::pair<std::vector<long>, long>> rows_;
};

// A field in CP437: converted from the file's encoding. `unfoldable` is set
// to the number of characters left out. Raises for bytes that are not
// UTF-8 in a UTF-8 file.
std::string ToCp437Text(const std::string& raw, ImportEncoding encoding, size_t& unfoldable,
                        const std::string& where) {
  unfoldable = 0;
  if (IsAscii(raw)) return raw;
  if (encoding == ImportEncoding::kCp1252) return charset::ToCp437(raw, "CP1252", &unfoldable);
  if (!charset::IsValidUtf8(raw))
    throw ToolError(kExitBadFile, where + ": the text is not UTF-8 (for a file from Windows use --encoding cp1252)");
  return charset::Utf8ToCp437(raw, &unfoldable);
}

// Replaces control characters with blanks; true when there were any.
bool BlankControls(std::string& text) {
  bool any = false;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = ' ';
      any = true;
    }
  }
  return any;
}

// Splits a memo's text at its line ends into at most 20 lines of at most 71
// characters; true when something was cut. Control characters other than
// the line ends become blanks (`controls`).
bool SplitMemo(const std::string& text, MemoLines& lines, bool& controls) {
  for (auto& l : lines) l.clear();
  controls = false;
  bool cut = false;
  size_t line = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      c = ' ';
      controls = true;
    }
    if (line >= static_cast<size_t>(kMemoLineCount)) {
      cut = true;
      continue;
    }
    if (lines[line].size() >= static_cast<size_t>(kMemoLineWidth)) {
      cut = true;
      continue;
    }
    lines[line] += c;
  }
  return cut;
}

// "yes"/"no" and their kin, for the deleted column; -1 when neither.
int ParseFlag(const std::string& raw) {
  const std::string v = Lower(TrimBlanks(raw));
  if (v.empty() || v == "no" || v == "false" || v == "0" || v == "n") return 0;
  if (v == "yes" || v == "true" || v == "1" || v == "y") return 1;
  return -1;
}

// An entry number: a whole number 1..16,777,216; 0 when blank, -1 when not
// a number.
double ParseEntryNumber(const std::string& raw) {
  const std::string v = TrimBlanks(raw);
  if (v.empty()) return 0;
  double n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > kMaxEntryNumber) return -1;
  }
  return n < 1 ? -1 : n;
}

// --- The layout of the file -----------------------------------------------------------

struct Layout {
  int entryColumn = -1;    // field index, -1 when none
  int deletedColumn = -1;
  int memoColumn = -1;
  std::vector<int> lineColumns;     // field index of line 1, 2, ...
  std::vector<std::string> names;   // per field index, for messages: "column 3 (TITLE)"
  std::vector<std::string> titles;  // per line, CP437, at most 14 characters
  size_t fieldCount = 0;            // fields a row may have (0: any, no header)
};

std::string ColumnName(size_t index, const std::string& header) {
  std::string s = "column " + std::to_string(index + 1);
  if (!header.empty()) s += " (" + header + ")";
  return s;
}

}  // namespace

CatalogLocation NewCatalogLocation(std::string_view argument, const std::string& hostCwd) {
  CatalogLocation loc = LocateCatalog(argument, hostCwd);
  // The name rules apply to the catalog's own name; a host directory may be
  // called anything.
  const size_t cut = loc.stem.find_last_of(":\\");
  const std::string dir = cut == std::string::npos ? "" : loc.stem.substr(0, cut + 1);
  const std::string bare = AsciiUpper(cut == std::string::npos ? loc.stem : loc.stem.substr(cut + 1));
  const std::string checkedName = argument.find('/') != std::string_view::npos ? bare : dir + bare;
  const CheckedName checked = CheckCatalogName(checkedName, true, ".DAT");
  if (bare.empty() || bare.size() > 8 || !IsValid83Name(bare) || checked.result == NameCheck::kInvalid)
    throw ToolError(kExitBadArguments, std::string(argument) +
                                           ": not a valid catalog name (at most 8 letters, no extension but .DAT)");
  if (checked.result == NameCheck::kDigits)
    throw ToolError(kExitBadArguments,
                    std::string(argument) + ": a catalog name may not hold the digits 1 to 9 (index file names end in line numbers)");
  loc.stem = dir + bare;
  const size_t slash = loc.shown.rfind('/');
  loc.shown = (slash == std::string::npos ? dir : loc.shown.substr(0, slash + 1)) + bare;
  return loc;
}

ImportResult ImportCsv(const std::string& csvHostPath, const std::string& csvShown, const CatalogLocation& target,
                       const ImportOptions& options, const WarningSink& warn) {
  const Environment env = Environment::FromProcess();
  const FileSystem fs(target.hostDir, env);
  {
    std::error_code ec;
    if (!std::filesystem::is_directory(target.hostDir, ec))
      throw ToolError(kExitBadFile, target.hostDir + ": no such directory");
  }
  // The new name is held for the whole import: no other import and no ZEB
  // makes or opens the catalog meanwhile. Where no lock can be made the
  // catalog cannot be written either, which the writes will tell.
  // A reader (an export of the name) holds it for a moment: the import
  // waits for it as a read waits for a writer.
  LockAttempt held = LockCatalogWaiting(CatalogLockPath(fs, target.stem), LockMode::kExclusive, kReadLockWaitSeconds);
  if (held.status == LockStatus::kBusy)
    throw ToolError(kExitBadFile, target.shown + ": in use by " + DescribeLockHolder(held.holder) +
                                      "; import makes only new catalogs (choose another name)");
  // What an import of this name that was interrupted left goes first.
  if (UndoInterruptedImport(fs, target.stem) == ImportUndo::kFailed)
    throw ToolError(kExitBadFile, target.shown + ".JNL: an interrupted import of " + target.shown +
                                      " could not be undone (its journal cannot be played back); remove " +
                                      target.shown + ".* and import again");
  if (FileExists(fs, target.stem + ".JNL"))
    throw ToolError(kExitBadFile, target.shown + ".JNL: a change to the catalog " + target.shown +
                                      " was interrupted; open it in ZEB first (that undoes the change), or choose another name");
  if (FileExists(fs, target.stem + ".DAT"))
    throw ToolError(kExitBadFile, target.shown +
                                      ".DAT: exists; import makes only new catalogs and never replaces one (choose another name)");
  for (const char* ext : {".SET", ".MEM"}) {
    if (FileExists(fs, target.stem + ext))
      throw ToolError(kExitBadFile, target.shown + ext + ": exists without the entry file " + target.shown +
                                        ".DAT (a catalog left half made); import never replaces a file: choose another name, "
                                        "or delete " + target.shown + ".SET and " + target.shown +
                                        ".MEM if they hold nothing you need");
  }
  auto checkCancel = [&] {
    if (options.cancelled && options.cancelled())
      throw ToolError(kExitBadFile, csvShown + ": import interrupted; no catalog was made");
  };
  const bool utf8 = options.encoding == ImportEncoding::kUtf8;
  auto where = [&](long row, size_t column) {
    return csvShown + ": row " + std::to_string(row) + ", column " + std::to_string(column + 1);
  };

  // --- Pass 1: the layout, the widths and every check. ---------------------------
  Layout layout;
  bool haveHeader = false;
  std::vector<std::string> headerRaw;
  std::array<int, kLineCount + 1> widths{};
  std::vector<int> fieldWidths;  // without a header: per field index
  Warnings warnings;
  std::unordered_map<double, long> givenNumbers;  // entry number -> row
  double highestGiven = 0;
  long blankNumbers = 0;
  long dataRows = 0;
  long widestRow = 0;
  size_t maxFields = 0;
  bool anyMemo = false;

  auto setUpHeader = [&](const CsvRow& row) {
    headerRaw = row.fields;
    layout.fieldCount = row.fields.size();
    for (size_t i = 0; i < row.fields.size(); ++i) {
      const std::string& name = row.fields[i];
      if (i == 0 && name == "entry") layout.entryColumn = 0;
      else if (name == "deleted" && layout.deletedColumn < 0) layout.deletedColumn = static_cast<int>(i);
      else if (name == "memo" && layout.memoColumn < 0) layout.memoColumn = static_cast<int>(i);
      else layout.lineColumns.push_back(static_cast<int>(i));
      layout.names.push_back(ColumnName(i, name));
    }
    if (layout.lineColumns.size() > static_cast<size_t>(kLineCount)) {
      std::string extra;
      for (size_t k = kLineCount; k < layout.lineColumns.size(); ++k)
        extra += (k > kLineCount ? ", " : "") + layout.names[static_cast<size_t>(layout.lineColumns[k])];
      throw ToolError(kExitBadFile, csvShown + ": " + std::to_string(layout.lineColumns.size()) +
                                        " columns for lines, but a catalog has at most 21 lines; too many: " + extra);
    }
    for (int field : layout.lineColumns) {
      size_t unfoldable = 0;
      std::string title = ToCp437Text(row.fields[static_cast<size_t>(field)], options.encoding, unfoldable,
                                      where(row.number, static_cast<size_t>(field)));
      BlankControls(title);
      title = TrimBlanks(title);
      if (title.size() > static_cast<size_t>(kTitleWidth)) {
        warn(csvShown + ": " + layout.names[static_cast<size_t>(field)] + ": the title is cut to 14 characters");
        title.resize(kTitleWidth);
      }
      if (unfoldable > 0) warnings.Note(Change::kUnfoldable, field, row.number);
      layout.titles.push_back(title);
    }
  };

  // One row's line values in CP437, noting what had to change.
  auto lineValue = [&](const CsvRow& row, size_t field, bool note) {
    if (field >= row.fields.size()) return std::string();
    size_t unfoldable = 0;
    std::string v = ToCp437Text(row.fields[field], options.encoding, unfoldable, where(row.number, field));
    const bool controls = BlankControls(v);
    if (note) {
      if (unfoldable > 0) warnings.Note(Change::kUnfoldable, static_cast<int>(field), row.number);
      if (controls) warnings.Note(Change::kControls, static_cast<int>(field), row.number);
      if (v.size() > static_cast<size_t>(kMaxLineWidth)) warnings.Note(Change::kCut, static_cast<int>(field), row.number);
    }
    if (v.size() > static_cast<size_t>(kMaxLineWidth)) v.resize(kMaxLineWidth);
    return v;
  };

  auto memoValue = [&](const CsvRow& row, MemoLines& lines, bool note) {
    const size_t field = static_cast<size_t>(layout.memoColumn);
    for (auto& l : lines) l.clear();
    if (layout.memoColumn < 0 || field >= row.fields.size() || row.fields[field].empty()) return false;
    size_t unfoldable = 0;
    const std::string text = ToCp437Text(row.fields[field], options.encoding, unfoldable, where(row.number, field));
    bool controls = false;
    const bool cut = SplitMemo(text, lines, controls);
    if (note) {
      if (unfoldable > 0) warnings.Note(Change::kUnfoldable, static_cast<int>(field), row.number);
      if (controls) warnings.Note(Change::kControls, static_cast<int>(field), row.number);
      if (cut) warnings.Note(Change::kMemoCut, static_cast<int>(field), row.number);
    }
    for (const auto& l : lines)
      if (!TrimBlanks(l).empty()) return true;
    return false;
  };

  {
    CsvReader reader(csvHostPath, csvShown, utf8);
    reader.ForEachRow([&](const CsvRow& row) {
      checkCancel();
      if (options.titlesFromHeader && !haveHeader) {
        haveHeader = true;
        setUpHeader(row);
        return;
      }
      ++dataRows;
      if (layout.fieldCount > 0 && row.fields.size() > layout.fieldCount)
        throw ToolError(kExitBadFile, csvShown + ": row " + std::to_string(row.number) + ": " +
                                          std::to_string(row.fields.size()) + " values, but the header names " +
                                          std::to_string(layout.fieldCount) + " columns");
      if (row.fields.size() > maxFields) {
        maxFields = row.fields.size();
        widestRow = row.number;
      }
      if (!haveHeader) {
        if (fieldWidths.size() < row.fields.size()) fieldWidths.resize(row.fields.size(), 1);
        if (row.fields.size() > static_cast<size_t>(kLineCount)) return;  // refused after the pass
        for (size_t f = 0; f < row.fields.size(); ++f)
          fieldWidths[f] = std::max(fieldWidths[f], static_cast<int>(lineValue(row, f, true).size()));
        return;
      }
      for (size_t k = 0; k < layout.lineColumns.size(); ++k) {
        const std::string v = lineValue(row, static_cast<size_t>(layout.lineColumns[k]), true);
        widths[k + 1] = std::max(widths[k + 1], static_cast<int>(v.size()));
      }
      if (layout.entryColumn >= 0) {
        const std::string raw = row.fields.empty() ? "" : row.fields[0];
        const double n = ParseEntryNumber(raw);
        if (n < 0)
          throw ToolError(kExitBadFile, where(row.number, 0) + ": the entry number \"" + raw +
                                            "\" is not a whole number from 1 to 16777216");
        if (n == 0) {
          ++blankNumbers;
        } else {
          const auto [it, added] = givenNumbers.emplace(n, row.number);
          if (!added)
            throw ToolError(kExitBadFile, where(row.number, 0) + ": entry " + std::to_string(static_cast<long>(n)) +
                                              " is also on row " + std::to_string(it->second));
          highestGiven = std::max(highestGiven, n);
        }
      }
      if (layout.deletedColumn >= 0) {
        const size_t f = static_cast<size_t>(layout.deletedColumn);
        if (f < row.fields.size() && ParseFlag(row.fields[f]) < 0)
          throw ToolError(kExitBadFile, where(row.number, f) + ": \"" + row.fields[f] +
                                            "\" in the deleted column is neither yes nor no");
      }
      MemoLines lines;
      if (memoValue(row, lines, true)) anyMemo = true;
    });
  }
  if (!haveHeader && dataRows == 0 && maxFields == 0)
    throw ToolError(kExitBadFile, csvShown + ": the file is empty; there is nothing to import");
  if (!haveHeader) {
    if (maxFields > static_cast<size_t>(kLineCount)) {
      throw ToolError(kExitBadFile, csvShown + ": row " + std::to_string(widestRow) + " has " +
                                        std::to_string(maxFields) +
                                        " columns, but a catalog has at most 21 lines; too many: columns 22 to " +
                                        std::to_string(maxFields));
    }
    for (size_t f = 0; f < maxFields; ++f) {
      layout.lineColumns.push_back(static_cast<int>(f));
      layout.names.push_back(ColumnName(f, ""));
      layout.titles.emplace_back();
      widths[f + 1] = fieldWidths[f];
    }
  }
  const int lineCount = static_cast<int>(layout.lineColumns.size());
  if (lineCount == 0)
    throw ToolError(kExitBadFile, csvShown + ": the header names no column for a line; there is nothing to import");
  for (int i = 1; i <= lineCount; ++i) widths[static_cast<size_t>(i)] = std::clamp(widths[static_cast<size_t>(i)], 1, kMaxLineWidth);
  if (highestGiven + static_cast<double>(blankNumbers) > kMaxEntryNumber)
    throw ToolError(kExitBadFile, csvShown + ": more than 16777216 entries");
  // Each entry number up to the highest takes its record in the entry file,
  // entry or not: numbers far apart make a file of empty records.
  const double entryCount = layout.entryColumn >= 0 ? highestGiven + static_cast<double>(blankNumbers)
                                                    : static_cast<double>(dataRows);
  const double gaps = entryCount - static_cast<double>(dataRows);
  if (gaps > static_cast<double>(dataRows) && !options.allowGaps) {
    const long highest = static_cast<long>(highestGiven);
    throw ToolError(kExitBadFile, where(givenNumbers[highestGiven], 0) + ": entry " + std::to_string(highest) +
                                      " would leave " + std::to_string(static_cast<long>(gaps)) + " of the " +
                                      std::to_string(static_cast<long>(entryCount)) +
                                      " entry numbers unused, more than the " + std::to_string(dataRows) +
                                      " rows imported; number the entries closer together, or give --allow-gaps "
                                      "to keep the numbers (the entry file keeps a record for every number)");
  }
  warnings.Emit(csvShown, layout.names, warn);

  // --- Pass 2: the catalog, as one journaled change of it. ------------------------
  ImportResult result;
  result.lines = lineCount;
  result.stem = target.shown;
  // The mark goes once no journal of the import is left: after the commit or
  // the undo. A journal that could not be played back keeps it, so that the
  // next run undoes the import.
  auto endMark = [&] {
    if (!FileExists(fs, target.stem + ".JNL")) MarkImportEnded(fs, target.stem);
  };
  try {
    MarkImportBegun(fs, target.stem);
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, target.shown + ": the catalog could not be begun: " + f.what());
  }
  try {
    RunJournaled(fs, target.stem, [&] {
      // The format file: the line records, then the filler the setup screen writes.
      CatalogFormat format;
      format.OpenFormatFile(fs, target.stem);
      for (int i = 1; i <= kLineCount; ++i)
        format.WriteLine(i, i <= lineCount ? layout.titles[static_cast<size_t>(i - 1)] : std::string(), kCodePlain);
      format.WriteFiller();

      // The entry file's header: widths and record length, count 0.
      {
        std::array<int, kLineCount + 1> lineWidths{};
        int sum = 0;
        for (int i = 1; i <= lineCount; ++i) {
          lineWidths[static_cast<size_t>(i)] = widths[static_cast<size_t>(i)];
          sum += widths[static_cast<size_t>(i)];
        }
        RecordFile header;
        header.Open(fs, target.stem + ".DAT", kHeaderOpenLength);
        std::array<uint8_t, kHeaderOpenLength> bytes{};
        EncodeHeaderLayout(lineWidths, std::max(kRecordOverhead + sum, kMinRecordLength), bytes.data());
        header.Write(1, bytes.data());
      }
      CatalogStore store;
      store.OpenEntryFile(fs, target.stem);
      store.File().SetWriteBatching(true);
      MemoFile memo;
      if (anyMemo) memo.OpenMemoFile(fs, target.stem + ".MEM");
      double nextMemo = 1;
      double nextBlank = highestGiven + 1;
      double count = 0;
      bool skippedHeader = false;
      MemoLines lines;

      CsvReader reader(csvHostPath, csvShown, utf8);
      reader.ForEachRow([&](const CsvRow& row) {
        checkCancel();
        if (options.titlesFromHeader && !skippedHeader) {
          skippedHeader = true;
          return;
        }
        double n = 0;
        if (layout.entryColumn >= 0) {
          n = ParseEntryNumber(row.fields.empty() ? "" : row.fields[0]);
          if (n == 0) n = nextBlank++;
        } else {
          n = count + 1;
        }
        count = std::max(count, n);
        store.ClearRecord();
        const bool deleted = layout.deletedColumn >= 0 &&
                             static_cast<size_t>(layout.deletedColumn) < row.fields.size() &&
                             ParseFlag(row.fields[static_cast<size_t>(layout.deletedColumn)]) == 1;
        store.SetStatus(deleted ? kStatusDeleted : kStatusSaved);
        for (int i = 1; i <= lineCount; ++i)
          store.SetLineText(i, lineValue(row, static_cast<size_t>(layout.lineColumns[static_cast<size_t>(i - 1)]), false));
        if (memoValue(row, lines, false)) {
          memo.WriteMemo(nextMemo, lines);
          store.SetMemo(nextMemo);
          nextMemo += 1;
        }
        store.WriteEntry(n);
        ++result.entries;
      });
      store.File().SetWriteBatching(false);
      if (anyMemo) {
        memo.Close();
        format.WriteNextFreeMemo(nextMemo);
      }
      format.CloseFormatFile();
      store.WriteCount(count);
      store.CloseEntryFile();
      result.entryCount = count;
    });
    // The commit has synced every file and the directory: the catalog is
    // on disk. The mark of the import has nothing left to say.
  } catch (const RuntimeFailure& f) {
    endMark();
    throw ToolError(kExitBadFile, target.shown + ": the catalog could not be written: " + f.what());
  } catch (...) {
    endMark();
    throw;
  }
  endMark();
  return result;
}

}  // namespace zeb::zebdb
