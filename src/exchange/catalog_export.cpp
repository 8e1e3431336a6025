// zebdb export: a catalog's entries as CSV, TSV, JSON or JSON lines.
#include <algorithm>
#include <bit>
#include <ctime>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "exchange/catalog_exchange.h"
#include "lowlevel/csv_field.h"
#include "platform/ascii.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"
#include "store/memo_lines.h"

namespace zeb::zebdb {

namespace {

constexpr int kMaxWarnedNumbers = 10;  // entry numbers a warning lists
constexpr size_t kDbfFieldNameWidth = 10;  // characters of a dBase field name
// Entries formatted as one piece of output; several pieces are formatted at
// once on their own threads and written in order.
constexpr long kEntriesPerPiece = 2048;
constexpr unsigned kMaxWorkers = 4;

// Word-at-a-time byte tests, 8 bytes of text at once.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
constexpr uint64_t kBlanks = 0x2020202020202020ULL;
inline uint64_t Word(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The stored text with trailing blanks and zero bytes (which show as
// blanks) cut.
std::string_view Trimmed(std::string_view text) {
  size_t n = text.size();
  while (n >= 8) {
    const uint64_t w = Word(text.data() + n - 8);
    if (w != kBlanks && w != 0) break;
    n -= 8;
  }
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return text.substr(0, n);
}

// Looks at a stored text once: `end` becomes its length without trailing
// blanks, and the result is true when those bytes are all printable ASCII
// other than `a` and `b`, so that the text is the same in CP437 and UTF-8
// and needs no quoting or escaping. A text with other bytes (zero bytes
// included) is left to the general path.
// The number of the highest byte of `x` (in memory order) that has its top
// bit set; x must not be 0.
inline size_t HighestMarkedByte(uint64_t x) {
  static_assert(std::endian::native == std::endian::little, "byte order of the word tests");
  return static_cast<size_t>(63 - __builtin_clzll(x)) / 8;
}

bool PlainText(std::string_view v, uint8_t a, uint8_t b, size_t& end) {
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  Bytes16 special{};
  size_t last = 0;  // just after the last byte that is not a blank
  size_t i = 0;
  for (; i + 16 <= v.size(); i += 16) {
    Bytes16 x;
    std::memcpy(&x, v.data() + i, sizeof x);
    const auto notBlank = x != ' ';
    uint64_t marks[2];
    std::memcpy(marks, &notBlank, sizeof marks);
    if ((marks[0] | marks[1]) == 0) continue;
    last = marks[1] ? i + 9 + HighestMarkedByte(marks[1]) : i + 1 + HighestMarkedByte(marks[0]);
    special |= reinterpret_cast<Bytes16>((x < 0x20) | (x >= 0x7F) | (x == a) | (x == b));
  }
  uint64_t words = 0;
  for (; i + 8 <= v.size(); i += 8) {
    const uint64_t w = Word(v.data() + i);
    if (w == kBlanks) continue;
    const uint64_t y = w ^ kBlanks;
    const uint64_t nonBlank = (((y & ~kHighs) + ~kHighs) | y) & kHighs;  // exact per byte
    last = i + 1 + HighestMarkedByte(nonBlank);
    const uint64_t xa = w ^ (kOnes * a), xb = w ^ (kOnes * b), x7f = w ^ (kOnes * 0x7F);
    words |= (w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs) | ((xa - kOnes) & ~xa & kHighs) |
             ((xb - kOnes) & ~xb & kHighs) | ((x7f - kOnes) & ~x7f & kHighs);
  }
  for (; i < v.size(); ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c == ' ') continue;
    last = i + 1;
    if (c < 0x20 || c >= 0x7F || c == a || c == b) words = 1;
  }
  end = last;
  uint64_t any[2];
  std::memcpy(any, &special, sizeof any);
  return (any[0] | any[1] | words) == 0;
}

// CP437 text to UTF-8.
std::string ToUtf8(std::string_view cp437) { return charset::Cp437ToUtf8(cp437); }

enum class ColumnKind { kEntry, kDeleted, kLine, kMemo };

struct Column {
  ColumnKind kind;
  int line = 0;
  std::string name;  // UTF-8
  size_t offset = 0, width = 0;  // a line's place in the record buffer
};

bool FileExists(const FileSystem& fs, const std::string& dosName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fs.HostPath(dosName), ec);
}

bool FileHoldsData(const FileSystem& fs, const std::string& dosName) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fs.HostPath(dosName), ec);
  return !ec && size > 0;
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
    if (formatLoaded && format.LineCode[static_cast<size_t>(i)] >= kCodePlain) {
      name = ToUtf8(Trimmed(format.LineTitle[static_cast<size_t>(i)]));
    }
    if (name.empty()) name = "LINE" + std::to_string(i);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) name += "_" + std::to_string(i);
    taken.push_back(name);
    columns.push_back({ColumnKind::kLine, i, name, static_cast<size_t>(store.FieldOffset(i)),
                       static_cast<size_t>(store.LineWidth(i))});
  }
  if (memo) columns.push_back({ColumnKind::kMemo, 0, "memo"});
  return columns;
}

// --- Writing the formats ---------------------------------------------------------

// A growing output buffer whose appends are inlined (the export appends a
// few bytes tens of millions of times).
class OutBuf {
 public:
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  void Reserve(size_t more) {
    if (size_ + more > capacity_) Grow(size_ + more);
  }
  void Put(char c) {
    Reserve(1);
    data_[size_++] = c;
  }
  void Put(std::string_view s) {
    if (s.empty()) return;
    Reserve(s.size());
    std::memcpy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  // Room for `n` bytes at the end; Commit says how many were written.
  char* Room(size_t n) {
    Reserve(n);
    return data_.get() + size_;
  }
  void Commit(size_t n) { size_ += n; }

 private:
  void Grow(size_t needed) {
    const size_t capacity = std::max(needed, 2 * capacity_ + 4096);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

void AppendCsv(OutBuf& out, std::string_view utf8) {
  if (CsvNeedsQuotes(utf8)) out.Put(CsvField(utf8));
  else out.Put(utf8);
}

void AppendTsv(OutBuf& out, std::string_view v) {
  for (char c : v) {
    switch (c) {
      case '\\': out.Put("\\\\"); break;
      case '\t': out.Put("\\t"); break;
      case '\n': out.Put("\\n"); break;
      case '\r': out.Put("\\r"); break;
      default: out.Put(c);
    }
  }
}

void AppendJson(OutBuf& out, std::string_view utf8) { out.Put(nlohmann::json(std::string(utf8)).dump()); }

// Formats rows into a piece of output. Rows of JSON each begin with ",\n";
// the writer of the pieces drops the first comma.
class RowFormatter {
 public:
  // `utf8`: the catalog's text is UTF-8 (a UTF-8 catalog) and goes out as
  // it is stored, else it is CP437 and converted.
  RowFormatter(ExportFormat format, const std::vector<Column>& columns, bool utf8)
      : format_(format), columns_(columns), utf8_(utf8) {
    for (const Column& c : columns_) keys_.push_back(nlohmann::json(c.name).dump() + ":");
  }

  // The header row (CSV and TSV) or the opening of the array (JSON).
  void Header(OutBuf& out) const {
    if (Json()) {
      if (format_ == ExportFormat::kJson) out.Put('[');
      return;
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) out.Put(Separator());
      if (format_ == ExportFormat::kCsv) AppendCsv(out, columns_[i].name);
      else AppendTsv(out, columns_[i].name);
    }
    out.Put(LineEnd());
  }

  // The end of the output, after `rows` rows.
  void Footer(OutBuf& out, long rows) const {
    if (format_ == ExportFormat::kJson) out.Put(rows == 0 ? "]\n" : "\n]\n");
  }

  void BeginRow(OutBuf& out) const {
    if (format_ == ExportFormat::kJson) out.Put(",\n{");
    else if (format_ == ExportFormat::kJsonLines) out.Put('{');
  }
  void BeginField(OutBuf& out, size_t column) const {
    if (Json()) {
      if (column > 0) out.Put(',');
      out.Put(keys_[column]);
    } else if (column > 0) {
      out.Put(Separator());
    }
  }
  void Number(OutBuf& out, long n) const {
    char* at = out.Room(24);
    out.Commit(static_cast<size_t>(std::to_chars(at, at + 24, n).ptr - at));
  }
  void Flag(OutBuf& out, bool on) const {
    if (Json()) out.Put(on ? "true" : "false");
    else out.Put(on ? "yes" : "no");
  }
  // A stored text (CP437, or a UTF-8 catalog's); trailing blanks and zero
  // bytes are cut.
  void Text(OutBuf& out, std::string_view cp437) const {
    size_t end = 0;
    switch (format_) {
      case ExportFormat::kCsv:
        if (PlainText(cp437, ',', '"', end) && (end == 0 || cp437.front() != ' ')) out.Put(cp437.substr(0, end));
        else AppendCsv(out, Convert(Trimmed(cp437)));
        break;
      case ExportFormat::kTsv:
        if (PlainText(cp437, '\\', '\\', end)) out.Put(cp437.substr(0, end));
        else AppendTsv(out, Convert(Trimmed(cp437)));
        break;
      default:
        if (PlainText(cp437, '"', '\\', end)) {
          out.Put('"');
          out.Put(cp437.substr(0, end));
          out.Put('"');
        } else {
          AppendJson(out, Convert(Trimmed(cp437)));
        }
    }
  }
  void EndRow(OutBuf& out) const {
    if (Json()) out.Put('}');
    if (format_ != ExportFormat::kJson) out.Put(LineEnd());
  }

 private:
  // A UTF-8 catalog's text as it is (a byte that is no part of a UTF-8
  // sequence, which only an older program could have stored, read as
  // CP437, so that the output is always UTF-8); a CP437 catalog's converted.
  std::string Convert(std::string_view text) const {
    return utf8_ ? charset::MixedTextToUtf8(text) : ToUtf8(text);
  }
  bool Json() const { return format_ == ExportFormat::kJson || format_ == ExportFormat::kJsonLines; }
  char Separator() const { return format_ == ExportFormat::kCsv ? ',' : '\t'; }
  const char* LineEnd() const { return format_ == ExportFormat::kCsv ? "\r\n" : "\n"; }

  ExportFormat format_;
  const std::vector<Column>& columns_;
  bool utf8_ = false;
  std::vector<std::string> keys_;
};

// --- The orders ------------------------------------------------------------------

std::string ListOf(const std::vector<long>& numbers, long total) {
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
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  const EntryNumber last = format.SortLastEntry();
  EntryNumber n = format.SortFirstEntry();
  while (n >= 1 && n <= count && !seen[static_cast<size_t>(n)]) {
    seen[static_cast<size_t>(n)] = true;
    order.push_back(n);
    if (n == last) break;
    store.ReadEntry(n);
    const EntryNumber next = store.Next();
    if (next == n) break;  // an end of the chain links to itself
    n = next >= 1 && next <= count ? next : 0;
  }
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
  if (!FileExists(fs, name + ".NDX"))
    throw ToolError(kExitBadFile, shownName + ": line " + std::to_string(line) +
                                      " has no index (make new indexes in ZEB first)");
  DbaseKit kit(fs, [] { return DbfDate{}; });
  int h = 0;
  int st = kit.OpenIndex(h, name);
  if (st != 0) throw ToolError(kExitBadFile, shownName + ": cannot be read, kit status " + std::to_string(st));
  const long count = static_cast<long>(store.EntryCount());
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  std::vector<long> order, bad;
  long badCount = 0;
  std::string key;
  int record = 0;
  for (st = kit.IndexMove(h, key, record, IndexStep::kFirst); st == 0; st = kit.IndexMove(h, key, record, IndexStep::kNext)) {
    if (record < 1 || record > count || seen[static_cast<size_t>(record)]) {
      if (++badCount <= kMaxWarnedNumbers) bad.push_back(record);
      continue;
    }
    seen[static_cast<size_t>(record)] = true;
    order.push_back(record);
  }
  (void)kit.IndexClose(h);  // only read: closing it writes nothing
  if (st != kKitMovedPastEnd)
    throw ToolError(kExitBadFile, shownName + ": the walk of the index stopped, kit status " + std::to_string(st));
  if (badCount > 0)
    warn(shownName + ": " + std::to_string(badCount) + " keys name no entry or one named before (" +
         ListOf(bad, badCount) + "); they are left out (make new indexes in ZEB)");
  return order;
}

// A memo's text in CP437: its paragraphs, each line's text (trailing
// blanks cut) joined to the next with a blank, a line that ends in the
// paragraph mark (character 255, which is left out) or is empty with a line
// feed; trailing empty lines and the mark that ends the last paragraph are
// left out. A line holding the mark alone just after a line of text without
// one (import puts it there when the line is full) ends that paragraph.
std::string MemoText(const MemoLines& lines) {
  std::array<std::string_view, kMemoLineCount> text;
  std::array<bool, kMemoLineCount> ends{}, skip{};
  size_t used = 0;  // up to the last line that is not empty
  for (size_t k = 0; k < text.size(); ++k) {
    std::string_view t = Trimmed(lines[k]);
    if (!t.empty()) used = k + 1;
    if (!t.empty() && t.back() == kHardReturn) {
      ends[k] = true;
      t.remove_suffix(1);
      t = Trimmed(t);
    }
    text[k] = t;
  }
  // A line that holds the mark alone after a line of text that has none is
  // that line's paragraph end (the line was too full to take it).
  for (size_t k = 0; k + 1 < used; ++k) {
    if (!ends[k] && !text[k].empty() && text[k + 1].empty() && ends[k + 1]) {
      ends[k] = true;
      ends[k + 1] = false;
      skip[k + 1] = true;
    }
  }
  std::string cp437;
  for (size_t k = 0; k < used; ++k) {
    if (skip[k]) continue;
    cp437.append(text[k]);
    size_t next = k + 1;
    while (next < used && skip[next]) ++next;
    if (next >= used) break;
    cp437 += ends[k] || text[k].empty() || text[next].empty() ? '\n' : ' ';
  }
  return cp437;
}

// One thread's own view of the catalog: its entry file and memo file.
struct Reader {
  CatalogStore store;
  MemoFile memo;
};

// One piece of the output: the rows of up to kEntriesPerPiece positions of
// the export's order, or the failure that stopped them.
struct Piece {
  OutBuf out;
  long rows = 0;
  std::exception_ptr error;
  bool ready = false;
  long number = -1;
};

// Formats the entries at positions [from, to) of the export's order.
void FormatPiece(Reader& r, const RowFormatter& f, const std::vector<Column>& columns, const std::vector<long>* order,
                 long from, long to, bool deleted, const std::string& shown, Piece& piece) {
  long n = 0;
  const char* file = ".DAT";
  // Room for the piece at once: a record's text with a separator per column.
  piece.out.Reserve(static_cast<size_t>(to - from) *
                    (static_cast<size_t>(r.store.RecordLength()) + 4 * columns.size() + 16));
  try {
    for (long k = from; k < to; ++k) {
      n = order ? (*order)[static_cast<size_t>(k)] : k + 1;
      file = ".DAT";
      r.store.ReadEntry(n);
      const int status = r.store.StatusValue();
      const char* record = reinterpret_cast<const char*>(r.store.RecordBytes());
      if (status != kStatusSaved && !(deleted && status == kStatusDeleted)) continue;
      f.BeginRow(piece.out);
      for (size_t c = 0; c < columns.size(); ++c) {
        f.BeginField(piece.out, c);
        switch (columns[c].kind) {
          case ColumnKind::kEntry: f.Number(piece.out, n); break;
          case ColumnKind::kDeleted: f.Flag(piece.out, status == kStatusDeleted); break;
          case ColumnKind::kLine:
            // The line's text in the store's record buffer, as LineView gives it.
            f.Text(piece.out, std::string_view(record + columns[c].offset, columns[c].width));
            break;
          case ColumnKind::kMemo: {
            const double reference = r.store.Memo();
            file = ".MEM";
            f.Text(piece.out, reference > 0.5 ? MemoText(r.memo.ReadMemo(reference)) : std::string());
            break;
          }
        }
      }
      f.EndRow(piece.out);
      ++piece.rows;
    }
  } catch (const RuntimeFailure& e) {
    throw ToolError(kExitBadFile, shown + file + ": entry " + std::to_string(n) + ": " + e.what());
  }
}

// Opens the catalog's format file, where there is one, and its entry file
// for an export, and checks that a sorted export has a sort to follow.
// Returns whether a format was loaded. A failure names the file.
bool OpenCatalogForExport(const FileSystem& fs, const std::string& stem, const std::string& shown,
                          const std::string& datName, const ExportOptions& options, CatalogStore& store,
                          CatalogFormat& format) {
  bool formatLoaded = false;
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
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, where + ": " + f.what());
  }
  if (options.order == ExportOrder::kSorted && (!formatLoaded || format.SortFlag != 1))
    throw ToolError(kExitBadFile, shown + ".SET: no sort is in force (sort the catalog in ZEB, or export without --sorted)");
  return formatLoaded;
}

// The entry numbers of a sorted or indexed export, in their order; empty for
// one in entry order.
std::vector<long> ExportEntryOrder(const FileSystem& fs, CatalogStore& store, const CatalogFormat& format,
                                   const std::string& stem, const std::string& shown, const std::string& datName,
                                   const ExportOptions& options, const WarningSink& warn) {
  try {
    if (options.order == ExportOrder::kSorted) return SortedOrder(store, format, shown, warn);
    if (options.order == ExportOrder::kIndex) return IndexOrder(fs, store, stem, shown, options.indexLine, warn);
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, datName + ": " + f.what());
  }
  return {};
}

}  // namespace

CatalogLocation LocateCatalog(std::string_view argument, const std::string& hostCwd) {
  CatalogLocation loc;
  std::string arg(argument);
  if (arg.find('/') != std::string::npos) {
    std::filesystem::path p(arg);
    if (p.is_relative()) p = std::filesystem::path(hostCwd) / p;
    std::string name = p.filename().string();
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    loc.hostDir = p.parent_path().string();
    if (loc.hostDir.empty()) loc.hostDir = "/";
    loc.stem = name;
    std::string shown = arg;
    const size_t slash = shown.rfind('/');
    const size_t sdot = shown.find('.', slash + 1);
    if (sdot != std::string::npos) shown.resize(sdot);
    loc.shown = shown;
    return loc;
  }
  const size_t cut = arg.find_last_of(":\\");
  const size_t dot = arg.find('.', cut == std::string::npos ? 0 : cut + 1);
  if (dot != std::string::npos) arg.resize(dot);
  loc.hostDir = hostCwd;
  loc.stem = arg;
  loc.shown = arg;
  return loc;
}

long ExportCatalog(const FileSystem& fs, const std::string& stem, const std::string& shown,
                   const ExportOptions& options, const OutputSink& sink, const WarningSink& warn) {
  const std::string datName = shown + ".DAT";
  if (stem.empty()) throw ToolError(kExitBadFile, datName + ": no such catalog");
  const CatalogLock hold = HoldCatalogForReading(fs, stem, shown, warn);
  if (!FileExists(fs, stem + ".DAT")) {
    std::string halfMade;
    for (const char* ext : {".SET", ".MEM"})
      if (FileExists(fs, stem + ext)) halfMade += (halfMade.empty() ? "" : " and ") + shown + ext;
    if (!halfMade.empty())
      throw ToolError(kExitBadFile, datName + ": no such catalog; " + halfMade +
                                        " are left of one half made (delete them, or import the catalog again)");
    throw ToolError(kExitBadFile, datName + ": no such catalog");
  }

  Reader mainReader;
  CatalogStore& store = mainReader.store;
  MemoFile& memo = mainReader.memo;
  CatalogFormat format;
  const bool formatLoaded = OpenCatalogForExport(fs, stem, shown, datName, options, store, format);
  bool hasMemo = false;
  try {
    if (FileExists(fs, stem + ".MEM") && FileHoldsData(fs, stem + ".MEM")) {
      memo.OpenMemoFile(fs, stem + ".MEM");
      hasMemo = true;
    }
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, shown + ".MEM: " + f.what());
  }

  const std::vector<Column> columns = MakeColumns(store, format, formatLoaded, options.deleted, hasMemo);
  const RowFormatter formatter(options.format, columns, formatLoaded && format.IsUtf8());

  const std::vector<long> order = ExportEntryOrder(fs, store, format, stem, shown, datName, options, warn);
  const bool entryOrder = options.order == ExportOrder::kEntries;
  const long count = entryOrder ? static_cast<long>(store.EntryCount()) : static_cast<long>(order.size());
  const long pieces = (count + kEntriesPerPiece - 1) / kEntriesPerPiece;

  // The readers: the one opened above, and one more for each further thread.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = pieces > 1 ? std::min({hardware, kMaxWorkers, static_cast<unsigned>(pieces)}) : 0;
  std::vector<std::unique_ptr<Reader>> readers;
  try {
    for (unsigned w = 0; w < workers; ++w) {
      auto r = std::make_unique<Reader>();
      r->store.OpenEntryFile(fs, stem);
      if (hasMemo) r->memo.OpenMemoFile(fs, stem + ".MEM");
      readers.push_back(std::move(r));
    }
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, datName + ": " + f.what());
  }

  OutBuf head;
  formatter.Header(head);
  if (!head.empty()) sink(head.view());
  long written = 0;
  auto deliver = [&](Piece& piece) {
    if (piece.error) std::rethrow_exception(piece.error);
    std::string_view text = piece.out.view();
    // The first JSON row of all has no comma before it.
    if (written == 0 && piece.rows > 0 && options.format == ExportFormat::kJson) text.remove_prefix(1);
    if (!text.empty()) sink(text);
    written += piece.rows;
  };
  auto bounds = [&](long p) { return std::pair{p * kEntriesPerPiece, std::min(count, (p + 1) * kEntriesPerPiece)}; };
  const std::vector<long>* orderPtr = entryOrder ? nullptr : &order;

  if (workers == 0) {
    for (long p = 0; p < pieces; ++p) {
      Piece piece;
      auto [from, to] = bounds(p);
      FormatPiece(mainReader, formatter, columns, orderPtr, from, to, options.deleted, shown, piece);
      deliver(piece);
    }
  } else {
    // Each thread takes the next piece while at most `window` pieces wait
    // to be written; the pieces are written in order.
    const long window = 4 * static_cast<long>(workers);
    std::vector<Piece> slots(static_cast<size_t>(window));
    std::mutex mutex;
    std::condition_variable changed;
    long nextToTake = 0, nextToWrite = 0;
    bool stop = false;
    // Output buffers go round between the threads, so that their memory is
    // reused instead of being mapped afresh for every piece.
    std::vector<OutBuf> spare;
    auto work = [&](Reader& r) {
      for (;;) {
        long p;
        Piece piece;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return stop || nextToTake >= pieces || nextToTake < nextToWrite + window; });
          if (stop || nextToTake >= pieces) return;
          p = nextToTake++;
          if (!spare.empty()) {
            piece.out = std::move(spare.back());
            spare.pop_back();
          }
        }
        piece.out.clear();
        piece.number = p;
        try {
          auto [from, to] = bounds(p);
          FormatPiece(r, formatter, columns, orderPtr, from, to, options.deleted, shown, piece);
        } catch (...) {
          piece.error = std::current_exception();
        }
        piece.ready = true;
        {
          std::lock_guard lock(mutex);
          slots[static_cast<size_t>(p % window)] = std::move(piece);
        }
        changed.notify_all();
      }
    };
    std::vector<std::thread> threads;
    auto finish = [&] {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : threads) t.join();
      threads.clear();
    };
    for (auto& r : readers) threads.emplace_back(work, std::ref(*r));
    try {
      for (long p = 0; p < pieces; ++p) {
        Piece piece;
        {
          std::unique_lock lock(mutex);
          Piece& slot = slots[static_cast<size_t>(p % window)];
          changed.wait(lock, [&] { return slot.ready && slot.number == p; });
          piece = std::move(slot);
          slot = Piece();
          nextToWrite = p + 1;
        }
        changed.notify_all();
        deliver(piece);
        std::lock_guard lock(mutex);
        spare.push_back(std::move(piece.out));
      }
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }
  OutBuf tail;
  formatter.Footer(tail, written);
  if (!tail.empty()) sink(tail.view());
  return written;
}

std::vector<std::string> DbfFieldNames(const std::vector<std::string>& titles) {
  std::vector<std::string> names;
  auto taken = [&](const std::string& name) {
    for (const std::string& n : names)
      if (AsciiUpper(n) == AsciiUpper(name)) return true;
    return false;
  };
  for (size_t i = 0; i < titles.size(); ++i) {
    std::string name;
    for (char c : Trimmed(titles[i])) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      name += letter ? static_cast<char>(c & ~0x20) : (c >= '0' && c <= '9') ? c : '_';
    }
    if (name.empty()) name = "LINE" + std::to_string(i + 1);
    if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) name = "L" + name;
    if (name.size() > kDbfFieldNameWidth) name.resize(kDbfFieldNameWidth);
    if (taken(name)) {
      for (int k = 2;; ++k) {
        const std::string suffix = std::to_string(k);
        const std::string candidate = name.substr(0, std::min(name.size(), kDbfFieldNameWidth - suffix.size())) + suffix;
        if (!taken(candidate)) {
          name = candidate;
          break;
        }
      }
    }
    names.push_back(name);
  }
  return names;
}

long ExportDbf(const FileSystem& fs, const std::string& stem, const std::string& shown, const ExportOptions& options,
               const FileSystem& outFs, const std::string& dbfName, const std::string& dbfShown,
               const WarningSink& warn) {
  const std::string datName = shown + ".DAT";
  if (stem.empty()) throw ToolError(kExitBadFile, datName + ": no such catalog");
  const CatalogLock hold = HoldCatalogForReading(fs, stem, shown, warn);
  if (!FileExists(fs, stem + ".DAT")) throw ToolError(kExitBadFile, datName + ": no such catalog");
  CatalogStore store;
  CatalogFormat format;
  const bool formatLoaded = OpenCatalogForExport(fs, stem, shown, datName, options, store, format);
  std::vector<int> lines;
  std::vector<std::string> titles;
  for (int i = 1; i <= kLineCount; ++i) {
    if (store.LineWidth(i) < 1) continue;
    lines.push_back(i);
    const bool set = formatLoaded && format.LineCode[static_cast<size_t>(i)] >= kCodePlain;
    std::string title = set ? std::string(Trimmed(format.LineTitle[static_cast<size_t>(i)])) : std::string();
    titles.push_back(title.empty() ? "LINE" + std::to_string(i) : title);
  }
  const std::vector<std::string> names = DbfFieldNames(titles);

  const std::vector<long> order = ExportEntryOrder(fs, store, format, stem, shown, datName, options, warn);
  const bool entryOrder = options.order == ExportOrder::kEntries;
  const long count = entryOrder ? static_cast<long>(store.EntryCount()) : static_cast<long>(order.size());

  DbaseKit kit(outFs, [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return DbfDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  });
  int h = 0;
  auto check = [&](int status, const std::string& what) {
    if (status == kKitOk) return;
    (void)kit.CloseDbf(h);
    throw ToolError(kExitBadFile, dbfShown + ": " + what + ", kit status " + std::to_string(status));
  };
  check(kit.CreateDbf(h, dbfName), "cannot be made");
  // A UTF-8 catalog's text goes in as it is, the language byte not saying
  // a code page and a .CPG file beside it saying UTF-8.
  const bool utf8 = formatLoaded && format.IsUtf8();
  if (utf8) check(kit.DbfSetLanguage(h, kDbfLanguageNotSaid), "the language byte cannot be set");
  std::vector<int> fields;
  for (size_t k = 0; k < lines.size(); ++k) {
    int field = 0;
    check(kit.DbfDefineField(h, field, names[k], "C", store.LineWidth(lines[k]), 0),
          "the field " + names[k] + " cannot be defined");
    fields.push_back(field);
  }
  check(kit.DbfEndDefinition(h), "the header cannot be written");
  long written = 0;
  std::string buffer;
  for (long k = 0; k < count; ++k) {
    const long n = entryOrder ? k + 1 : order[static_cast<size_t>(k)];
    try {
      store.ReadEntry(n);
    } catch (const RuntimeFailure& f) {
      (void)kit.CloseDbf(h);
      throw ToolError(kExitBadFile, datName + ": entry " + std::to_string(n) + ": " + f.what());
    }
    const int status = store.StatusValue();
    if (status != kStatusSaved && !(options.deleted && status == kStatusDeleted)) continue;
    buffer.assign(1, status == kStatusDeleted ? '*' : ' ');
    for (size_t f = 0; f < lines.size(); ++f) buffer += store.LineText(lines[f]);
    check(kit.DbfWriteRecord(h, static_cast<int>(written + 1), buffer), "record " + std::to_string(written + 1) + " cannot be written");
    ++written;
  }
  check(kit.CloseDbfUpdatingHeader(h), "cannot be closed");
  try {
    if (utf8)
      WriteCpgFile(outFs, dbfName, "UTF-8");
    else
      RemoveStaleCpgFile(outFs, dbfName);
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, CpgFileName(dbfShown) + ": " + f.what());
  }
  return written;
}

}  // namespace zeb::zebdb
