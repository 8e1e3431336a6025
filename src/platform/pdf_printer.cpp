#include "platform/pdf_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "platform/errors.h"

namespace zeb {

namespace {

constexpr int kPica = 12;       // 1/120 inch: 10 characters an inch
constexpr int kElite = 10;      // 12 an inch
constexpr int kCondensed = 7;   // about 17 an inch
constexpr int kTabCharacters = 8;
constexpr int kLineUnits = 80 * kPica;  // the printable width: 80 pica characters
constexpr double kMargin = 36;          // points: half an inch
constexpr double kLinePitch = 12;       // points: 6 lines an inch
constexpr double kFontFill = 0.85;      // of the line pitch, for the font's size
constexpr const char* kFontFamily = "DejaVu Sans Mono,monospace";

constexpr uint8_t kEscape = 27;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

PdfPaper PdfPaperNamed(std::string_view name) {
  if (SameLetters(name, "a4")) return PdfPaper{595.276, 841.89};
  return PdfPaper{};
}

// --- The page model ----------------------------------------------------------

bool PrintedPage::Empty() const {
  for (const auto& row : rows)
    for (const PrintedMark& m : row)
      if (m.code != ' ' || (m.style & PrintedMark::kUnderline)) return false;
  return true;
}

std::string PrintedPage::RowText(size_t row) const {
  if (row >= rows.size()) return {};
  std::vector<PrintedMark> marks = rows[row];
  std::stable_sort(marks.begin(), marks.end(), [](const PrintedMark& a, const PrintedMark& b) { return a.x < b.x; });
  std::string text;
  int at = 0;  // in pica cells
  for (const PrintedMark& m : marks) {
    const int cell = m.x / kPica;
    if (cell < at) continue;  // overprinted
    text.append(static_cast<size_t>(cell - at), ' ');
    text += static_cast<char>(m.code);
    at = cell + 1;
  }
  return text;
}

namespace {

// The UTF-8 text of a mark's character.
std::string MarkUtf8(const PrintedMark& m) {
  if (m.unicode == 0) return std::string(Cp437ToUtf8(m.code));
  std::string out;
  AppendUtf8(m.unicode, out);
  return out;
}

}  // namespace

std::string PrintedPage::RowUtf8(size_t row) const {
  if (row >= rows.size()) return {};
  std::vector<PrintedMark> marks = rows[row];
  std::stable_sort(marks.begin(), marks.end(), [](const PrintedMark& a, const PrintedMark& b) { return a.x < b.x; });
  std::string text;
  int at = 0;
  for (const PrintedMark& m : marks) {
    const int cell = m.x / kPica;
    if (cell < at) continue;
    text.append(static_cast<size_t>(cell - at), ' ');
    text += MarkUtf8(m);
    at = cell + 1;
  }
  return text;
}

PrintedPageBuilder::PrintedPageBuilder(int paperLength, Sink sink)
    : sink_(std::move(sink)), paperLength_(paperLength > 0 ? paperLength : 1) {}

void PrintedPageBuilder::SetPaperLength(int lines) { paperLength_ = lines > 0 ? lines : 1; }

int PrintedPageBuilder::Pitch() const {
  const int base = condensed_ ? kCondensed : elite_ ? kElite : kPica;
  return (doubleWidth_ || doubleLine_) ? 2 * base : base;
}

void PrintedPageBuilder::StartPage() {
  if (pageStarted_) return;
  page_ = PrintedPage{};
  page_.lines = streamLength_ > 0 ? streamLength_ : paperLength_;
  pageStarted_ = true;
}

void PrintedPageBuilder::EndPage() {
  StartPage();
  sink_(page_);
  ++handed_;
  page_ = PrintedPage{};
  pageStarted_ = false;
  row_ = 0;
  x_ = 0;
}

void PrintedPageBuilder::NewLine() {
  StartPage();
  x_ = 0;
  doubleLine_ = false;
  if (++row_ >= page_.lines) EndPage();
}

void PrintedPageBuilder::Reset() {
  style_ = 0;
  condensed_ = elite_ = doubleWidth_ = doubleLine_ = false;
  streamLength_ = 0;
}

void PrintedPageBuilder::PutUtf8Byte(uint8_t c) {
  if (sequence_.empty() && c < 0xC0) {
    Put(c);  // cannot begin a sequence: a CP437 byte
    return;
  }
  sequence_ += static_cast<char>(c);
  char32_t cp = 0;
  size_t length = 0;
  switch (DecodeUtf8Sequence(sequence_, cp, length)) {
    case Utf8Sequence::kCut: return;
    case Utf8Sequence::kMalformed: {
      // Not UTF-8: its first byte is a CP437 byte, the rest is read again.
      const std::string rest = sequence_.substr(1);
      Put(static_cast<uint8_t>(sequence_[0]));
      sequence_.clear();
      for (const char r : rest) PutUtf8Byte(static_cast<uint8_t>(r));
      return;
    }
    case Utf8Sequence::kWhole: break;
  }
  sequence_.clear();
  // A character CP437 has keeps its CP437 code, so that overprinting and
  // the plain text read the same as in a CP437 stream.
  const int code = UnicodeToCp437(cp);
  if (code >= 32) Put(static_cast<uint8_t>(code));
  else Put('?', cp);
}

void PrintedPageBuilder::FlushSequence() {
  const std::string bytes = std::move(sequence_);
  sequence_.clear();
  for (const char b : bytes) Put(static_cast<uint8_t>(b));
}

void PrintedPageBuilder::Put(uint8_t code, char32_t unicode) {
  StartPage();
  const int width = Pitch();
  if (page_.rows.size() <= static_cast<size_t>(row_)) page_.rows.resize(static_cast<size_t>(row_) + 1);
  std::vector<PrintedMark>& marks = page_.rows[static_cast<size_t>(row_)];
  const bool blank = code == ' ';
  // A character printed where one stands already (after a backspace or a
  // carriage return) strikes over it.
  PrintedMark* under = nullptr;
  for (auto it = marks.rbegin(); it != marks.rend(); ++it)
    if (it->x == x_) {
      under = &*it;
      break;
    }
  if (under) {
    if (blank) {
      under->style |= style_ & PrintedMark::kUnderline;
    } else if (code == under->code && unicode == under->unicode) {
      under->style |= PrintedMark::kBold | style_;
    } else if (code == '_') {
      under->style |= PrintedMark::kUnderline | style_;
    } else if (under->code == '_' || under->code == ' ') {
      under->style |= (under->code == '_' ? PrintedMark::kUnderline : 0) | style_;
      under->code = code;
      under->unicode = unicode;
    } else {
      marks.push_back(PrintedMark{x_, width, code, style_, unicode});
    }
  } else if (!blank || (style_ & PrintedMark::kUnderline)) {
    marks.push_back(PrintedMark{x_, width, code, style_, unicode});
  }
  x_ += width;
  lastWidth_ = width;
}

void PrintedPageBuilder::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (utf8_ && escState_ == 0 && (c >= 0x80 || !sequence_.empty())) {
      if (c >= 0x80) {
        PutUtf8Byte(c);
        continue;
      }
      // A sequence cut off by a byte below 128: its bytes are CP437 ones.
      FlushSequence();
    }
    if (escState_ == 1) {
      // The command byte of an escape sequence, and how many parameter
      // bytes follow it.
      escCommand_ = c;
      escParams_.clear();
      escState_ = 0;
      switch (c) {
        case '@': Reset(); break;
        case 'E': case 'G': style_ |= PrintedMark::kBold; break;
        case 'F': case 'H': style_ &= static_cast<uint8_t>(~PrintedMark::kBold); break;
        case '4': style_ |= PrintedMark::kItalic; break;
        case '5': style_ &= static_cast<uint8_t>(~PrintedMark::kItalic); break;
        case 'M': elite_ = true; break;
        case 'P': elite_ = false; break;
        case 15: condensed_ = true; break;
        case 14: doubleLine_ = true; break;
        case '-': case 'W': case 'C': case '!': case 'x': case 'l': case 'Q': case 'J': case 'A': case '3':
        case 'U': case 'S': case 'k': case 't': case 'R': case 'p': case 'w': case 'a': case 'q': case 'N':
        case 'j': case 'f': case 'r':
          escState_ = 2;
          escLeft_ = 1;
          break;
        case '$': case '\\': case 'K': case 'L': case 'Y': case 'Z':
          escState_ = 2;
          escLeft_ = 2;
          break;
        case '*':
          escState_ = 2;
          escLeft_ = 3;
          break;
        case 'B': case 'D':
          escState_ = 2;
          escLeft_ = -1;  // tab stops up to a NUL
          break;
        default:
          break;  // a command without parameters, passed over
      }
      continue;
    }
    if (escState_ == 2) {
      if (escLeft_ < 0) {
        if (c == 0) escState_ = 0;
        continue;
      }
      escParams_.push_back(c);
      if (--escLeft_ > 0) continue;
      escState_ = 0;
      const int n = escParams_[0];
      switch (escCommand_) {
        case '-':
          if (n == 1 || n == '1') style_ |= PrintedMark::kUnderline;
          else style_ &= static_cast<uint8_t>(~PrintedMark::kUnderline);
          break;
        case 'W': doubleWidth_ = n == 1 || n == '1'; break;
        case 'C':
          if (escParams_.size() == 1 && n == 0) {
            escState_ = 2;  // ESC C 0 n: n inches
            escLeft_ = 1;
            break;
          }
          streamLength_ = escParams_.size() == 2 ? 6 * escParams_[1] : n;
          if (streamLength_ > 0 && pageStarted_) page_.lines = std::max(streamLength_, row_ + 1);
          break;
        case '!':
          elite_ = (n & 1) != 0;
          condensed_ = (n & 4) != 0;
          doubleWidth_ = (n & 32) != 0;
          style_ = static_cast<uint8_t>(((n & (8 | 16)) ? PrintedMark::kBold : 0) |
                                        ((n & 64) ? PrintedMark::kItalic : 0) |
                                        ((n & 128) ? PrintedMark::kUnderline : 0));
          break;
        case '*':
          if (escParams_.size() == 3) {
            // Bit-image data: (nL + 256 nH) columns of 1 or 3 bytes.
            const int columns = escParams_[1] + 256 * escParams_[2];
            const int perColumn = escParams_[0] >= 32 ? 3 : 1;
            escLeft_ = columns * perColumn;
            escState_ = escLeft_ > 0 ? 2 : 0;
            escCommand_ = 0;
          }
          break;
        case 'K': case 'L': case 'Y': case 'Z':
          if (escParams_.size() == 2) {
            escLeft_ = escParams_[0] + 256 * escParams_[1];
            escState_ = escLeft_ > 0 ? 2 : 0;
            escCommand_ = 0;
          }
          break;
        default:
          break;
      }
      continue;
    }
    switch (c) {
      case 0: case 7: case 17: case 19: case 24: break;
      case 8:
        x_ = std::max(0, x_ - lastWidth_);
        break;
      case 9: {
        const int stop = kTabCharacters * Pitch();
        StartPage();
        x_ = (x_ / stop + 1) * stop;
        break;
      }
      case 10: case 11: NewLine(); break;
      case 12: EndPage(); break;
      case 13: x_ = 0; break;
      case 14: doubleLine_ = true; break;
      case 15: condensed_ = true; break;
      case 18: condensed_ = false; break;
      case 20: doubleLine_ = false; break;
      case kEscape: escState_ = 1; break;
      default:
        if (c >= 32) Put(c);
        break;  // other control codes: nothing is printed
    }
  }
}

void PrintedPageBuilder::Finish() {
  FlushSequence();
  // A page in progress that holds nothing is the paper after the last form
  // feed (or after the last full page): it is not printed.
  if (pageStarted_ && !page_.Empty()) EndPage();
  if (handed_ == 0) EndPage();
  pageStarted_ = false;
}

// --- Drawing with cairo and pango ---------------------------------------------

struct PdfPrinter::Drawing {
  std::string path, temp;
  int fd = -1;
  int writeError = 0;
  PdfPaper paper;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  double advance = 0.6;  // the font's character width per unit of its size
  PrintedPageBuilder builder;

  Drawing(std::string p, PdfPaper pp, int paperLength)
      : path(std::move(p)), paper(pp), builder(paperLength, [this](const PrintedPage& page) { DrawPage(page); }) {}

  ~Drawing() {
    if (layout) g_object_unref(layout);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
  }

  [[noreturn]] void Fail(int err, const std::string& what) const {
    RaiseShownFailure(ErrorFromErrno(err), "printer file " + path + ": " + what + std::strerror(err));
  }

  static cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* d = static_cast<Drawing*>(closure);
    while (length > 0) {
      const ssize_t n = ::write(d->fd, data, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        d->writeError = errno;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      data += n;
      length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
  }

  void Open() {
    // The new document is made beside its name and put in place when the
    // job ends, so that a job that fails leaves the last one as it was.
    temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      temp.clear();
      Fail(err, "");
    }
    temp = name.data();
    // The permissions a file made by the user's programs gets (mkostemp
    // makes it private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);

    surface = cairo_pdf_surface_create_for_stream(WriteOut, this, paper.width, paper.height);
    cr = cairo_create(surface);
    layout = pango_cairo_create_layout(cr);
    // Vector output: glyphs placed at their exact widths, unhinted.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    PangoContext* context = pango_layout_get_context(layout);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Glyphs at their exact advances, not rounded to whole points.
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_layout_context_changed(layout);
    advance = MeasureAdvance();
    CheckStatus();
  }

  void SetFont(double size, uint8_t style) {
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    if (style & PrintedMark::kBold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    if (style & PrintedMark::kItalic) pango_font_description_set_style(font, PANGO_STYLE_OBLIQUE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
  }

  // The width of one character of the font at size 1.
  double MeasureAdvance() {
    SetFont(100, 0);
    pango_layout_set_text(layout, "0000000000", -1);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    const double a = static_cast<double>(w) / PANGO_SCALE / 10 / 100;
    return a > 0.1 ? a : 0.6;
  }

  void CheckStatus() {
    if (writeError) Fail(writeError, "");
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS)
      RaiseShownFailure(kErrDeviceIO, "printer file " + path + ": " + cairo_status_to_string(status));
  }

  // Draws `text` (UTF-8, `count` characters) with its left edge at x and
  // its top at y, stretched to `width` points.
  void DrawText(const std::string& text, int count, double x, double y, double width, double size, uint8_t style) {
    SetFont(size, style);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    const double natural = static_cast<double>(w) / PANGO_SCALE;
    const double expected = count * size * advance;
    if (count > 1 && std::fabs(natural - expected) > 0.25) {
      // A glyph came from a font of another width: each character on its
      // own, so that the columns still line up.
      const double cell = width / count;
      size_t at = 0;
      for (int i = 0; i < count; ++i) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(std::string_view(text).substr(at), cp);
        DrawText(text.substr(at, n), 1, x + i * cell, y, cell, size, style);
        at += n;
      }
      return;
    }
    // Laid out in the page's own units (the layout is never updated to the
    // stretched transform), then drawn stretched.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (natural > 0) cairo_scale(cr, width / natural, 1);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }

  void DrawPage(const PrintedPage& page) {
    const double usableWidth = paper.width - 2 * kMargin;
    const double usableHeight = paper.height - 2 * kMargin;
    const double pitch = std::min(kLinePitch, usableHeight / std::max(page.lines, 1));
    int widest = kLineUnits;
    for (const auto& row : page.rows)
      for (const PrintedMark& m : row) widest = std::max(widest, m.x + m.width);
    const double unit = usableWidth / widest;  // points per 1/120 inch
    const double size = std::min(pitch * kFontFill, kPica * unit / advance);
    // The layout's line box, to centre the characters in their line.
    SetFont(size, 0);
    pango_layout_set_text(layout, "0", 1);
    int lw = 0, lh = 0;
    pango_layout_get_size(layout, &lw, &lh);
    const double lineHeight = static_cast<double>(lh) / PANGO_SCALE;
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;

    cairo_set_source_rgb(cr, 0, 0, 0);
    for (size_t r = 0; r < page.rows.size(); ++r) {
      std::vector<PrintedMark> marks = page.rows[r];
      if (marks.empty()) continue;
      std::stable_sort(marks.begin(), marks.end(),
                       [](const PrintedMark& a, const PrintedMark& b) { return a.x < b.x; });
      const double top = kMargin + static_cast<double>(r) * pitch + (pitch - lineHeight) / 2;
      size_t i = 0;
      while (i < marks.size()) {
        // A run: characters of one look side by side, with the blanks
        // between them (blanks are not marks) unless the run is underlined.
        const PrintedMark& first = marks[i];
        std::string text(MarkUtf8(first));
        int count = 1;
        int end = first.x + first.width;
        size_t j = i + 1;
        for (; j < marks.size(); ++j) {
          const PrintedMark& m = marks[j];
          if (m.style != first.style || m.width != first.width || m.x < end) break;
          const int gap = m.x - end;
          if (gap % first.width != 0 || (gap > 0 && (first.style & PrintedMark::kUnderline))) break;
          const int blanks = gap / first.width;
          text.append(static_cast<size_t>(blanks), ' ');
          text += MarkUtf8(m);
          count += blanks + 1;
          end = m.x + m.width;
        }
        const double x = kMargin + first.x * unit;
        const double width = static_cast<double>(end - first.x) * unit;
        DrawText(text, count, x, top, width, size, first.style);
        if (first.style & PrintedMark::kUnderline) {
          const double y = top + baseline + size * 0.12;
          cairo_set_line_width(cr, std::max(0.3, size * 0.06));
          cairo_move_to(cr, x, y);
          cairo_line_to(cr, x + width, y);
          cairo_stroke(cr);
        }
        i = j;
      }
    }
    cairo_show_page(cr);
    CheckStatus();
  }

  void Finish() {
    builder.Finish();
    g_object_unref(layout);
    layout = nullptr;
    cairo_destroy(cr);
    cr = nullptr;
    cairo_surface_finish(surface);
    CheckStatus();
    cairo_surface_destroy(surface);
    surface = nullptr;
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) Fail(errno, "");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) Fail(errno, "");
    if (::rename(temp.c_str(), path.c_str()) != 0) Fail(errno, "");
    temp.clear();
  }
};

PdfPrinter::PdfPrinter(const std::string& hostPath, PdfPaper paper, int paperLength)
    : drawing_(std::make_unique<Drawing>(hostPath, paper, paperLength)) {
  drawing_->Open();
}

PdfPrinter::~PdfPrinter() = default;

void PdfPrinter::SetPaperLength(int lines) { drawing_->builder.SetPaperLength(lines); }

void PdfPrinter::SetUtf8(bool on) { drawing_->builder.SetUtf8(on); }

void PdfPrinter::Write(std::string_view bytes) { drawing_->builder.Feed(bytes); }

void PdfPrinter::Finish() { drawing_->Finish(); }

}  // namespace zeb
