#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace zeb::charset {
namespace {

// The fixed locale every conversion runs under, or 0 when the host has none.
locale_t ConversionLocale() {
  static const locale_t loc = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return loc;
}

// Switches the calling thread to the conversion locale for its lifetime.
class ScopedConversionLocale {
 public:
  ScopedConversionLocale() {
    if (locale_t l = ConversionLocale()) previous_ = uselocale(l);
  }
  ~ScopedConversionLocale() {
    if (previous_) uselocale(previous_);
  }
  ScopedConversionLocale(const ScopedConversionLocale&) = delete;
  ScopedConversionLocale& operator=(const ScopedConversionLocale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// One iconv descriptor, closed with its owner.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` as far as it goes. Returns the number of input bytes
  // taken; `error` is 0 when all went, else EILSEQ or EINVAL.
  size_t Run(std::string_view in, std::string& out, int& error) {
    error = 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        error = errno;
        break;
      }
    }
    if (error == 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      iconv(cd_, nullptr, nullptr, &dst, &room);
      out.append(buffer, static_cast<size_t>(dst - buffer));
    }
    return in.size() - left;
  }

 private:
  iconv_t cd_;
};

// Length of the well-formed UTF-8 sequence at the start of `s` and its code
// point, or 0 when it is malformed or cut off.
size_t DecodeStrict(std::string_view s, char32_t& cp) {
  size_t length;
  return DecodeUtf8Sequence(s, cp, length) == Utf8Sequence::kWhole ? length : 0;
}

// The fold of one code point CP437 lacks, or nothing when it has none.
// Folds are remembered per thread; the set of characters met is small.
std::optional<std::string> Fold(char32_t cp) {
  thread_local std::unordered_map<char32_t, std::optional<std::string>> cache;
  if (auto it = cache.find(cp); it != cache.end()) return it->second;
  std::optional<std::string> result;
  {
    ScopedConversionLocale locale;
    thread_local Converter converter("CP437//TRANSLIT", "UTF-8");
    if (converter.ok()) {
      std::string in;
      AppendUtf8(cp, in);
      std::string out;
      int error = 0;
      converter.Run(in, out, error);
      // iconv writes "?" for a character it cannot fold.
      if (error == 0 && out != "?") result = out;
    }
  }
  constexpr size_t kMaxCached = 4096;
  if (cache.size() < kMaxCached) cache.emplace(cp, result);
  return result;
}

// The CP437 text of one code point: itself for ASCII, its CP437 code for the
// characters 128-255 show, else its fold. False when it has none.
bool AppendCp437(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return true;
  }
  const int code = UnicodeToCp437(cp);
  if (code >= 0x7F) {
    out += static_cast<char>(code);
    return true;
  }
  if (auto folded = Fold(cp)) {
    out += *folded;
    return true;
  }
  return false;
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The CP437 text of each byte of a single-byte character set, or no table
// when the set is not single-byte (or not known to iconv).
struct ByteTable {
  std::array<std::string, 256> text;
  std::array<bool, 256> defined{};
};

const ByteTable* SingleByteTable(const char* charset) {
  thread_local std::unordered_map<std::string, std::optional<ByteTable>> tables;
  auto [it, inserted] = tables.try_emplace(charset);
  if (inserted) {
    ScopedConversionLocale locale;
    Converter converter("UTF-8", charset);
    if (converter.ok()) {
      ByteTable table;
      bool singleByte = true;
      for (int b = 0; b < 256 && singleByte; ++b) {
        const char byte = static_cast<char>(b);
        std::string utf8;
        int error = 0;
        converter.Run(std::string_view(&byte, 1), utf8, error);
        if (error == EINVAL) singleByte = false;  // the start of a longer sequence
        if (error != 0) continue;
        char32_t cp = 0;
        if (DecodeStrict(utf8, cp) != utf8.size() || utf8.empty()) continue;
        table.defined[b] = AppendCp437(cp, table.text[b]);
      }
      if (singleByte) it->second = std::move(table);
    }
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20) out += c;
    else out += zeb::Cp437ToUtf8(code);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, size_t* unfoldable) {
  std::string out;
  out.reserve(utf8.size());
  size_t missing = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t n = DecodeStrict(utf8.substr(i), cp);
    if (n == 0) {
      ++missing;
      ++i;
      continue;
    }
    if (!AppendCp437(cp, out)) ++missing;
    i += n;
  }
  if (unfoldable) *unfoldable = missing;
  return out;
}

std::string ToCp437(std::string_view bytes, const char* fromCharset, size_t* unfoldable) {
  if (SameName(fromCharset, "CP437") || SameName(fromCharset, "IBM437")) {
    if (unfoldable) *unfoldable = 0;
    return std::string(bytes);
  }
  if (SameName(fromCharset, "UTF-8") || SameName(fromCharset, "UTF8")) return Utf8ToCp437(bytes, unfoldable);

  size_t missing = 0;
  std::string out;
  if (const ByteTable* table = SingleByteTable(fromCharset)) {
    out.reserve(bytes.size());
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (table->defined[b]) out += table->text[b];
      else ++missing;
    }
    if (unfoldable) *unfoldable = missing;
    return out;
  }

  std::string utf8;
  {
    ScopedConversionLocale locale;
    Converter converter("UTF-8", fromCharset);
    if (!converter.ok()) {
      for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
        else ++missing;
      }
      if (unfoldable) *unfoldable = missing;
      return out;
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
      int error = 0;
      const size_t taken = converter.Run(rest, utf8, error);
      rest.remove_prefix(taken);
      if (error == 0) break;
      // Skip one byte the source set does not define, or the cut-off end.
      ++missing;
      if (error == EINVAL) break;
      rest.remove_prefix(1);
    }
  }
  size_t foldMissing = 0;
  out = Utf8ToCp437(utf8, &foldMissing);
  if (unfoldable) *unfoldable = missing + foldMissing;
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    const size_t n = DecodeStrict(bytes.substr(i), cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}


namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool IsUtf8CodeSet(const std::string& codeSet) {
  const std::string n = Lower(codeSet);
  return n == "utf-8" || n == "utf8";
}

std::string LocaleCodeSet(const Environment& env) {
  constexpr const char* kAscii = "ANSI_X3.4-1968";
  // The locale as the C library chooses it: LC_ALL, then LC_CTYPE, then LANG.
  std::string name;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const auto v = env.Get(var); v && !v->empty()) {
      name = *v;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX") return kAscii;
  if (locale_t l = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr))) {
    const char* set = nl_langinfo_l(CODESET, l);
    std::string result = set != nullptr && *set != '\0' ? set : kAscii;
    freelocale(l);
    return result;
  }
  // A locale this host does not have: its name says its code set
  // (language_TERRITORY.codeset@modifier).
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    const std::string n = Lower(name);
    return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos ? "UTF-8" : kAscii;
  }
  std::string set = name.substr(dot + 1);
  if (const size_t at = set.find('@'); at != std::string::npos) set.resize(at);
  if (IsUtf8CodeSet(set)) return "UTF-8";
  return set.empty() ? kAscii : set;
}

bool IsKnownCharset(const std::string& name) {
  if (name.empty()) return false;
  Converter converter("UTF-8", name.c_str());
  return converter.ok();
}

std::string ToUtf8(std::string_view bytes, const char* fromCharset) {
  Converter converter("UTF-8", fromCharset);
  if (!converter.ok()) return Cp437ToUtf8(bytes);
  std::string out;
  while (!bytes.empty()) {
    int error = 0;
    const size_t taken = converter.Run(bytes, out, error);
    if (error == 0) break;
    out += "\xEF\xBF\xBD";  // U+FFFD for a byte the set does not define
    bytes.remove_prefix(std::min(bytes.size(), taken + 1));
  }
  return out;
}

bool PeopleTextInUtf8(const Environment& env, bool utf8Catalog) {
  if (const auto setting = env.Get("ZEB_CHARSET")) {
    const std::string v = Lower(*setting);
    if (v == "utf-8" || v == "utf8") return true;
    if (v == "cp437" || v == "ibm437" || v == "437") return false;
  }
  return utf8Catalog || IsUtf8CodeSet(LocaleCodeSet(env));
}

namespace {

// Calls `utf8(sequence)` for each well-formed UTF-8 sequence of two bytes or
// more in `text`, and `byte(text)` for each run of other bytes.
template <class Utf8, class Bytes>
void SplitMixedText(std::string_view text, Utf8 utf8, Bytes byte) {
  size_t runStart = 0, at = 0;
  while (at < text.size()) {
    char32_t cp = 0;
    size_t length = 0;
    if (static_cast<unsigned char>(text[at]) >= 0xC0 &&
        DecodeUtf8Sequence(text.substr(at), cp, length) == Utf8Sequence::kWhole) {
      if (at > runStart) byte(text.substr(runStart, at - runStart));
      utf8(text.substr(at, length));
      at += length;
      runStart = at;
    } else {
      ++at;
    }
  }
  if (at > runStart) byte(text.substr(runStart, at - runStart));
}

}  // namespace

std::string MixedTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  SplitMixedText(
      text, [&](std::string_view seq) { out.append(seq); },
      [&](std::string_view bytes) { out.append(Cp437ToUtf8(bytes)); });
  return out;
}

std::string MixedTextToCp437(std::string_view text, size_t* unfoldable) {
  std::string out;
  out.reserve(text.size());
  size_t lost = 0;
  std::string sequences;  // consecutive UTF-8 characters, folded together
  auto foldPending = [&] {
    if (sequences.empty()) return;
    size_t n = 0;
    out.append(Utf8ToCp437(sequences, &n));
    lost += n;
    sequences.clear();
  };
  SplitMixedText(
      text, [&](std::string_view seq) { sequences.append(seq); },
      [&](std::string_view bytes) {
        // ASCII between two characters is folded with them (iconv keeps it),
        // so a run of text goes to iconv once.
        if (!sequences.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
              return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
            })) {
          sequences.append(bytes);
          return;
        }
        foldPending();
        out.append(bytes);
      });
  foldPending();
  if (unfoldable) *unfoldable = lost;
  return out;
}

size_t WholeSequencesLength(std::string_view text) {
  // A cut sequence is at most 3 bytes: look back for its lead byte.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if (c < 0x80) return n;
    if (c >= 0xC0) {
      char32_t cp = 0;
      size_t length = 0;
      return DecodeUtf8Sequence(text.substr(n - back), cp, length) == Utf8Sequence::kCut ? n - back : n;
    }
  }
  return n;
}

std::optional<char> ByteIn(std::string_view utf8Character, const std::string& charset, bool fold) {
  ScopedConversionLocale locale;
  Converter converter((charset + (fold ? "//TRANSLIT" : "")).c_str(), "UTF-8");
  if (!converter.ok()) return std::nullopt;
  std::string out;
  int error = 0;
  converter.Run(utf8Character, out, error);
  if (error != 0 || out.size() != 1) return std::nullopt;
  // iconv writes "?" for a character it cannot fold.
  if (out == "?" && utf8Character != "?") return std::nullopt;
  return out[0];
}


std::string Utf8Capitals(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {  // ASCII: the common case, without a table lookup
      out += AsciiUpper(static_cast<char>(s[i]));
      ++i;
      continue;
    }
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) {  // a byte of no well-formed sequence: kept
      out.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
      continue;
    }
    const UChar32 upper = u_toupper(c);
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, upper);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return out;
}

std::string CutUtf8(std::string text, size_t width) {
  if (text.size() <= width) return text;
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace zeb::charset
