// zebdb export: a catalog's entries as CSV, TSV, JSON or JSON lines.
#include <csv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "dbase/tools/catalog_exchange.h"
#include "index/index.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"

namespace zeb::zebdb {

namespace {

constexpr size_t kOutputChunk = size_t{1} << 20;  // bytes gathered before the sink gets them
constexpr int kMaxWarnedNumbers = 10;             // entry numbers a warning lists

// The output, gathered into large pieces for the sink.
class Output {
 public:
  // The extra 4096 bytes leave room for the row that crosses the mark, since the size is tested
  // only after a whole row; a longer row just makes the string grow.
  explicit Output(const OutputSink& sink) : sink_(sink) { buffer_.reserve(kOutputChunk + 4096); }
  ~Output() = default;
  std::string& buffer() { return buffer_; }
  // Writer calls this once a row is complete, so a piece ends at a row's end and may be longer
  // than kOutputChunk.
  void MaybeFlush() {
    if (buffer_.size() >= kOutputChunk) Flush();
  }
  // An empty buffer is not passed on, so the sink gets no empty pieces. The destructor does not
  // flush; whoever fills the buffer must do so at the end.
  void Flush() {
    if (!buffer_.empty()) sink_(buffer_);
    buffer_.clear();
  }

 private:
  // Held by reference: the sink must outlive this object.
  const OutputSink& sink_;
  std::string buffer_;
};

// The stored text with trailing blanks and zero bytes cut.
std::string_view Trimmed(std::string_view text) {
  // The result is a view into the caller's bytes and is valid only as long as they are. Leading
  // blanks stay; text of nothing but blanks and zero bytes gives an empty view.
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return text.substr(0, n);
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// CP437 text to UTF-8, assigned to `out` (whose storage is reused).
void ToUtf8(std::string_view cp437, std::string& out) {
  // ASCII bytes are the same in both encodings, so the common case is a plain copy into the
  // storage `out` already has.
  if (IsAscii(cp437)) {
    out.assign(cp437);
  } else {
    out = charset::Cp437ToUtf8(cp437);
  }
}

enum class ColumnKind { kEntry, kDeleted, kLine, kMemo };

// `line` is the catalog's line number, from 1, for a kLine column and stays 0 for the others.
// `name` becomes the header field or the JSON key.
struct Column {
  ColumnKind kind;
  int line = 0;
  std::string name;  // UTF-8
};

// With the error code passed in, a path that cannot be examined counts as missing instead of
// raising. A directory of that name is not a catalog file either.
bool FileExists(const FileSystem& fs, const std::string& dosName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fs.HostPath(dosName), ec);
}

std::vector<Column> MakeColumns(const CatalogStore& store, const CatalogFormat& format, bool formatLoaded,
                                bool deleted, bool memo) {
  std::vector<Column> columns;
  std::vector<std::string> taken = {"entry", "deleted", "memo"};
  columns.push_back({ColumnKind::kEntry, 0, "entry"});
  if (deleted) columns.push_back({ColumnKind::kDeleted, 0, "deleted"});
  for (int i = 1; i <= kLineCount; ++i) {
    if (store.LineWidth(i) < 1) continue;
    std::string name;
    // Without a format file, or with a code below kCodePlain, the stored title is not used and the
    // LINE name below takes its place, as it does for a blank title.
    if (formatLoaded && format.LineCode[static_cast<size_t>(i)] >= kCodePlain) {
      ToUtf8(Trimmed(format.LineTitle[static_cast<size_t>(i)]), name);
    }
    if (name.empty()) name = "LINE" + std::to_string(i);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) name += "_" + std::to_string(i);
    taken.push_back(name);
    columns.push_back({ColumnKind::kLine, i, name});
  }
  if (memo) columns.push_back({ColumnKind::kMemo, 0, "memo"});
  return columns;
}

// --- Writing the formats ---------------------------------------------------------

bool CsvNeedsQuotes(std::string_view v) {
  // This test must come first: front() and back() may not be called on an empty view.
  if (v.empty()) return false;
  // Blanks at the ends are legal unquoted, but some readers strip them; the quotes keep them.
  if (v.front() == ' ' || v.back() == ' ') return true;
  for (char c : v)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void AppendCsv(std::string& out, std::string_view v) {
  if (!CsvNeedsQuotes(v)) {
    out.append(v);
    return;
  }
  // libcsv writes the field quoted, with its quotes doubled.
  const size_t at = out.size();
  // Room for the worst case, where each byte is a quote and is doubled, plus the two outer quotes.
  // The three bytes a"b get 8 bytes here; csv_write returns the 6 it needs, and the second resize
  // cuts the rest.
  out.resize(at + 2 * v.size() + 2);
  const size_t n = csv_write(out.data() + at, out.size() - at, v.data(), v.size());
  out.resize(at + n);
}

// The escapes keep an entry on one line with its tabs intact. The backslash is escaped too, so
// that a stored backslash followed by t can be told from a tab.
void AppendTsv(std::string& out, std::string_view v) {
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void AppendJsonString(std::string& out, std::string_view v) {
  // Text that needs no escape is copied directly, which saves building a json value for it. The
  // rest goes through dump(), which raises on invalid UTF-8, so values must have been through
  // ToUtf8.
  bool plain = true;
  for (unsigned char c : v) {
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += '"';
    out.append(v);
    out += '"';
    return;
  }
  out += nlohmann::json(std::string(v)).dump();
}

// One entry's values, in column order; numbers and flags are kept apart so
// that JSON writes them as numbers and booleans.
struct Row {
  long entry = 0;
  bool deleted = false;
  // Indexed like the columns, so the slots of the entry and deleted columns exist but stay empty.
  // ExportCatalog reuses one Row, so each used slot must be set or cleared for each entry.
  std::vector<std::string> text;  // per column (entry and deleted unused)
};

// Call Begin once, Write for each entry, then End once. The columns and the output are held by
// reference and must outlive the writer.
class Writer {
 public:
  Writer(ExportFormat format, const std::vector<Column>& columns, Output& out)
      : format_(format), columns_(columns), out_(out) {
    // The JSON keys are the same in each row, so they are quoted and escaped once, with the colon
    // attached: "TITLE": for a column TITLE.
    for (const Column& c : columns_) keys_.push_back(nlohmann::json(c.name).dump() + ":");
  }

  // JSON lines needs no opening, and its keys stand in each row, so nothing is written for it.
  void Begin() {
    std::string& b = out_.buffer();
    if (format_ == ExportFormat::kCsv || format_ == ExportFormat::kTsv) {
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) b += Separator();
        if (format_ == ExportFormat::kCsv) AppendCsv(b, columns_[i].name);
        else AppendTsv(b, columns_[i].name);
      }
      b += LineEnd();
    } else if (format_ == ExportFormat::kJson) {
      b += "[";
    }
  }

  void Write(const Row& row) {
    std::string& b = out_.buffer();
    const bool json = format_ == ExportFormat::kJson || format_ == ExportFormat::kJsonLines;
    // The comma goes before an entry, not after it, because Write cannot know whether another
    // follows. Two entries give an opening bracket, a line end, the first, a comma and line end,
    // the second, and End closes the array.
    if (format_ == ExportFormat::kJson) b += rows_ == 0 ? "\n" : ",\n";
    if (json) b += '{';
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (json) {
        if (i > 0) b += ',';
        b += keys_[i];
      } else if (i > 0) {
        b += Separator();
      }
      switch (columns_[i].kind) {
        case ColumnKind::kEntry: b += std::to_string(row.entry); break;
        case ColumnKind::kDeleted:
          // The CSV import reads both spellings back through ParseFlag.
          if (json) b += row.deleted ? "true" : "false";
          else b += row.deleted ? "yes" : "no";
          break;
        default:
          if (format_ == ExportFormat::kCsv) AppendCsv(b, row.text[i]);
          else if (format_ == ExportFormat::kTsv) AppendTsv(b, row.text[i]);
          else AppendJsonString(b, row.text[i]);
      }
    }
    if (json) b += '}';
    if (format_ != ExportFormat::kJson) b += LineEnd();
    ++rows_;
    out_.MaybeFlush();
  }

  void End() {
    // With no entries the closing bracket follows the opening one directly, giving [] and a line
    // end, still a valid document.
    if (format_ == ExportFormat::kJson) out_.buffer() += rows_ == 0 ? "]\n" : "\n]\n";
    out_.Flush();
  }

 private:
  char Separator() const { return format_ == ExportFormat::kCsv ? ',' : '\t'; }
  const char* LineEnd() const { return format_ == ExportFormat::kCsv ? "\r\n" : "\n"; }

  ExportFormat format_;
  const std::vector<Column>& columns_;
  Output& out_;
  std::vector<std::string> keys_;
  long rows_ = 0;
};

// --- The orders ------------------------------------------------------------------

std::string ListOf(const std::vector<long>& numbers, long total) {
  // `numbers` holds only the first few of `total`: ten numbers with a total of 13 end in "and 3
  // more".
  std::string s;
  for (size_t i = 0; i < numbers.size(); ++i) s += (i ? ", " : "") + std::to_string(numbers[i]);
  if (total > static_cast<long>(numbers.size())) s += " and " + std::to_string(total - static_cast<long>(numbers.size())) + " more";
  return s;
}

// The sort chain from its first entry along the next links to its last.
// A chain that is damaged (a link outside the catalog, a loop, or entries it
// never reaches) is walked as far as it goes and the entries it misses
// follow in entry order, with a warning.
std::vector<long> SortedOrder(CatalogStore& store, const CatalogFormat& format, const std::string& shown,
                              const WarningSink& warn) {
  const long count = static_cast<long>(store.EntryCount());
  std::vector<long> order;
  if (count == 0) return order;
  // One slot more than there are entries, so that an entry number is its own index; slot 0 is
  // unused.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  const long last = static_cast<long>(RoundWhole(format.SortLast));
  long n = static_cast<long>(RoundWhole(format.SortFirst));
  // The `seen` test stops a loop in the chain, so no entry is listed twice and the walk takes at
  // most `count` steps.
  while (n >= 1 && n <= count && !seen[static_cast<size_t>(n)]) {
    seen[static_cast<size_t>(n)] = true;
    order.push_back(n);
    if (n == last) break;
    store.ReadEntry(static_cast<double>(n));
    const double next = RoundWhole(store.Next());
    if (next == static_cast<double>(n)) break;  // an end of the chain links to itself
    // The link is tested as a double, before the cast, because a damaged value may not fit a long.
    // The 0 for a bad link ends the loop.
    n = next >= 1 && next <= static_cast<double>(count) ? static_cast<long>(next) : 0;
  }
  // With 5 entries and a chain 2, 4, 7, the walk lists 2 and 4 and stops at 7; then 1, 3 and 5 are
  // added, and the warning says 3 of 5 are missed.
  if (static_cast<long>(order.size()) < count) {
    std::vector<long> missed;
    long missing = 0;
    for (long e = 1; e <= count; ++e) {
      if (seen[static_cast<size_t>(e)]) continue;
      order.push_back(e);
      if (++missing <= kMaxWarnedNumbers) missed.push_back(e);
    }
    warn(shown + ".SET: the sort chain misses " + std::to_string(missing) + " of " + std::to_string(count) +
         " entries (" + ListOf(missed, missing) + "); they follow in entry order (sort the catalog again)");
  }
  return order;
}

// The entries of line `line`'s index in key order.
std::vector<long> IndexOrder(const FileSystem& fs, CatalogStore& store, const std::string& stem,
                             const std::string& shown, int line, const WarningSink& warn) {
  const std::string name = IndexFileName(stem, line);
  const std::string shownName = IndexFileName(shown, line) + ".NDX";
  // Tested first so that a missing index gets a message saying what to do, not a kit status.
  if (!FileExists(fs, name + ".NDX"))
    throw ToolError(kExitBadFile, shownName + ": line " + std::to_string(line) +
                                      " has no index (make new indexes in ZEB first)");
  DbaseKit kit(fs, [] { return DbfDate{}; });
  int h = 0;
  int st = kit.IndexOpen(h, name, 3, 0, "", 0, 0, 0);
  if (st != 0) throw ToolError(kExitBadFile, shownName + ": cannot be read, kit status " + std::to_string(st));
  const long count = static_cast<long>(store.EntryCount());
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  std::vector<long> order, bad;
  long badCount = 0;
  std::string key;
  int record = 0;
  // The first move uses -2 to start the walk, the later ones use 1 to step on. A status other than
  // 0 ends it, and the test after the loop tells the end of the index from a failure.
  for (st = kit.IndexMove(h, key, record, -2); st == 0; st = kit.IndexMove(h, key, record, 1)) {
    // The range is tested before `seen` is indexed, so a bad record number cannot reach outside
    // the vector. Of keys that name the same entry, the first one counts.
    if (record < 1 || record > count || seen[static_cast<size_t>(record)]) {
      if (++badCount <= kMaxWarnedNumbers) bad.push_back(record);
      continue;
    }
    seen[static_cast<size_t>(record)] = true;
    order.push_back(record);
  }
  kit.IndexClose(h);
  // After a failed walk the list may be incomplete, so the export is refused instead of leaving
  // entries out silently.
  if (st != kKitMovedPastEnd)
    throw ToolError(kExitBadFile, shownName + ": the walk of the index stopped, kit status " + std::to_string(st));
  if (badCount > 0)
    warn(shownName + ": " + std::to_string(badCount) + " keys name no entry or one named before (" +
         ListOf(bad, badCount) + "); they are left out (make new indexes in ZEB)");
  // Unlike in SortedOrder, entries that no key names are not added.
  return order;
}

std::string MemoText(const MemoLines& lines) {
  std::string cp437;
  // Blank lines inside the memo are kept and those at its end dropped: A, blank, B, blank gives
  // `used` 3 and the text A, an empty line, B.
  size_t used = 0;  // up to the last line that is not empty
  std::vector<std::string_view> trimmed;
  for (int k = 0; k < kMemoLineCount; ++k) {
    trimmed.push_back(Trimmed(lines[static_cast<size_t>(k)]));
    if (!trimmed.back().empty()) used = static_cast<size_t>(k) + 1;
  }
  for (size_t k = 0; k < used; ++k) {
    if (k > 0) cp437 += '\n';
    cp437.append(trimmed[k]);
  }
  std::string utf8;
  ToUtf8(cp437, utf8);
  return utf8;
}

}  // namespace

// A slash makes the argument a host path: data/BOOKS.DAT from /home/u gives the directory
// /home/u/data and the stem BOOKS. Without one it is a DOS name, whose drive and directory stay in
// the stem, relative to hostCwd.
CatalogLocation LocateCatalog(std::string_view argument, const std::string& hostCwd) {
  CatalogLocation loc;
  std::string arg(argument);
  if (arg.find('/') != std::string::npos) {
    std::filesystem::path p(arg);
    if (p.is_relative()) p = std::filesystem::path(hostCwd) / p;
    std::string name = p.filename().string();
    const size_t dot = name.find('.');
    // A path ending in a slash, or a name starting with a dot, leaves an empty stem, which
    // ExportCatalog refuses.
    if (dot != std::string::npos) name.resize(dot);
    loc.hostDir = p.parent_path().string();
    if (loc.hostDir.empty()) loc.hostDir = "/";
    loc.stem = name;
    std::string shown = arg;
    const size_t slash = shown.rfind('/');
    // Searching from behind the last slash spares dots in directory names, as in
    // ../data/BOOKS.DAT, shown as ../data/BOOKS.
    const size_t sdot = shown.find('.', slash + 1);
    if (sdot != std::string::npos) shown.resize(sdot);
    loc.shown = shown;
    return loc;
  }
  const size_t cut = arg.find_last_of(":\\");
  // The same care for DOS paths: in C:\MY.DIR\BOOKS.DAT only the dot after the last backslash
  // counts.
  const size_t dot = arg.find('.', cut == std::string::npos ? 0 : cut + 1);
  if (dot != std::string::npos) arg.resize(dot);
  loc.hostDir = hostCwd;
  loc.stem = arg;
  loc.shown = arg;
  return loc;
}

// Opens the files, settles columns and order, then writes entry by entry and returns the number
// written. A failure up to Begin leaves the sink untouched; a later one may leave it with part of
// the output.
long ExportCatalog(const FileSystem& fs, const std::string& stem, const std::string& shown,
                   const ExportOptions& options, const OutputSink& sink, const WarningSink& warn) {
  const std::string datName = shown + ".DAT";
  if (stem.empty() || !FileExists(fs, stem + ".DAT"))
    throw ToolError(kExitBadFile, datName + ": no such catalog");

  CatalogStore store;
  CatalogFormat format;
  MemoFile memo;
  bool formatLoaded = false;
  bool hasMemo = false;
  std::string where = datName;
  try {
    // Each file is opened only when it exists: opening creates a missing one.
    if (FileExists(fs, stem + ".SET")) {
      where = shown + ".SET";
      format.OpenFormatFile(fs, stem);
      format.LoadFormat();
      formatLoaded = true;
    }
    where = datName;
    store.OpenEntryFile(fs, stem);
    // A memo file of length zero counts as none, so the export gets no memo column.
    if (FileExists(fs, stem + ".MEM") && fs.FileSize(stem + ".MEM") != 0) {
      where = shown + ".MEM";
      memo.OpenMemoFile(fs, stem + ".MEM");
      hasMemo = true;
    }
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, where + ": " + f.what());
  }
  // This can be asked only now, because the sort flag is in the format file loaded above.
  if (options.order == ExportOrder::kSorted && (!formatLoaded || format.SortFlag != 1))
    throw ToolError(kExitBadFile, shown + ".SET: no sort is in force (sort the catalog in ZEB, or export without --sorted)");

  const std::vector<Column> columns = MakeColumns(store, format, formatLoaded, options.deleted, hasMemo);
  Output out(sink);
  Writer writer(options.format, columns, out);

  std::vector<long> order;
  // In entry order no list is built; the loop below derives the numbers from the entry count.
  const bool entryOrder = options.order == ExportOrder::kEntries;
  try {
    // The order is settled before Begin, so its warnings and errors come ahead of any output.
    if (options.order == ExportOrder::kSorted) order = SortedOrder(store, format, shown, warn);
    if (options.order == ExportOrder::kIndex)
      order = IndexOrder(fs, store, stem, shown, options.indexLine, warn);
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, datName + ": " + f.what());
  }

  writer.Begin();
  Row row;
  row.text.resize(columns.size());
  long written = 0;
  const long count = entryOrder ? static_cast<long>(store.EntryCount()) : static_cast<long>(order.size());
  // Declared outside the try block so that the message can name the entry that failed.
  long n = 0;
  try {
    for (long k = 0; k < count; ++k) {
      n = entryOrder ? k + 1 : order[static_cast<size_t>(k)];
      where = datName;
      store.ReadEntry(static_cast<double>(n));
      const int status = store.StatusValue();
      // Saved entries pass, deleted ones only on request; a record with another status is skipped,
      // so fewer rows than `count` may be written.
      if (status != kStatusSaved && !(options.deleted && status == kStatusDeleted)) continue;
      row.entry = n;
      row.deleted = status == kStatusDeleted;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind == ColumnKind::kLine) {
          ToUtf8(Trimmed(store.LineView(columns[c].line)), row.text[c]);
        } else if (columns[c].kind == ColumnKind::kMemo) {
          const double reference = store.Memo();
          // The Row still holds the last entry's values; without this, an entry that has no memo
          // would show an earlier one's.
          row.text[c].clear();
          // References are whole numbers kept as a double; the test takes 1 and up, and 0 means no
          // memo.
          if (reference > 0.5) {
            where = shown + ".MEM";
            row.text[c] = MemoText(memo.ReadMemo(reference));
          }
        }
      }
      writer.Write(row);
      ++written;
    }
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, where + ": entry " + std::to_string(n) + ": " + f.what());
  }
  // This sends the last, partly filled piece, without which a small export would give the sink
  // nothing.
  writer.End();
  return written;
}

}  // namespace zeb::zebdb
