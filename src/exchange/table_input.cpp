// zebdb import's readers: CSV, TSV, JSON, JSON lines and dBase files as rows.
#include "exchange/table_input.h"

#include <csv.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "dbase/dbase_kit.h"
#include "platform/charset.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace zeb::zebdb {

namespace {

// Hands tables to a callback as rows of UTF-8 text fields, whatever form they were stored in.
// OpenTableInput settles the format from the caller's choice, the file name or the first bytes,
// and returns the matching reader. The text and JSON readers own a SourceFile that reads by
// offset, so looking at the start consumes nothing and a later pass begins again at byte 0. Its
// chunks may end anywhere, so the readers that work chunk by chunk carry an unfinished line, value
// or row over to the next one. JSON and dBase readers know their column names and send them first,
// as a row numbered 0. Bad input ends the pass with a ToolError.
constexpr size_t kReadChunk = size_t{1} << 20;
constexpr size_t kSniffBytes = size_t{64} << 10;  // what the separator and the format are found from

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The open file: a host file, or standard input copied to a nameless
// scratch file first.
class SourceFile {
 public:
  // Standard input is copied because the readers need pread, which a pipe does not support, and
  // may go over the data more than once. The position left at the end by the copying does not
  // matter, since reads name their own offset.
  SourceFile(const std::string& hostPath, const std::string& shown) : shown_(shown) {
    if (hostPath == "-") {
      std::FILE* scratch = std::tmpfile();
      if (!scratch) Fail("standard input cannot be kept in a scratch file");
      // The duplicate descriptor keeps the scratch file alive after fclose closes the stream's own
      // one; the file has no name left to open it by.
      fd_ = dup(fileno(scratch));
      std::fclose(scratch);
      std::vector<char> buf(kReadChunk);
      for (;;) {
        const ssize_t n = read(STDIN_FILENO, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(std::strerror(errno));
        if (n == 0) break;
        // write may take fewer bytes than it was given, so the rest of the buffer is offered again
        // until all n bytes are stored.
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = write(fd_, buf.data() + done, static_cast<size_t>(n - done));
          if (w < 0 && errno == EINTR) continue;
          if (w < 0) Fail(std::string("standard input cannot be kept in a scratch file: ") + std::strerror(errno));
          done += w;
        }
      }
    } else {
      fd_ = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) Fail(std::strerror(errno));
    }
  }
  ~SourceFile() {
    if (fd_ >= 0) close(fd_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Up to `size` bytes from `offset`; 0 at the end.
  size_t ReadAt(uint64_t offset, char* data, size_t size) const {
    for (;;) {
      const ssize_t n = pread(fd_, data, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail(std::strerror(errno));
    }
  }
  // Calls `each(data, size)` for the file's bytes in chunks, a leading UTF-8
  // byte-order mark left out when `skipBom`.
  template <typename F>
  void ForEachChunk(bool skipBom, F&& each) const {
    std::vector<char> chunk(kReadChunk);
    uint64_t offset = 0;
    bool first = true;
    for (;;) {
      const size_t n = ReadAt(offset, chunk.data(), chunk.size());
      if (n == 0) break;
      // The offset moves by what was really read, so a short read only makes a smaller chunk; only
      // a read of 0 bytes ends the loop.
      offset += n;
      const char* data = chunk.data();
      size_t len = n;
      if (first && skipBom && len >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        len -= 3;
      }
      first = false;
      each(data, len);
    }
  }
  // At most kSniffBytes from the beginning, for guessing only. A file shorter than the mark simply
  // compares unequal and stays whole.
  std::string Start(bool skipBom) const {
    std::string s(kSniffBytes, '\0');
    s.resize(ReadAt(0, s.data(), s.size()));
    if (skipBom && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    return s;
  }
  std::string All(bool skipBom) const {
    std::string s;
    ForEachChunk(skipBom, [&](const char* d, size_t n) { s.append(d, n); });
    return s;
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw ToolError(kExitBadFile, shown_ + ": cannot be read: " + why);
  }

 private:
  std::string shown_;
  int fd_ = -1;
};

// Text in `charset` to UTF-8 through iconv; false when a byte is not one
// of the set's.
bool ToUtf8(std::string_view bytes, const char* charset, std::string& out) {
  // On failure `out` holds what was converted before the bad byte, so callers must replace it, not
  // use it. False also comes back when iconv does not know the name `charset`.
  out.clear();
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // One input byte of a single-byte set becomes one character, which takes at most four bytes in
  // UTF-8, so one iconv call has room for everything.
  out.resize(bytes.size() * 4 + 4);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t toLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return r != static_cast<size_t>(-1);
}

// Eight bytes at a time: a value is mostly ASCII.
bool IsAscii(std::string_view text) {
  // Every byte is OR-ed together and the top bits are tested once at the end: 11 bytes take one
  // 8-byte word and three single steps. memcpy is used because the text need not be aligned for a
  // uint64_t.
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    any |= w;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

// Every field of a row of a text file to UTF-8: checked when the file is
// UTF-8, converted when it is CP1252.
class FieldText {
 public:
  FieldText(const std::string& shown, ImportEncoding encoding) : shown_(shown), encoding_(encoding) {}
  void Convert(TableRow& row) const {
    for (size_t i = 0; i < row.fields.size(); ++i) {
      std::string& f = row.fields[i];
      // ASCII bytes mean the same in UTF-8 and CP1252, so such a field needs neither a check nor a
      // conversion.
      if (IsAscii(f)) continue;
      if (encoding_ == ImportEncoding::kCp1252) {
        std::string utf8;
        // CP1252 leaves five bytes undefined; they are taken as Latin-1.
        if (!ToUtf8(f, "CP1252", utf8)) ToUtf8(f, "LATIN1", utf8);
        f = std::move(utf8);
      } else if (!charset::IsValidUtf8(f)) {
        throw ToolError(kExitBadFile, shown_ + ": row " + std::to_string(row.number) + ", column " +
                                          std::to_string(i + 1) +
                                          ": the text is not UTF-8 (for a file from Windows use --encoding cp1252)");
      }
    }
  }

 private:
  std::string shown_;
  ImportEncoding encoding_;
};

// --- CSV ---------------------------------------------------------------------------

// Drops the "=" of a value that starts ="...", so that libcsv reads the
// quoted text; the state carries over from one chunk to the next. The text
// between two "=" is looked at only for its quotes and its last character.
class GuardFilter {
 public:
  explicit GuardFilter(char delimiter) : delimiter_(delimiter) {}
  // The chunk as libcsv is to read it: `data` itself when nothing is
  // dropped, else `out`.
  std::string_view Filter(const char* data, size_t len, std::string& out) {
    std::string_view in(data, len);
    const bool pending = pendingEquals_;
    // Without an "=" the chunk can go on uncopied, but Pass must still follow its quotes, or the
    // state would be wrong for the next chunk.
    if (!pending && in.find('=') == std::string_view::npos) {
      Pass(in);
      return in;
    }
    out.clear();
    if (pending) {
      pendingEquals_ = false;
      // The held-back "=" was the last byte of the previous chunk. It is put back unless this
      // chunk opens with a quote, which makes it a guard.
      if (in.empty() || in.front() != '"') out += '=';
    }
    size_t start = 0;
    for (;;) {
      const size_t eq = in.find('=', start);
      const std::string_view segment = in.substr(start, eq == std::string_view::npos ? in.npos : eq - start);
      Pass(segment);
      out.append(segment);
      if (eq == std::string_view::npos) break;
      if (!inQuotes_ && atFieldStart_) {
        // The value has begun with this "=", even when it is dropped. In ==1 the segment between
        // the two signs is empty and leaves the state alone, so the second sign is not taken for a
        // value start.
        atFieldStart_ = false;
        if (eq + 1 == in.size()) {
          pendingEquals_ = true;  // the next chunk says whether a quote follows
          break;
        }
        if (in[eq + 1] != '"') out += '=';
      } else {
        out += '=';
        if (!inQuotes_) atFieldStart_ = false;
      }
      start = eq + 1;
    }
    return out;
  }
  // An "=" that was the last byte of the file has no quote after it, so it is text. Without this
  // step a file ending in a,= would lose the last value's only character.
  void Finish(std::string& out) {
    out.clear();
    if (pendingEquals_) out += '=';
    pendingEquals_ = false;
  }

 private:
  // Follows the quotes of text without "=": inside quotes or not, and
  // whether the next character starts a value.
  void Pass(std::string_view text) {
    if (text.empty()) return;
    const size_t quotes = static_cast<size_t>(std::count(text.begin(), text.end(), '"'));
    // Only the parity counts: a doubled quote inside a quoted value flips the state twice and so
    // leaves it as it was.
    if (quotes % 2 == 1) inQuotes_ = !inQuotes_;
    const char last = text.back();
    if (!inQuotes_) atFieldStart_ = last == delimiter_ || last == '\n' || last == '\r';
    else atFieldStart_ = false;
  }

  char delimiter_;
  bool inQuotes_ = false, atFieldStart_ = true, pendingEquals_ = false;
};

class CsvInput : public TableInput {
 public:
  CsvInput(std::unique_ptr<SourceFile> file, const std::string& shown, char delimiter, ImportEncoding encoding)
      : file_(std::move(file)), shown_(shown), delimiter_(delimiter), encoding_(encoding), text_(shown, encoding) {}

  const char* Kind() const override { return "CSV"; }

  // libcsv's callbacks only collect rows in State; `each` runs after csv_parse has returned, so an
  // exception from it never passes through the C library. The row given to `each` is reused later,
  // so it must be copied to be kept.
  void ForEachRow(const std::function<void(const TableRow&)>& each) override {
    csv_parser parser{};
    // Strict mode makes a stray quote an error, strict fini does so for a quoted value still open
    // at the end of the file, and REPALL_NL reports blank lines too, which OnRowEnd needs to count
    // rows.
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
    // libcsv trims spaces and tabs around unquoted values by default; with no character counted as
    // a space they stay part of the value.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter_));
    State state;
    GuardFilter guard(delimiter_);
    std::string filtered;
    auto deliver = [&] {
      for (size_t k = 0; k < state.used; ++k) {
        TableRow& row = state.rows[k];
        text_.Convert(row);
        each(row);
      }
      // A row the chunk ended in the middle of goes on in the first place.
      if (state.used > 0 && state.fields > 0) std::swap(state.rows[0], state.rows[state.used]);
      state.used = 0;
    };
    try {
      // The mark is dropped only when the text is read as UTF-8; in CP1252 the same three bytes
      // are ordinary characters.
      file_->ForEachChunk(encoding_ == ImportEncoding::kUtf8, [&](const char* data, size_t len) {
        const std::string_view text = guard.Filter(data, len, filtered);
        const size_t used = csv_parse(&parser, text.data(), text.size(), OnField, OnRowEnd, &state);
        // Complete rows go out before the error is looked at, so the callback has seen all rows
        // ahead of the faulty one by the time the exception comes.
        deliver();
        if (used != text.size()) ParseError(parser, state.rowNumber);
      });
      guard.Finish(filtered);
      if (!filtered.empty() && csv_parse(&parser, filtered.data(), filtered.size(), OnField, OnRowEnd, &state) != filtered.size())
        ParseError(parser, state.rowNumber);
      // csv_fini ends a last row that has no line end, so the final deliver has to come after it.
      if (csv_fini(&parser, OnField, OnRowEnd, &state) != 0) ParseError(parser, state.rowNumber);
      deliver();
    } catch (...) {
      // The parser holds a buffer of its own that no destructor releases, so it is freed on this
      // path as well, also when `each` or the text conversion throws.
      csv_free(&parser);
      throw;
    }
    csv_free(&parser);
  }

 private:
  // The rows of a chunk; their strings are used again for the next chunk's.
  struct State {
    std::vector<TableRow> rows;
    size_t used = 0;    // rows complete
    // Doubles as the next index to write in the current row. The row's vector may be longer, with
    // strings left from an earlier chunk, until OnRowEnd cuts it to this count.
    size_t fields = 0;  // fields of the row being read
    long rowNumber = 0;
    int lastEnd = 0;
  };
  static void OnField(void* s, size_t len, void* data) {
    auto* st = static_cast<State*>(data);
    if (st->rows.size() <= st->used) st->rows.emplace_back();
    std::vector<std::string>& fields = st->rows[st->used].fields;
    if (fields.size() <= st->fields) fields.emplace_back();
    std::string& f = fields[st->fields++];
    f.assign(static_cast<const char*>(s), len);
    // Here the whole value was quoted in the file, so GuardFilter left it alone: "=""0123"""
    // arrives from libcsv as ="0123" and becomes 0123.
    if (len > 2 && f[0] == '=') f = WithoutFormulaGuard(std::move(f));
  }
  static void OnRowEnd(int c, void* data) {
    auto* st = static_cast<State*>(data);
    const int previous = st->lastEnd;
    st->lastEnd = c;
    // Every line end is reported; the LF of a CR LF pair ends nothing.
    if (st->fields == 0 && c == '\n' && previous == '\r') return;
    // Blank lines are counted but not delivered, so a, an empty line and b give rows 1 and 3. A
    // line break inside a quoted value does not come here and adds nothing to the number.
    ++st->rowNumber;
    if (st->fields == 0) return;  // a blank line
    TableRow& row = st->rows[st->used++];
    row.number = st->rowNumber;
    row.fields.resize(st->fields);
    st->fields = 0;
  }
  [[noreturn]] void ParseError(csv_parser& parser, long rowNumber) const {
    // rowNumber counts finished rows, so the row that failed is one further.
    const std::string why = csv_strerror(csv_error(&parser));
    throw ToolError(kExitBadFile, shown_ + ": row " + std::to_string(rowNumber + 1) + ": not valid CSV (" + why +
                                      "; a quote in a value must be doubled and the value quoted)");
  }

  std::unique_ptr<SourceFile> file_;
  std::string shown_;
  char delimiter_;
  ImportEncoding encoding_;
  FieldText text_;
};

// --- TSV -----------------------------------------------------------------------------

std::string Unescaped(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[i + 1];
      const char c = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n == '\\' ? '\\' : 0;
      if (c) {
        out += c;
        ++i;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

class TsvInput : public TableInput {
 public:
  TsvInput(std::unique_ptr<SourceFile> file, const std::string& shown, ImportEncoding encoding)
      : file_(std::move(file)), encoding_(encoding), text_(shown, encoding) {}
  const char* Kind() const override { return "TSV"; }
  void ForEachRow(const std::function<void(const TableRow&)>& each) override {
    std::string pending;
    long number = 0;
    // Numbers count blank lines, though these give no row. A tab always separates, so a line
    // holding one tab alone gives two empty fields; quotes have no meaning here.
    auto line = [&](std::string_view l) {
      ++number;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (l.empty()) return;
      TableRow row{number, {}};
      size_t start = 0;
      for (;;) {
        const size_t tab = l.find('\t', start);
        // The line is split before escapes are undone, so a tab written as \t stays inside its
        // value.
        row.fields.push_back(Unescaped(l.substr(start, tab == std::string_view::npos ? l.npos : tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
      }
      text_.Convert(row);
      each(row);
    };
    file_->ForEachChunk(encoding_ == ImportEncoding::kUtf8, [&](const char* data, size_t len) {
      std::string_view chunk(data, len);
      size_t start = 0;
      for (size_t nl; (nl = chunk.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        // A line that lies wholly in the chunk is passed on without a copy; `pending` is used only
        // for one that began in an earlier chunk.
        if (pending.empty()) {
          line(chunk.substr(start, nl - start));
        } else {
          pending.append(chunk.substr(start, nl - start));
          line(pending);
          pending.clear();
        }
      }
      pending.append(chunk.substr(start));
    });
    // The last line may have no line feed; what is left over is still a row.
    if (!pending.empty()) line(pending);
  }

 private:
  std::unique_ptr<SourceFile> file_;
  ImportEncoding encoding_;
  FieldText text_;
};

// --- JSON ----------------------------------------------------------------------------

using Json = nlohmann::ordered_json;

std::string JsonText(const Json& v, const std::string& where) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
  // Numbers are written out from the parsed value, not copied from the file, so 1.50 comes out as
  // 1.5.
  if (v.is_number()) return v.dump();
  throw ToolError(kExitBadFile, where + ": holds a list or an object, not a value");
}

class JsonInput : public TableInput {
 public:
  // The constructor goes through all objects once, because the columns must be known before the
  // first row. JSON lines are then read again from the file by ForEachRow, so only the keys stay
  // in memory, while an array is kept whole in doc_.
  JsonInput(std::unique_ptr<SourceFile> file, const std::string& shown, bool lines)
      : file_(std::move(file)), shown_(shown), lines_(lines) {
    if (lines_) {
      ForEachObject([&](const Json& object, long) { AddKeys(object); });
    } else {
      Json doc;
      try {
        doc = Json::parse(file_->All(true));
      } catch (const Json::exception& e) {
        throw ToolError(kExitBadFile, shown_ + ": not valid JSON (" + e.what() + ")");
      }
      if (!doc.is_array()) throw ToolError(kExitBadFile, shown_ + ": a JSON file must hold an array of objects");
      long n = 0;
      for (Json& object : doc) {
        ++n;
        if (!object.is_object())
          throw ToolError(kExitBadFile, shown_ + ": element " + std::to_string(n) + " of the array is not an object");
        AddKeys(object);
      }
      doc_ = std::move(doc);
    }
  }
  const char* Kind() const override { return lines_ ? "JSON lines" : "JSON"; }
  bool NamesItsColumns() const override { return true; }

  // Every row has one field for each key found anywhere in the file. For {"a":1} and {"b":2,"a":3}
  // the columns are a, b and the rows are 1, empty and 3, 2. A missing key and a null both give an
  // empty field.
  void ForEachRow(const std::function<void(const TableRow&)>& each) override {
    each(TableRow{0, keys_});
    auto row = [&](const Json& object, long number) {
      TableRow r{number, std::vector<std::string>(keys_.size())};
      for (size_t k = 0; k < keys_.size(); ++k) {
        const auto it = object.find(keys_[k]);
        if (it != object.end())
          r.fields[k] = JsonText(*it, shown_ + ": " + (lines_ ? "line " : "object ") + std::to_string(number) + ", \"" +
                                          keys_[k] + "\"");
      }
      each(r);
    };
    if (lines_) {
      ForEachObject(row);
    } else {
      long n = 0;
      for (const Json& object : doc_) row(object, ++n);
    }
  }

 private:
  // Keys keep the order in which they first appear, which relies on ordered_json holding members
  // in file order; seen_ only tells whether a key is new.
  void AddKeys(const Json& object) {
    for (auto it = object.begin(); it != object.end(); ++it)
      if (seen_.insert(it.key()).second) keys_.push_back(it.key());
  }
  template <typename F>
  void ForEachObject(F&& each) {
    std::string pending;
    long number = 0;
    auto line = [&](std::string_view l) {
      ++number;
      // Blank lines are skipped but counted, so an error names the line as an editor shows it. A
      // CR before the line feed needs no removal, as JSON allows it as white space.
      if (l.find_first_not_of(" \t\r") == std::string_view::npos) return;
      Json object;
      try {
        object = Json::parse(l);
      } catch (const Json::exception& e) {
        throw ToolError(kExitBadFile, shown_ + ": line " + std::to_string(number) + ": not valid JSON (" + e.what() + ")");
      }
      if (!object.is_object())
        throw ToolError(kExitBadFile, shown_ + ": line " + std::to_string(number) + ": not a JSON object");
      each(object, number);
    };
    file_->ForEachChunk(true, [&](const char* data, size_t len) {
      std::string_view chunk(data, len);
      size_t start = 0;
      for (size_t nl; (nl = chunk.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        pending.append(chunk.substr(start, nl - start));
        line(pending);
        pending.clear();
      }
      pending.append(chunk.substr(start));
    });
    if (!pending.empty()) line(pending);
  }

  std::unique_ptr<SourceFile> file_;
  std::string shown_;
  bool lines_;
  Json doc_;
  std::vector<std::string> keys_;
  std::set<std::string> seen_;
};

// --- dBase -----------------------------------------------------------------------------

class DbfInput : public TableInput {
 public:
  DbfInput(const std::string& hostPath, const std::string& shown)
      : shown_(shown),
        env_(Environment::FromProcess()),
        fs_(std::filesystem::path(hostPath).parent_path().string(), env_),
        kit_(fs_, [] { return DbfDate{}; }),
        name_(std::filesystem::path(hostPath).filename().string()) {
    Check(kit_.OpenDbf(handle_, name_), "cannot be opened");
    int format = 0, memo = 0, length = 0, date = 0;
    Check(kit_.DbfInfo(handle_, format, memo, records_, fieldCount_, length, date), "header cannot be read");
    // The kit counts fields from 1, names_ and numeric_ from 0; field f is found at f - 1.
    for (int f = 1; f <= fieldCount_; ++f) {
      std::string name, type;
      int width = 0, decimals = 0;
      Check(kit_.DbfFieldInfo(handle_, f, name, type, width, decimals), "field cannot be read");
      names_.push_back(name);
      numeric_.push_back(type == "N" || type == "F");
    }
    // This must come last: it may read through the records and needs the open handle, records_ and
    // fieldCount_.
    charset_ = Charset();
  }
  ~DbfInput() override { (void)kit_.CloseDbf(handle_); }  // only read: closing writes nothing
  const char* Kind() const override { return "dBase"; }
  bool NamesItsColumns() const override { return true; }
  // The count is stored at the end of ForEachRow, so the note is there only after a complete pass.
  std::vector<std::string> Notes() const override {
    if (deleted_ == 0) return {};
    return {shown_ + ": " + std::to_string(deleted_) + " record" + (deleted_ > 1 ? "s" : "") +
            " marked deleted " + (deleted_ > 1 ? "were" : "was") + " left out"};
  }

  void ForEachRow(const std::function<void(const TableRow&)>& each) override {
    TableRow header{0, {}};
    for (const std::string& n : names_) header.fields.push_back(ToText(n));
    each(header);
    std::string record, value;
    long deleted = 0;
    for (int r = 1; r <= records_; ++r) {
      Check(kit_.DbfReadRecord(handle_, r, record), "record " + std::to_string(r) + " cannot be read");
      // dBase marks a deleted record with "*" in its first byte. It is left out, but the others
      // keep their record number, so the row numbers have a gap there.
      if (!record.empty() && record[0] == '*') {
        ++deleted;
        continue;
      }
      TableRow row{r, {}};
      for (int f = 1; f <= fieldCount_; ++f) {
        Check(kit_.DbfGetField(handle_, f, "", value, record), "record " + std::to_string(r) + " cannot be read");
        const size_t end = value.find_last_not_of(' ');
        // Values are padded with blanks to the width of the field. Trailing ones go first, so an
        // all-blank value becomes empty; leading ones are dropped only for types N and F, where
        // they align the number ("   12.50" gives "12.50"), and kept in text.
        value.resize(end == std::string::npos ? 0 : end + 1);
        if (numeric_[static_cast<size_t>(f - 1)]) value.erase(0, value.find_first_not_of(' '));
        row.fields.push_back(ToText(value));
      }
      each(row);
    }
    // Counted in a local and assigned here, so a second pass replaces the number instead of adding
    // to it.
    deleted_ = deleted;
  }

 private:
  void Check(int status, const std::string& what) const {
    if (status != kKitOk) throw ToolError(kExitBadFile, shown_ + ": " + what + ", kit status " + std::to_string(status));
  }
  // The code page a .CPG file beside the file names, else the language
  // byte's, else UTF-8 when the text is UTF-8 with a byte above 127, else
  // CP437.
  std::string Charset() {
    if (std::string cpg = ReadCpgCodePage(fs_, name_); !cpg.empty()) return cpg;
    int language = 0;
    if (kit_.DbfLanguage(handle_, language) == kKitOk)
      if (const char* named = DbfCodePage(language)) return named;
    bool high = false;
    std::string record, value;
    for (int r = 1; r <= records_; ++r) {
      // A failed read only ends the guessing; ForEachRow reads the same record again and reports
      // the failure.
      if (kit_.DbfReadRecord(handle_, r, record) != kKitOk) break;
      for (int f = 1; f <= fieldCount_; ++f) {
        if (kit_.DbfGetField(handle_, f, "", value, record) != kKitOk) continue;
        if (!charset::IsValidUtf8(value)) return "CP437";
        high = high || !IsAscii(value);
      }
    }
    // With nothing but ASCII in the records either answer gives the same values, since ToText
    // returns ASCII unchanged. The choice then matters only for field names, which this scan does
    // not look at.
    return high ? "UTF-8" : "CP437";
  }
  std::string ToText(const std::string& bytes) const {
    if (IsAscii(bytes) || charset_ == "UTF-8") return bytes;
    if (charset_ == "CP437") return charset::Cp437ToUtf8(bytes);
    std::string out;
    // When iconv does not know the named code page or meets a byte outside it, the value is read
    // as CP437, so the import goes on instead of failing.
    if (!ToUtf8(bytes, charset_.c_str(), out)) return charset::Cp437ToUtf8(bytes);
    return out;
  }

  std::string shown_;
  // Members are initialized in the order they are declared, and fs_ is built from env_ and kit_
  // from fs_, so these three must stay in this order.
  Environment env_;
  FileSystem fs_;
  DbaseKit kit_;
  std::string name_;
  int handle_ = 0;
  int records_ = 0, fieldCount_ = 0;
  std::vector<std::string> names_;
  std::vector<bool> numeric_;
  std::string charset_;
  long deleted_ = 0;
};

// Only the last extension counts, in any case: DATA.DBF is dBase, while report.txt gives kAuto and
// leaves the decision to the file's content.
InputFormat FormatOfName(const std::string& path) {
  const std::string ext = Lower(std::filesystem::path(path).extension().string());
  if (ext == ".tsv" || ext == ".tab") return InputFormat::kTsv;
  if (ext == ".json") return InputFormat::kJson;
  if (ext == ".jsonl" || ext == ".ndjson") return InputFormat::kJsonLines;
  if (ext == ".dbf") return InputFormat::kDbf;
  if (ext == ".csv") return InputFormat::kCsv;
  return InputFormat::kAuto;
}

}  // namespace

// Counts the candidates in the first line, outside quotes: "a,b";c;d has two semicolons and no
// comma that counts, so the answer is a semicolon. On a tie the earlier candidate wins, and a line
// without any gives a comma.
char FindSeparator(std::string_view text) {
  const char candidates[] = {',', ';', '\t', '|'};
  size_t counts[4] = {};
  bool quoted = false;
  for (char c : text) {
    // A doubled quote flips the state twice, and a line break inside quotes does not end the first
    // line.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    for (size_t k = 0; k < 4; ++k)
      if (c == candidates[k]) ++counts[k];
  }
  size_t best = 0;
  for (size_t k = 1; k < 4; ++k)
    if (counts[k] > counts[best]) best = k;
  return candidates[best];
}

// Needs at least =" and a closing quote, else the value comes back unchanged. ="" gives an empty
// value, and ="a""b" gives a"b, each doubled quote inside becoming one.
std::string WithoutFormulaGuard(std::string value) {
  if (value.size() < 3 || value[0] != '=' || value[1] != '"' || value.back() != '"') return value;
  std::string inner;
  for (size_t i = 2; i + 1 < value.size(); ++i) {
    inner += value[i];
    if (value[i] == '"' && i + 2 < value.size() && value[i + 1] == '"') ++i;
  }
  return inner;
}

std::unique_ptr<TableInput> OpenTableInput(const std::string& hostPath, const std::string& shown, InputFormat format,
                                           char delimiter, ImportEncoding encoding) {
  // A separator given is a separator of CSV, tab included.
  if (format == InputFormat::kAuto && delimiter != 0) format = InputFormat::kCsv;
  // Standard input has no name to go by, so without a format or separator it is always judged by
  // its first bytes.
  if (format == InputFormat::kAuto && hostPath != "-") format = FormatOfName(hostPath);
  // dBase is handled before a SourceFile is made, because its reader opens the file by path
  // through the kit.
  if (format == InputFormat::kDbf) {
    if (hostPath == "-") throw ToolError(kExitBadArguments, "import: a dBase file cannot come from standard input");
    return std::make_unique<DbfInput>(hostPath, shown);
  }
  auto file = std::make_unique<SourceFile>(hostPath, shown);
  // A CSV file with no separator given comes in here as well, but only to find one; the tests for
  // [ and { apply to an undecided format alone.
  if (format == InputFormat::kAuto || (format == InputFormat::kCsv && delimiter == 0)) {
    const std::string start = file->Start(true);
    const size_t first = start.find_first_not_of(" \t\r\n");
    if (format == InputFormat::kAuto && first != std::string::npos && start[first] == '[')
      format = InputFormat::kJson;
    else if (format == InputFormat::kAuto && first != std::string::npos && start[first] == '{')
      format = InputFormat::kJsonLines;
    else if (delimiter == 0)
      delimiter = FindSeparator(start);
    // Tabs found in an undecided file make it TSV, with backslash escapes and plain quotes. The
    // same text in a file named .csv stays CSV with a tab as separator, where quotes enclose
    // values.
    if (format == InputFormat::kAuto) format = delimiter == '\t' ? InputFormat::kTsv : InputFormat::kCsv;
  }
  switch (format) {
    case InputFormat::kTsv: return std::make_unique<TsvInput>(std::move(file), shown, encoding);
    case InputFormat::kJson: return std::make_unique<JsonInput>(std::move(file), shown, false);
    case InputFormat::kJsonLines: return std::make_unique<JsonInput>(std::move(file), shown, true);
    default: return std::make_unique<CsvInput>(std::move(file), shown, delimiter ? delimiter : ',', encoding);
  }
}

}  // namespace zeb::zebdb
