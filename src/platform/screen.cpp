/*
 * Keeps pages of character cells, measures how many cells a character takes, and works out what a
 * row shows. Rows and columns count from 1 at the interface and from 0 in the arrays, and a page
 * number out of range means the visual page. The single-cell writers compare first and call Touch
 * only on a real change. A double-width character fills its own cell and puts kWideTail in the
 * next; since either can later be overwritten alone, ShowRow decides afresh at each reading
 * whether the pair is whole.
 */
#include "platform/screen.h"

#include <locale.h>
#include <unicode/unorm2.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/cp437.h"

namespace zeb {

namespace {
bool InRange(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

// wcwidth under a UTF-8 locale of its own, whatever locale the process runs
// in, so that widths are the same however the program was started. Where
// the host has no C.UTF-8 locale the thread's own locale is used.
class Utf8Locale {
 public:
  // uselocale switches only the calling thread and returns its former locale, so an object must be
  // destroyed on the thread that made it.
  Utf8Locale() : old_(Locale() ? uselocale(Locale()) : static_cast<locale_t>(nullptr)) {}
  ~Utf8Locale() {
    if (Locale()) uselocale(old_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  static locale_t Locale() {
    // Made once and kept. A null result is kept too, and then neither constructor nor destructor
    // changes the locale.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
  }
  locale_t old_;
};

// wcwidth answers -1 for what it holds unprintable; the clamp makes that 0, so callers see only 0,
// 1 or 2.
int HostWidth(char32_t c) { return std::clamp(wcwidth(static_cast<wchar_t>(c)), 0, 2); }

// The widths of the Basic Multilingual Plane, worked out once: every
// redraw asks for the width of each line-drawing character it writes.
const std::array<int8_t, 0x10000>& BmpWidths() {
  static const auto table = [] {
    // Built on the heap, which keeps its 65,536 bytes off the stack. The static initialiser runs
    // once even when several threads ask at the same time.
    auto t = std::make_unique<std::array<int8_t, 0x10000>>();
    const Utf8Locale utf8;
    for (char32_t c = 0; c < 0x10000; ++c) (*t)[c] = static_cast<int8_t>(HostWidth(c));
    return t;
  }();
  return *table;
}
}  // namespace

int Cell::Cp437() const {
  if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
  if (character == 0) return 0;
  // The tail is a marker and no character of its own; -1 tells CellsText that there is no code to
  // write.
  if (character == kWideTail) return -1;
  return UnicodeToCp437(character);
}

int CharacterWidth(char32_t c) {
  // 0x7F to 0x9F fail this test and fall to the next, giving 0. Combining marks begin at 0x300, so
  // below that no table is needed.
  if (c >= 0x20 && c < 0x7F) return 1;
  if (c < 0xA0) return 0;  // the control characters
  if (c < 0x300) return 1;  // Latin-1, the Latin extensions and IPA
  if (c < 0x10000) return BmpWidths()[c];
  if (c > 0x10FFFF) return 0;
  // Above the table each call switches the thread's locale and back again.
  const Utf8Locale utf8;
  return HostWidth(c);
}

char32_t ComposeCharacters(char32_t base, char32_t mark) {
  UErrorCode error = U_ZERO_ERROR;
  static const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
  // error is set only by the first call, as the instance is static, so the pointer is what is
  // tested.
  if (nfc == nullptr) return 0;
  const UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(base), static_cast<UChar32>(mark));
  // composePair is negative when the two have no single character: "e" with U+0301 gives U+00E9,
  // "q" with U+0301 gives 0 here.
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

void ShowRow(const RowCells& row, bool wide, ShownRow& out) {
  const std::array<int8_t, 0x10000>& bmp = BmpWidths();
  bool afterLead = false;  // the cell before shows a double-width character
  for (size_t c = 0; c < kScreenColumns; ++c) {
    const Cell& cell = row[c];
    ShownCell& shown = out[c];
    shown.attr = cell.attr;
    const char32_t ch = cell.character;
    if (ch >= 0x20 && ch < 0x300 && ch != 0x7F && (ch < 0x80 || ch >= 0xA0)) {
      // The common case: one cell, whatever its neighbours.
      shown.character = ch;
      afterLead = false;
      continue;
    }
    if (ch == kWideTail) {
      // A tail counts only straight after a lead that was shown, so c is at least 1 here. It takes
      // the lead's attribute, so both halves look alike; a stray tail becomes a space.
      if (afterLead) {
        shown.character = kWideTail;
        shown.attr = out[c - 1].attr;
      } else {
        shown.character = U' ';
      }
      afterLead = false;
      continue;
    }
    afterLead = false;
    if (ch == 0) {
      shown.character = U' ';
      continue;
    }
    switch (ch < 0x10000 ? bmp[ch] : CharacterWidth(ch)) {
      case 1:
        shown.character = ch;
        break;
      case 2:
        // A lead in the last column, or one whose tail was overwritten, has no room and is
        // replaced. Without `wide` each lead is replaced, and its tail then shows as a space.
        if (wide && c + 1 < kScreenColumns && row[c + 1].character == kWideTail) {
          shown.character = ch;
          afterLead = true;
        } else {
          shown.character = kReplacementCharacter;
        }
        break;
      // A character of width 0 would not fill its cell and would shift the rest of the row.
      default:
        shown.character = kReplacementCharacter;
        break;
    }
  }
}

TextScreen::TextScreen() = default;

int TextScreen::ResolvePage(int page) const {
  if (page < 0 || page >= kScreenPages) return visual_;
  return page;
}

Cell TextScreen::Get(int page, int row, int column) const {
  if (!InRange(row, column)) return Cell{};
  return pages_[ResolvePage(page)][row - 1][column - 1];
}

void TextScreen::Put(int page, int row, int column, Cell cell) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  Cell& at = pages_[page][row - 1][column - 1];
  if (at == cell) return;
  at = cell;
  Touch(page);
}

void TextScreen::PutChar(int page, int row, int column, uint8_t cp437) {
  PutCharacter(page, row, column, kCp437Characters[cp437]);
}

// The attribute stays as it is, which PutUtf8 relies on when its attr is negative.
void TextScreen::PutCharacter(int page, int row, int column, char32_t character) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  char32_t& at = pages_[page][row - 1][column - 1].character;
  if (at == character) return;
  at = character;
  Touch(page);
}

void TextScreen::PutAttr(int page, int row, int column, uint8_t attr) {
  if (!InRange(row, column)) return;
  page = ResolvePage(page);
  uint8_t& at = pages_[page][row - 1][column - 1].attr;
  if (at == attr) return;
  at = attr;
  Touch(page);
}

namespace {

// One character of a UTF-8 text as it goes into cells.
struct TextCharacter {
  char32_t character = 0;
  int width = 0;  // cells: 1, 2, or 0 for a combining mark
};

// Takes the next character off `text`: a malformed byte, a sequence cut off
// at the end and a control character become the replacement character.
TextCharacter NextCharacter(std::string_view& text) {
  TextCharacter out;
  size_t n = DecodeUtf8(text, out.character);
  if (n == 0) {
    out.character = kReplacementCharacter;
    // Taking the whole rest is what lets the callers' loops end, since they run until the text is
    // empty.
    n = text.size();
  }
  text.remove_prefix(n);
  const char32_t c = out.character;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) out.character = kReplacementCharacter;
  // Measured after the replacement, so a control character is not mistaken for a combining mark of
  // width 0.
  out.width = CharacterWidth(out.character);
  return out;
}

}  // namespace

// Knows nothing of the screen's edge: PutUtf8 may use fewer cells, as a double-width character
// that does not fit there takes only one.
int Utf8Cells(std::string_view utf8) {
  int cells = 0;
  while (!utf8.empty()) cells += NextCharacter(utf8).width;
  return cells;
}

int TextScreen::PutUtf8(int page, int row, int column, std::string_view utf8, int attr, int maxCells) {
  if (!InRange(row, column)) return 0;
  // Cells are numbered from 0 across the whole screen, so text runs on into the next row: row 2,
  // column 1 is cell kScreenColumns.
  const int first = (row - 1) * kScreenColumns + (column - 1);
  const int end = std::min(kScreenRows * kScreenColumns, first + std::max(maxCells, 0));
  const auto put = [&](int cell, char32_t character) {
    const int r = cell / kScreenColumns + 1, c = cell % kScreenColumns + 1;
    if (attr < 0) PutCharacter(page, r, c, character);
    else Put(page, r, c, Cell{character, static_cast<uint8_t>(attr)});
  };
  int cell = first;
  int base = -1;  // the cell of the character a combining mark joins
  char32_t baseCharacter = 0;
  while (!utf8.empty()) {
    const TextCharacter next = NextCharacter(utf8);
    if (next.width == 0) {
      // A combining mark: joined to its letter where Unicode has the two as
      // one character, else left out.
      if (base >= 0) {
        // "e" then U+0301 rewrites the letter's cell as U+00E9, which becomes the new base so that
        // a further mark can join it. A result wider than one cell is refused, as only one was set
        // aside.
        if (const char32_t composed = ComposeCharacters(baseCharacter, next.character);
            composed != 0 && CharacterWidth(composed) == 1) {
          baseCharacter = composed;
          put(base, composed);
        }
      }
      continue;
    }
    // Tested after the marks, so a mark that follows the last letter that fits is still joined to
    // it.
    if (cell >= end) break;
    // Without this a mark after a double-width character would join an earlier letter.
    base = -1;
    if (next.width == 2) {
      // Both halves must lie before the limit and on the same row, since ShowRow pairs them within
      // one row only.
      if (cell + 1 < end && cell % kScreenColumns != kScreenColumns - 1) {
        put(cell, next.character);
        put(cell + 1, kWideTail);
        cell += 2;
      } else {
        put(cell++, kReplacementCharacter);
      }
      continue;
    }
    base = cell;
    baseCharacter = next.character;
    put(cell++, next.character);
  }
  return cell - first;
}

void TextScreen::SetActivePage(int page) {
  if (page >= 0 && page < kScreenPages) active_ = page;
}

void TextScreen::SetVisualPage(int page) {
  if (page >= 0 && page < kScreenPages && page != visual_) {
    // No cell changes here, yet the screen shows something else, so the generation has to move.
    visual_ = page;
    ++generation_;
  }
}

void TextScreen::SetCursor(int page, int row, int column) {
  page = ResolvePage(page);
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  CursorState& at = cursor_[page];
  if (at.row == row && at.column == column) return;
  at = {row, column};
  Touch(page);
}

void TextScreen::SetCursorVisible(bool on) {
  if (on != cursorVisible_) {
    cursorVisible_ = on;
    ++generation_;
  }
}

void TextScreen::SetCursorShape(int start, int end) {
  if (start == cursorStart_ && end == cursorEnd_) return;
  cursorStart_ = start;
  cursorEnd_ = end;
  ++generation_;
}

void TextScreen::ScrollUp(int page, int top, int bottom, int left, int right, int lines) {
  if (!InRange(top, left) || !InRange(bottom, right) || top > bottom || left > right || lines <= 0) return;
  page = ResolvePage(page);
  PageCells& cells = pages_[page];
  // For rows 5 to 10 at most 6 lines count; the copy loop then does nothing and the whole window
  // is blanked.
  lines = std::min(lines, bottom - top + 1);
  const size_t width = static_cast<size_t>(right - left + 1);
  // Going downwards, each source row is read before it is overwritten. Scrolling rows 5 to 10 by 2
  // copies 7 to 5 through 10 to 8, then blanks 9 and 10.
  for (int row = top; row <= bottom - lines; ++row)
    std::copy_n(&cells[row + lines - 1][left - 1], width, &cells[row - 1][left - 1]);
  // Only the characters are cleared; the freed rows keep the attributes they had.
  for (int row = bottom - lines + 1; row <= bottom; ++row)
    for (size_t c = 0; c < width; ++c) cells[row - 1][left - 1 + c].character = U' ';
  Touch(page);
}

std::string TextScreen::RowText(int page, int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  ShownRow shown;
  ShowRow(pages_[ResolvePage(page)][row - 1], true, shown);
  // The lead already stands for both its cells, so the tail adds nothing to the text.
  for (const ShownCell& c : shown)
    if (c.character != kWideTail) AppendUtf8(c.character, out);
  return out;
}

std::string TextScreen::CellsText(int page, int row, int column, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) {
    const Cell cell = Get(page, row, column + i);
    // Cells with a CP437 code give one byte and others their UTF-8 bytes, so the result's size can
    // differ from length.
    if (const int code = cell.Cp437(); code >= 0) out += static_cast<char>(code);
    else if (cell.character != kWideTail) AppendUtf8(cell.character, out);
  }
  return out;
}

}  // namespace zeb
