// zebdb import: a new catalog from a CSV, TSV, JSON or dBase file.
//
// The file is read twice: the first pass checks every row and finds the
// line widths (the entry file's record length must be known before the
// first entry is written), the second writes the catalog. Neither pass
// keeps the rows (a JSON array aside), so the file may be larger than
// memory.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbase/dbase_kit.h"
#include "exchange/catalog_exchange.h"
#include "exchange/table_input.h"
#include "platform/ascii.h"
#include "platform/catalog_lock.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "store/catalog_format.h"
#include "store/catalog_naming.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"
#include "store/memo_lines.h"

namespace zeb::zebdb {

namespace {

constexpr int kMaxWarnedRows = 10;
constexpr int kMaxShownLosses = 5;               // values whose lost characters the report shows
constexpr EntryNumber kMaxEntryNumber = 16'777'216;  // the largest whole number every Real4 holds exactly
constexpr int kRecordOverhead = 17;              // status, next, previous, memo, spare byte
constexpr int kMinRecordLength = 54;             // the smallest record length a header gets
constexpr int kMinLineWidth = 2;                 // a line of width 1 cannot be indexed or sorted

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

// --- Values -------------------------------------------------------------------------

// Warnings about values, each a list of rows, per column and kind.
enum class Change { kCut, kControls, kMemoCut };

class Warnings {
 public:
  void Note(Change kind, int column, long row) {
    auto& entry = rows_[{static_cast<int>(kind), column}];
    if (entry.first.size() < kMaxWarnedRows) entry.first.push_back(row);
    ++entry.second;
  }
  // `widths` gives each field's line width (0 for the memo).
  void Emit(const std::string& shown, const std::vector<std::string>& columnNames, const std::vector<int>& widths,
            const std::vector<bool>& used, const WarningSink& warn) const {
    for (const auto& [key, rows] : rows_) {
      if (!used[static_cast<size_t>(key.second)]) continue;
      const auto kind = static_cast<Change>(key.first);
      std::string what;
      switch (kind) {
        case Change::kCut:
          what = "values longer than " + std::to_string(widths[static_cast<size_t>(key.second)]) + " characters were cut";
          break;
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

// Whether a character (one UTF-8 sequence) is one of CP437's.
class Cp437Letters {
 public:
  bool Holds(const std::string& utf8Char) {
    const auto it = known_.find(utf8Char);
    if (it != known_.end()) return it->second;
    size_t unfoldable = 0;
    const std::string cp = charset::Utf8ToCp437(utf8Char, &unfoldable);
    const bool holds = unfoldable == 0 && cp.size() == 1 && charset::Cp437ToUtf8(cp) == utf8Char;
    known_.emplace(utf8Char, holds);
    return holds;
  }

 private:
  std::unordered_map<std::string, bool> known_;
};

// The values that lost characters in the fold to CP437: per column, how
// many, and the first few with their rows and the characters lost.
class Losses {
 public:
  struct Example {
    long row;
    int column;
    std::string characters;  // UTF-8, each once
  };
  // Notes what of `utf8` CP437 cannot hold.
  void Check(const std::string& utf8, int column, long row) {
    if (IsAscii(utf8)) return;
    std::string lost;
    for (size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      const std::string ch = utf8.substr(i, n);
      i += n;
      if (n == 1 || ch == "\xC2\xA0" || letters_.Holds(ch)) continue;
      if (lost.find(ch) == std::string::npos) lost += ch;
    }
    if (lost.empty()) return;
    auto& [count, examples] = columns_[column];
    ++count;
    if (examples.size() < kMaxShownLosses) examples.push_back({row, column, lost});
  }
  // The report over the columns in `used`: nothing when no value lost a character.
  void Emit(const std::string& shown, const std::vector<std::string>& columnNames, const std::vector<bool>& used,
            const WarningSink& warn) const {
    long total = 0;
    std::vector<Example> examples;
    for (const auto& [column, entry] : columns_) {
      if (!used[static_cast<size_t>(column)]) continue;
      total += entry.first;
      examples.insert(examples.end(), entry.second.begin(), entry.second.end());
    }
    if (total == 0) return;
    std::sort(examples.begin(), examples.end(),
              [](const Example& a, const Example& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    if (examples.size() > kMaxShownLosses) examples.resize(kMaxShownLosses);
    std::string list;
    for (const Example& e : examples) {
      std::string chars;
      for (size_t i = 0; i < e.characters.size();) {
        const auto c = static_cast<unsigned char>(e.characters[i]);
        const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars += (chars.empty() ? "" : " ") + e.characters.substr(i, n);
        i += n;
      }
      list += (list.empty() ? "" : "; ") + std::string("row ") + std::to_string(e.row) + " " +
              columnNames[static_cast<size_t>(e.column)] + ": " + chars;
    }
    warn(shown + ": " + std::to_string(total) + (total == 1 ? " value lost" : " values lost") +
         " characters CP437 cannot hold (folded to the nearest letter or left out): " + list +
         (total > static_cast<long>(examples.size()) ? "; ..." : ""));
  }

 private:
  Cp437Letters letters_;
  std::map<int, std::pair<long, std::vector<Example>>> columns_;
};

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

// The text of a memo as an earlier export wrote it: one memo line a line
// of text, the lines that end a paragraph ending in character 255.
bool SplitMemoLines(const std::string& text, MemoLines& lines, bool& controls) {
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
    if (line >= static_cast<size_t>(kMemoLineCount) || lines[line].size() >= static_cast<size_t>(kMemoLineWidth)) {
      cut = true;
      continue;
    }
    lines[line] += c;
  }
  return cut;
}

// The paragraphs of a memo's text, split at its line ends.
std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Whether a memo's text (CP437) is in the earlier export's form: a line
// that ends in the paragraph mark.
bool InEarlierMemoForm(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == kHardReturn && (i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r')) return true;
  return false;
}

// A memo's text (CP437) as memo lines: each paragraph word-wrapped into
// lines of at most 71 characters as the memo editor wraps, a word longer
// than a line broken at its end; every paragraph but the last ends with the
// paragraph mark, a line of its own when its last line is full. True when
// what lies beyond 20 lines was cut.
bool WrapMemo(const std::string& text, MemoLines& memo, bool& controls) {
  if (InEarlierMemoForm(text)) return SplitMemoLines(text, memo, controls);
  controls = false;
  std::vector<std::string> lines(kMemoLineCount + 1);  // lines[1..20]; lines[0] is not used
  const int last = kMemoLineCount;
  std::vector<std::string> paragraphs = Paragraphs(text);
  while (paragraphs.size() > 1 && TrimBlanks(paragraphs.back()).empty()) paragraphs.pop_back();
  bool cut = false;
  int next = 1;  // the first free line
  auto noMove = [](int, int, bool) {};
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    std::string& para = paragraphs[p];
    if (BlankControls(para)) controls = true;
    const bool lastParagraph = p + 1 == paragraphs.size();
    if (next > last) {
      cut = cut || !para.empty() || !lastParagraph;
      break;
    }
    lines[static_cast<size_t>(next)] = para;
    // Wrap; a word longer than a line is broken at the line's end and the
    // wrap goes on from the piece moved down.
    int from = next;
    for (;;) {
      WrapLines(lines, from, last, kMemoLineWidth, noMove);
      int longWord = 0;
      for (int l = from; l <= last; ++l) {
        // The blanks a wrap leaves at a line's end are no part of its text.
        std::string& candidate = lines[static_cast<size_t>(l)];
        while (static_cast<int>(candidate.size()) > kMemoLineWidth && candidate.back() == ' ') candidate.pop_back();
        if (static_cast<int>(candidate.size()) > kMemoLineWidth) {
          longWord = l;
          break;
        }
      }
      if (longWord == 0) break;
      std::string& line = lines[static_cast<size_t>(longWord)];
      if (longWord == last || !lines[static_cast<size_t>(last)].empty()) break;  // no room: cut below
      std::string rest = line.substr(kMemoLineWidth);
      line.resize(kMemoLineWidth);
      InsertElement(lines, longWord + 1, rest, last - longWord - 1);
      from = longWord + 1;
    }
    int end = next;  // the paragraph's last line
    for (int l = last; l >= next; --l)
      if (!lines[static_cast<size_t>(l)].empty()) {
        end = l;
        break;
      }
    if (!lastParagraph) {
      std::string& tail = lines[static_cast<size_t>(end)];
      while (!tail.empty() && tail.back() == ' ' && static_cast<int>(tail.size()) >= kMemoLineWidth) tail.pop_back();
      if (static_cast<int>(tail.size()) >= kMemoLineWidth) {
        // The mark needs a column of its own: the last word moves down.
        WrapLines(lines, end, last, kMemoLineWidth - 1, noMove);
        if (end < last && !lines[static_cast<size_t>(end + 1)].empty()) ++end;
      }
      std::string& closing = lines[static_cast<size_t>(end)];
      if (static_cast<int>(closing.size()) < kMemoLineWidth) {
        closing += kHardReturn;
      } else if (end < last) {
        // A word as long as the line: the mark takes a line of its own,
        // which export reads as this line's paragraph end.
        ++end;
        lines[static_cast<size_t>(end)] = std::string(1, kHardReturn);
      } else {
        cut = true;
      }
    }
    next = end + 1;
  }
  for (int l = 1; l <= last; ++l) {
    std::string& line = lines[static_cast<size_t>(l)];
    if (static_cast<int>(line.size()) > kMemoLineWidth) {
      if (TrimBlanks(line.substr(kMemoLineWidth)).size() > 0) cut = true;
      line.resize(kMemoLineWidth);
    }
    memo[static_cast<size_t>(l - 1)] = line;
  }
  return cut;
}

// A number written with a decimal comma ("1.234,50", "-12,9", "7") as the
// program reads numbers ("1234.50", "-12.9", "7"); any other text is
// returned as it is.
std::string FromDecimalComma(const std::string& value) {
  const std::string v = TrimBlanks(value);
  size_t i = 0;
  std::string out;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) out += v[i++];
  const size_t intStart = i;
  size_t group = 0;  // digits since the last thousands point
  bool points = false;
  for (; i < v.size() && v[i] != ','; ++i) {
    if (v[i] >= '0' && v[i] <= '9') {
      out += v[i];
      ++group;
    } else if (v[i] == '.' && i > intStart && (!points ? group <= 3 : group == 3)) {
      points = true;
      group = 0;
    } else {
      return value;
    }
  }
  if (i == intStart || (points && group != 3)) return value;
  if (i < v.size()) {
    out += '.';
    ++i;
    if (i == v.size()) return value;
    for (; i < v.size(); ++i) {
      if (v[i] < '0' || v[i] > '9') return value;
      out += v[i];
    }
  }
  return out;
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
EntryNumber ParseEntryNumber(const std::string& raw) {
  const std::string v = TrimBlanks(raw);
  if (v.empty()) return 0;
  EntryNumber n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > kMaxEntryNumber) return -1;
  }
  return n < 1 ? -1 : n;
}

// --- The layout of the file -----------------------------------------------------------

struct Layout {
  int entryColumn = -1;  // field index, -1 when none
  int deletedColumn = -1;
  int memoColumn = -1;
  std::vector<int> lineColumns;     // field index of line 1, 2, ...
  std::vector<int> codes;           // per line
  std::vector<std::string> titles;  // per line, CP437, at most 14 characters
  std::vector<std::string> names;   // per field index, for messages: "column 3 (TITLE)"
  std::vector<std::string> header;  // per field index, as the file names it (UTF-8); empty without a header
};

std::string ColumnName(size_t index, const std::string& header) {
  std::string s = "column " + std::to_string(index + 1);
  if (!header.empty()) s += " (" + header + ")";
  return s;
}

// The columns of a file, for a message that asks to choose among them.
std::string ColumnList(const Layout& layout, size_t fieldCount) {
  std::string s;
  for (size_t i = 0; i < fieldCount; ++i) {
    s += (i ? ", " : "") + std::to_string(i + 1);
    if (i < layout.header.size() && !layout.header[i].empty()) s += " " + layout.header[i];
  }
  return s;
}

// The field index of a column named by `spec` (a name, or a number from 1)
// among `fieldCount` fields; raises ToolError status 2 naming `option`.
int ResolveColumn(const std::string& spec, const Layout& layout, size_t fieldCount, const std::string& option,
                  const std::string& shown) {
  if (!spec.empty() && std::all_of(spec.begin(), spec.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const long n = spec.size() > 6 ? 0 : std::stol(spec);
    if (n >= 1 && static_cast<size_t>(n) <= fieldCount) return static_cast<int>(n - 1);
  } else {
    for (size_t i = 0; i < layout.header.size(); ++i)
      if (layout.header[i] == spec) return static_cast<int>(i);
    for (size_t i = 0; i < layout.header.size(); ++i)
      if (Lower(layout.header[i]) == Lower(spec)) return static_cast<int>(i);
  }
  throw ToolError(kExitBadArguments, "import: " + option + " " + spec + ": " + shown + " has no such column (" +
                                         ColumnList(layout, fieldCount) + ")");
}

// What pass 1 finds out about one field of the file.
struct FieldStats {
  int longest = 0;       // characters in CP437
  int longestBytes = 0;  // bytes in UTF-8
  bool beyondCp437 = false;  // a value holds a character CP437 cannot hold
};

// Whether `utf8` holds a character CP437 cannot hold (a fold would change
// it): one with no CP437 code, or whose code is a control byte (the IBM
// glyphs of 1 to 31 are stored as those bytes, which a line blanks).
bool HasBeyondCp437(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    i += std::max<size_t>(DecodeUtf8(utf8.substr(i), cp), 1);
    if (UnicodeToCp437(cp) < 0x20) return true;
  }
  return false;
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

ImportResult ImportFile(const std::string& hostPath, const std::string& shown, const CatalogLocation& target,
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
      throw ToolError(kExitBadFile, shown + ": import interrupted; no catalog was made");
  };
  auto where = [&](long row, size_t column) {
    return shown + ": row " + std::to_string(row) + ", column " + std::to_string(column + 1);
  };
  const std::unique_ptr<TableInput> input =
      OpenTableInput(hostPath, shown, options.format, options.delimiter, options.encoding);
  const bool header = input->NamesItsColumns() || options.header;
  const bool csv = std::string_view(input->Kind()) == "CSV";

  // --- Pass 1: the columns, the widths and every check. --------------------------
  Layout layout;
  bool haveHeader = false;
  size_t fieldCount = 0;  // the header's fields; without a header the most any row has
  std::vector<FieldStats> stats;
  std::unordered_map<EntryNumber, long> givenNumbers;  // entry number -> row
  EntryNumber highestGiven = 0;
  long blankNumbers = 0;
  long dataRows = 0;
  bool anyMemo = false;
  bool memoBeyondCp437 = false;

  // A field's text in CP437 as a line holds it, control characters blanked.
  auto lineText = [&](const TableRow& row, size_t field) {
    if (field >= row.fields.size()) return std::string();
    std::string v = charset::Utf8ToCp437(row.fields[field]);
    BlankControls(v);
    return v;
  };
  auto holdsMemo = [&](const TableRow& row) {
    const size_t f = static_cast<size_t>(layout.memoColumn);
    if (layout.memoColumn < 0 || f >= row.fields.size()) return false;
    return row.fields[f].find_first_not_of(" \t\r\n") != std::string::npos;
  };

  auto setUpHeader = [&](const TableRow& row) {
    layout.header = row.fields;
    fieldCount = row.fields.size();
    for (size_t i = 0; i < row.fields.size(); ++i) layout.names.push_back(ColumnName(i, row.fields[i]));
  };

  input->ForEachRow([&](const TableRow& row) {
    checkCancel();
    if (header && !haveHeader) {
      haveHeader = true;
      setUpHeader(row);
      // The export's own columns, unless chosen as lines.
      auto chosen = [&](size_t field) {
        for (const std::string& c : options.columns)
          if (ResolveColumn(c, layout, fieldCount, "--columns", shown) == static_cast<int>(field)) return true;
        return false;
      };
      if (!options.memoColumn.empty()) {
        layout.memoColumn = ResolveColumn(options.memoColumn, layout, fieldCount, "--memo", shown);
      }
      for (size_t i = 0; i < fieldCount; ++i) {
        const std::string& name = row.fields[i];
        if (i == 0 && name == "entry" && !chosen(i)) layout.entryColumn = 0;
        else if (name == "deleted" && layout.deletedColumn < 0 && !chosen(i)) layout.deletedColumn = static_cast<int>(i);
        else if (name == "memo" && layout.memoColumn < 0 && options.memoColumn.empty() && !chosen(i))
          layout.memoColumn = static_cast<int>(i);
      }
      return;
    }
    ++dataRows;
    if (haveHeader && row.fields.size() > fieldCount) {
      std::string why;
      if (csv)
        why = " (values are taken as separated by the one of , ; tab | that the header holds most; --delimiter C "
              "chooses the separator)";
      throw ToolError(kExitBadFile, shown + ": row " + std::to_string(row.number) + ": " +
                                        std::to_string(row.fields.size()) + " values, but the header names " +
                                        std::to_string(fieldCount) + " columns" + why);
    }
    if (stats.size() < row.fields.size()) stats.resize(row.fields.size());
    for (size_t f = 0; f < row.fields.size(); ++f) {
      if (static_cast<int>(f) == layout.memoColumn || static_cast<int>(f) == layout.entryColumn ||
          static_cast<int>(f) == layout.deletedColumn || row.fields[f].empty())
        continue;
      // The length in CP437: a character CP437 holds is one; a fold may be longer.
      const std::string& v = row.fields[f];
      const bool ascii = IsAscii(v);
      const int length = ascii ? static_cast<int>(v.size()) : static_cast<int>(lineText(row, f).size());
      stats[f].longest = std::max(stats[f].longest, length);
      stats[f].longestBytes = std::max(stats[f].longestBytes, static_cast<int>(v.size()));
      if (!ascii && !stats[f].beyondCp437 && options.charset == ImportCharset::kAuto &&
          HasBeyondCp437(v))
        stats[f].beyondCp437 = true;
    }
    if (layout.memoColumn >= 0 && static_cast<size_t>(layout.memoColumn) < row.fields.size() && !memoBeyondCp437 &&
        options.charset == ImportCharset::kAuto)
      memoBeyondCp437 = HasBeyondCp437(row.fields[static_cast<size_t>(layout.memoColumn)]);
    if (layout.entryColumn >= 0) {
      const std::string raw = row.fields.empty() ? "" : row.fields[0];
      const EntryNumber n = ParseEntryNumber(raw);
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
    if (holdsMemo(row)) anyMemo = true;
  });
  if (!haveHeader && dataRows == 0)
    throw ToolError(kExitBadFile, shown + ": the file is empty; there is nothing to import");
  if (!haveHeader) {
    fieldCount = stats.size();
    for (size_t f = 0; f < fieldCount; ++f) layout.names.push_back(ColumnName(f, ""));
    if (!options.memoColumn.empty()) {
      layout.memoColumn = ResolveColumn(options.memoColumn, layout, fieldCount, "--memo", shown);
      // The memo's rows were not known to pass 1.
      anyMemo = true;
    }
  }
  stats.resize(std::max(stats.size(), fieldCount));

  // The lines: the columns chosen, or every column that is not the export's own.
  if (!options.columns.empty()) {
    for (const std::string& c : options.columns) {
      const int f = ResolveColumn(c, layout, fieldCount, "--columns", shown);
      if (std::find(layout.lineColumns.begin(), layout.lineColumns.end(), f) != layout.lineColumns.end())
        throw ToolError(kExitBadArguments, "import: --columns names " + layout.names[static_cast<size_t>(f)] + " twice");
      if (f == layout.memoColumn)
        throw ToolError(kExitBadArguments, "import: --columns " + c + ": " + layout.names[static_cast<size_t>(f)] +
                                               " is the memo (--memo)");
      layout.lineColumns.push_back(f);
    }
  } else {
    for (size_t f = 0; f < fieldCount; ++f) {
      const int i = static_cast<int>(f);
      if (i != layout.entryColumn && i != layout.deletedColumn && i != layout.memoColumn) layout.lineColumns.push_back(i);
    }
  }
  const int lineCount = static_cast<int>(layout.lineColumns.size());
  if (lineCount > kLineCount) {
    throw ToolError(options.columns.empty() ? kExitBadFile : kExitBadArguments,
                    shown + ": " + std::to_string(lineCount) +
                        " columns for lines, but a catalog has at most 21 lines; choose them with --columns LIST "
                        "(names or numbers, in the order wanted) among: " +
                        ColumnList(layout, fieldCount));
  }
  if (lineCount == 0)
    throw ToolError(kExitBadFile, shown + ": the header names no column for a line; there is nothing to import");

  // Titles, codes and widths.
  auto lineOf = [&](const std::string& spec, const std::string& option) {
    const int f = ResolveColumn(spec, layout, fieldCount, option, shown);
    const auto it = std::find(layout.lineColumns.begin(), layout.lineColumns.end(), f);
    if (it == layout.lineColumns.end())
      throw ToolError(kExitBadArguments, "import: " + option + " " + spec + ": " + layout.names[static_cast<size_t>(f)] +
                                             " is not one of the lines (choose the lines with --columns)");
    return static_cast<int>(it - layout.lineColumns.begin());
  };
  std::vector<bool> indexed(static_cast<size_t>(lineCount)), value(static_cast<size_t>(lineCount));
  for (const std::string& c : options.indexColumns) indexed[static_cast<size_t>(lineOf(c, "--index"))] = true;
  for (const std::string& c : options.valueColumns) value[static_cast<size_t>(lineOf(c, "--values"))] = true;
  std::vector<int> chosenWidth(static_cast<size_t>(lineCount), 0);
  for (const ColumnWidth& w : options.widths) {
    if (w.width < 1 || w.width > kMaxLineWidth)
      throw ToolError(kExitBadArguments, "import: --width " + w.column + "=" + std::to_string(w.width) +
                                             ": a width is 1 to 64");
    chosenWidth[static_cast<size_t>(lineOf(w.column, "--width"))] = w.width;
  }
  // The character set: UTF-8 where chosen, or (unless CP437 is chosen)
  // where a line or the memo holds a character CP437 cannot hold.
  bool utf8Catalog = options.charset == ImportCharset::kUtf8;
  if (options.charset == ImportCharset::kAuto) {
    utf8Catalog = layout.memoColumn >= 0 && memoBeyondCp437;
    for (const int field : layout.lineColumns)
      if (static_cast<size_t>(field) < stats.size() && stats[static_cast<size_t>(field)].beyondCp437) utf8Catalog = true;
  }
  int plainIndexed = 0;
  std::array<int, kLineCount + 1> widths{};
  for (int k = 0; k < lineCount; ++k) {
    const size_t field = static_cast<size_t>(layout.lineColumns[static_cast<size_t>(k)]);
    const int code = indexed[static_cast<size_t>(k)] ? (value[static_cast<size_t>(k)] ? kCodeIndexedValue : kCodeIndexed)
                                                     : (value[static_cast<size_t>(k)] ? kCodeValue : kCodePlain);
    if (code == kCodeIndexed) ++plainIndexed;
    layout.codes.push_back(code);
    std::string title;
    if (haveHeader) {
      title = charset::Utf8ToCp437(layout.header[field]);
      BlankControls(title);
      title = TrimBlanks(title);
      if (title.size() > static_cast<size_t>(kTitleWidth)) {
        warn(shown + ": " + layout.names[field] + ": the title is cut to 14 characters");
        title.resize(kTitleWidth);
      }
    }
    layout.titles.push_back(title);
    // Room for longer values than the file's: a quarter more than the
    // longest, and never narrower than the title.
    const int longest = utf8Catalog ? stats[field].longestBytes : stats[field].longest;
    int width = std::max({longest + (longest + 3) / 4, static_cast<int>(title.size()), kMinLineWidth});
    width = std::min(width, kMaxLineWidth);
    if (chosenWidth[static_cast<size_t>(k)] > 0) width = chosenWidth[static_cast<size_t>(k)];
    widths[static_cast<size_t>(k + 1)] = width;
  }
  if (plainIndexed > kMaxIndexedLines)
    throw ToolError(kExitBadArguments, "import: --index names " + std::to_string(plainIndexed) +
                                           " lines that are not value lines; a catalog indexes at most 11 of them");
  if (highestGiven + blankNumbers > kMaxEntryNumber)
    throw ToolError(kExitBadFile, shown + ": more than 16777216 entries");
  for (const std::string& note : input->Notes()) warn(note);
  // Each entry number up to the highest takes its record in the entry file,
  // entry or not: numbers far apart make a file of empty records.
  const EntryNumber entryCount = layout.entryColumn >= 0 ? highestGiven + blankNumbers : dataRows;
  const EntryNumber gaps = entryCount - dataRows;
  if (gaps > dataRows && !options.allowGaps) {
    const long highest = static_cast<long>(highestGiven);
    throw ToolError(kExitBadFile, where(givenNumbers[highestGiven], 0) + ": entry " + std::to_string(highest) +
                                      " would leave " + std::to_string(static_cast<long>(gaps)) + " of the " +
                                      std::to_string(static_cast<long>(entryCount)) +
                                      " entry numbers unused, more than the " + std::to_string(dataRows) +
                                      " rows imported; number the entries closer together, or give --allow-gaps "
                                      "to keep the numbers (the entry file keeps a record for every number)");
  }

  // --- Pass 2: the catalog, as one journaled change of it. ------------------------
  std::vector<int> indexLines;
  for (int i = 1; i <= lineCount; ++i)
    if (layout.codes[static_cast<size_t>(i - 1)] == kCodeIndexed || layout.codes[static_cast<size_t>(i - 1)] == kCodeIndexedValue)
      indexLines.push_back(i);
  ImportResult result;
  result.lines = lineCount;
  result.utf8 = utf8Catalog;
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
        format.WriteLine(i, i <= lineCount ? layout.titles[static_cast<size_t>(i - 1)] : std::string(),
                         i <= lineCount ? layout.codes[static_cast<size_t>(i - 1)] : kCodePlain);
      format.WriteFiller();
      if (utf8Catalog) format.WriteCharset(TextCharset::kUtf8);

      // The entry file's header: widths and record length, count 0.
      {
        std::array<int, kLineCount + 1> lineWidths{};
        int sum = 0;
        for (int i = 1; i <= lineCount; ++i) {
          lineWidths[static_cast<size_t>(i)] = widths[static_cast<size_t>(i)];
          sum += widths[static_cast<size_t>(i)];
        }
        RecordFile headerFile;
        headerFile.Open(fs, target.stem + ".DAT", kHeaderOpenLength);
        std::array<uint8_t, kHeaderOpenLength> bytes{};
        EncodeHeaderLayout(lineWidths, std::max(kRecordOverhead + sum, kMinRecordLength), bytes.data());
        headerFile.Write(1, bytes.data());
      }
      CatalogStore store;
      store.OpenEntryFile(fs, target.stem);
      store.File().SetWriteBatching(true);
      MemoFile memo;
      if (anyMemo) memo.OpenMemoFile(fs, target.stem + ".MEM");
      double nextMemo = 1;
      EntryNumber nextBlank = highestGiven + 1;
      EntryNumber count = 0;
      bool skippedHeader = false;
      MemoLines lines;
      Warnings warnings;
      Losses losses;
      std::vector<bool> noted(fieldCount, false);  // the fields whose changes are reported
      for (int f : layout.lineColumns) noted[static_cast<size_t>(f)] = true;
      if (layout.memoColumn >= 0) noted[static_cast<size_t>(layout.memoColumn)] = true;

      input->ForEachRow([&](const TableRow& row) {
        checkCancel();
        if (haveHeader && !skippedHeader) {
          skippedHeader = true;
          return;
        }
        EntryNumber n = 0;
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
        for (int i = 1; i <= lineCount; ++i) {
          const size_t field = static_cast<size_t>(layout.lineColumns[static_cast<size_t>(i - 1)]);
          if (field >= row.fields.size()) {
            store.SetLineText(i, "");  // a value the row lacks
            continue;
          }
          const std::string& utf8 = row.fields[field];
          std::string v;
          if (IsAscii(utf8) || utf8Catalog) {
            v = utf8;
          } else {
            losses.Check(utf8, static_cast<int>(field), row.number);
            v = charset::Utf8ToCp437(utf8);
          }
          if (BlankControls(v)) warnings.Note(Change::kControls, static_cast<int>(field), row.number);
          if (options.decimalComma && layout.codes[static_cast<size_t>(i - 1)] >= kCodeValue) v = FromDecimalComma(v);
          if (v.size() > static_cast<size_t>(widths[static_cast<size_t>(i)])) {
            warnings.Note(Change::kCut, static_cast<int>(field), row.number);
            // A UTF-8 line is cut before a character that does not fit whole.
            if (utf8Catalog) v = charset::CutUtf8(std::move(v), static_cast<size_t>(widths[static_cast<size_t>(i)]));
          }
          store.SetLineText(i, v);
        }
        bool withMemo = false;
        if (holdsMemo(row)) {
          const size_t field = static_cast<size_t>(layout.memoColumn);
          const std::string& utf8 = row.fields[field];
          if (!utf8Catalog) losses.Check(utf8, static_cast<int>(field), row.number);
          bool controls = false;
          if (WrapMemo(utf8Catalog ? utf8 : charset::Utf8ToCp437(utf8), lines, controls))
            warnings.Note(Change::kMemoCut, static_cast<int>(field), row.number);
          if (controls) warnings.Note(Change::kControls, static_cast<int>(field), row.number);
          withMemo = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !TrimBlanks(l).empty(); });
        }
        if (withMemo) {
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
      // The count last: until it is written the entries belong to no catalog.
      store.WriteCount(count);
      result.entryCount = count;
      std::vector<int> fieldWidths(fieldCount, 0);
      for (int i = 1; i <= lineCount; ++i)
        fieldWidths[static_cast<size_t>(layout.lineColumns[static_cast<size_t>(i - 1)])] = widths[static_cast<size_t>(i)];
      warnings.Emit(shown, layout.names, fieldWidths, noted, warn);
      losses.Emit(shown, layout.names, noted, warn);

      // The indexes of the indexed lines, built as Make New Indexes builds
      // them: every entry's key, deleted entries and blank lines included.
      if (!indexLines.empty()) {
        DbaseKit kit(fs, [] { return DbfDate{}; });
        for (int line : indexLines) {
          const std::string name = IndexFileName(target.stem, line);
          const int keyLength = KeyLengthFor(widths[static_cast<size_t>(line)]);
          std::string title = layout.titles[static_cast<size_t>(line - 1)];
          title.resize(kTitleWidth, ' ');
          int h = 0;
          auto check = [&](int status) {
            kit.RaiseDiskFailure(status);
            if (status != kKitOk)
              throw ToolError(kExitBadFile, target.shown + ": the index of line " + std::to_string(line) +
                                                " could not be built, kit status " + std::to_string(status));
          };
          check(kit.CreateIndexForBuilding(h, name, title, keyLength));
          const long last = static_cast<long>(count);
          for (long n = 1; n <= last; ++n) {
            checkCancel();
            store.ReadEntry(n);
            check(kit.IndexAddKey(h, LineKey(store, line, keyLength), static_cast<int>(n)));
          }
          check(kit.IndexFlush(h));
          check(kit.IndexClose(h));
        }
      }
      store.CloseEntryFile();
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
