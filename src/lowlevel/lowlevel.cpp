/*
 * Free functions turn a request into calls on the mouse, screen, files or printer of the Platform
 * passed in, and keep nothing between calls; PressEdge alone remembers something, the buttons last
 * seen. Character writes mostly pass through PutCell, which decides whether the cell's attribute
 * survives. Saving and restoring refuse a rectangle that is not wholly on the screen, while
 * clearing, painting and scrolling cut it to fit. The printing routines start at the page's
 * cursor, so the variants taking a position set the cursor first. The file routines turn a
 * RuntimeFailure into a return value.
 */
#include "lowlevel/lowlevel.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"

namespace zeb {

namespace {

bool ValidRect(const Rect& r) {
  return r.top >= 1 && r.left >= 1 && r.bottom <= kScreenRows && r.right <= kScreenColumns && r.top <= r.bottom &&
         r.left <= r.right;
}

// The rectangle cut to the screen; empty (top > bottom) when nothing is left.
Rect Clip(const Rect& r) {
  // With 25 rows and 80 columns, {0, 70, 30, 90} becomes {1, 70, 25, 80}. The loops over a clipped
  // rectangle need no further test, because a reversed range runs zero times.
  return Rect{std::max(r.top, 1), std::max(r.left, 1), std::min(r.bottom, kScreenRows),
              std::min(r.right, kScreenColumns)};
}

// 255 is therefore never written as an attribute by the routines that ask here.
bool KeepsAttr(int attr) { return attr == -1 || attr == 255; }

void PutCell(TextScreen& s, int page, int row, int column, uint8_t ch, int attr) {
  // PutChar takes no attribute, so the cell's colours stay. In the other branch only the low byte
  // of attr is used.
  if (KeepsAttr(attr)) s.PutChar(page, row, column, ch);
  else s.Put(page, row, column, Cell{ch, static_cast<uint8_t>(attr)});
}

}  // namespace

// --- Mouse --------------------------------------------------------------

int MouseReset(Platform& p) { return p.mouse().Reset() ? -1 : 0; }
void MouseShow(Platform& p) { p.mouse().Show(); }
void MouseHide(Platform& p) { p.mouse().Hide(); }

void MouseStatus(Platform& p, int& x, int& y, int& buttons) {
  // The look at the input comes first, so that the status is read after it; PressEdge::Look leaves
  // this step out.
  p.Look();
  p.mouse().Status(x, y, buttons);
}

int PressEdge::Look(Platform& p, int& x, int& y) {
  int buttons = 0;
  p.mouse().Status(x, y, buttons);
  // With the left button seen (1) and both now down (3), 3 & ~1 gives 2: only the right button is
  // new.
  const int pressed = buttons & ~seen_;
  // Storing the whole state also forgets released buttons, so pressing one again counts as a new
  // press.
  seen_ = buttons;
  return pressed;
}

void PressEdge::NoteHeld(Platform& p) {
  int x = 0, y = 0;
  // The status goes straight into seen_; the position is not needed.
  p.mouse().Status(x, y, seen_);
}

void MouseButtonPress(Platform& p, int button, int& status, int& presses, int& x, int& y) {
  p.Look();
  // Buttons count from 1 here and from 0 in the mouse interface.
  p.mouse().ButtonPress(button - 1, status, presses, x, y);
}

// Reading a counter clears it, so both are read and the results dropped.
void ClearMousePresses(Platform& p) {
  int status = 0, presses = 0, x = 0, y = 0;
  MouseButtonPress(p, kLeftButton, status, presses, x, y);
  MouseButtonPress(p, kRightButton, status, presses, x, y);
}

void MouseMoveTo(Platform& p, int x, int y) { p.mouse().MoveTo(x, y); }
void MouseSpeed(Platform& p, int ratio) { p.mouse().SetRatio(ratio, ratio); }

void MouseLimit(Platform& p, int top, int left, int bottom, int right) {
  // The limits are the top left pixels of the outer cells. Column 80 gives 632, which
  // ColumnOfPixel turns back into 80.
  p.mouse().LimitX(PixelOfColumn(left), PixelOfColumn(right));
  p.mouse().LimitY(PixelOfRow(top), PixelOfRow(bottom));
}

void MouseTextCursor(Platform& p, int foreground, int background) {
  // Low byte: the character, always kept. High byte: the attribute; its
  // foreground nibble and background bits are each kept, inverted or set.
  uint16_t screenMask = 0x00FF, cursorMask = 0x0000;
  // The driver ANDs the cell with the screen mask, then XORs it with the cursor mask. Keeping sets
  // only screen bits, inverting sets both, and replacing clears the old bits and XORs in the new
  // ones. Foreground 15 on background 1 gives masks 0x00FF and 0x1F00.
  if (foreground == -1) screenMask |= 0x0F00;
  else if (foreground == -2) screenMask |= 0x0F00, cursorMask |= 0x0F00;
  else cursorMask |= static_cast<uint16_t>((foreground & 15) << 8);
  // Inverting flips only the three background colour bits (0x7000), so the top attribute bit is
  // kept; replacing the background clears that bit.
  if (background == -1) screenMask |= 0xF000;
  else if (background == -2) screenMask |= 0xF000, cursorMask |= 0x7000;
  else cursorMask |= static_cast<uint16_t>((background & 7) << 12);
  p.mouse().SetTextCursor(screenMask, cursorMask);
}

void MouseCall(Platform& p, int& function, int& p1, int& p2, int& p3) {
  Mouse& m = p.mouse();
  // Function 0 is let through without a mouse because its own result, 0, is the answer to whether
  // there is one.
  if (!m.present() && function != 0) {
    function = p1 = p2 = p3 = 0;
    return;
  }
  p.Look();
  switch (function) {
    case 0:
      function = m.Reset() ? -1 : 0;
      // This tests the new value of function, not the request: p1 becomes the button count, 3, or
      // 0 if the reset failed.
      p1 = function ? 3 : 0;
      break;
    case 1: m.Show(); break;
    case 2: m.Hide(); break;
    // The order follows the registers: BX (p1) holds the buttons, CX (p2) the x and DX (p3) the y.
    case 3: m.Status(p2, p3, p1); break;
    case 4: m.MoveTo(p2, p3); break;
    case 5: {
      int status = 0;
      // p1 goes in as the button, counted from 0 as the driver does, and comes back as the number
      // of presses.
      m.ButtonPress(p1, status, p1, p2, p3);
      function = status;
      break;
    }
    case 6: {
      int status = 0;
      m.ButtonRelease(p1, status, p1, p2, p3);
      function = status;
      break;
    }
    case 7: m.LimitX(p2, p3); break;
    case 8: m.LimitY(p2, p3); break;
    case 10:
      // p1 of 0 selects the software text cursor; with any other value nothing is done.
      if (p1 == 0) m.SetTextCursor(static_cast<uint16_t>(p2), static_cast<uint16_t>(p3));
      break;
    case 15: m.SetRatio(p2, p3); break;
    default: break;
  }
}

// --- Display and screen -------------------------------------------------

int GetDisplayType(Platform& p) { return p.DisplayType(); }

void VideoInfo(Platform& p, int& mode, int& rows, int& pageSize, int& page, int& columns) {
  mode = p.DisplayType() == 1 ? 7 : 3;
  rows = kScreenRows;
  pageSize = 4096;
  page = p.screen().visualPage();
  columns = kScreenColumns;
}

int CellCount(const Rect& r) { return (r.bottom - r.top + 1) * (r.right - r.left + 1); }

void SaveRect(Platform& p, const Rect& r, CellBuffer& buffer, int page) {
  // Clearing before the check leaves an empty buffer for a refused rectangle, and restoring from
  // an empty buffer changes nothing.
  buffer.clear();
  if (!ValidRect(r)) return;
  buffer.reserve(static_cast<size_t>(CellCount(r)));
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) buffer.push_back(p.screen().Get(page, row, col));
}

void RestoreRect(Platform& p, const Rect& r, const CellBuffer& buffer, int page) {
  if (!ValidRect(r)) return;
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      // Cells are taken row by row in the order SaveRect stored them, so the rectangle must have
      // the same width. A shorter buffer leaves the remaining cells untouched.
      if (i >= buffer.size()) return;
      p.screen().Put(page, row, col, buffer[i++]);
    }
}

void SaveRows(Platform& p, const Rect& r, CellBuffer& buffer) { SaveRect(p, r, buffer, -1); }
void RestoreRows(Platform& p, const Rect& r, const CellBuffer& buffer) { RestoreRect(p, r, buffer, -1); }

void ClearRect(Platform& p, const Rect& r, int attr, int page) {
  const Rect c = Clip(r);
  for (int row = c.top; row <= c.bottom; ++row)
    for (int col = c.left; col <= c.right; ++col) PutCell(p.screen(), page, row, col, ' ', attr);
}

void PaintRectPage(Platform& p, const Rect& r, int attr, int page) {
  // Keeping the attributes leaves nothing to paint, whereas ClearRect still writes its blanks.
  if (KeepsAttr(attr)) return;
  const Rect c = Clip(r);
  for (int row = c.top; row <= c.bottom; ++row)
    for (int col = c.left; col <= c.right; ++col) p.screen().PutAttr(page, row, col, static_cast<uint8_t>(attr));
}

void PaintRect(Platform& p, const Rect& r, int attr) { PaintRectPage(p, r, attr, -1); }

void ScrollUp(Platform& p, const Rect& r, int lines, int page) {
  const Rect c = Clip(r);
  // Both directions are tested: a rectangle beyond the right edge still has valid rows but comes
  // out of Clip with left > right.
  if (c.top > c.bottom || c.left > c.right || lines <= 0) return;
  p.screen().ScrollUp(page, c.top, c.bottom, c.left, c.right, lines);
}

// `lines` must point to at least rowCount strings. Columns do not wrap to the next row as they do
// in PrintAttr.
void WriteLines(Platform& p, const std::string* lines, int rowCount, int firstColumn, int width, int attr, int page) {
  TextScreen& s = p.screen();
  const CursorState at = s.cursor(page);
  if (firstColumn < 1) firstColumn = 1;
  for (int i = 0; i < rowCount; ++i) {
    const std::string& line = lines[i];
    for (int k = 0; k < width; ++k) {
      // With firstColumn 3 and width 4, "ABCDEF" shows "CDEF" and "ABCD" shows "CD" and two
      // blanks.
      const size_t idx = static_cast<size_t>(firstColumn - 1 + k);
      const uint8_t ch = idx < line.size() ? static_cast<uint8_t>(line[idx]) : ' ';
      PutCell(s, page, at.row + i, at.column + k, ch, attr);
    }
  }
}

void ReadScreenText(Platform& p, int row, int column, std::string& text, int page) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Past the end of a row the text goes on at the start of the next one,
    // as in the screen memory.
    const int cell = (row - 1) * kScreenColumns + (column - 1) + static_cast<int>(i);
    // From row 1, column 79, the third character has cell number 80, which is row 2, column 1.
    const int r = cell / kScreenColumns + 1, c = cell % kScreenColumns + 1;
    // A character CP437 lacks reads as "?", one byte for its cell.
    const int code = p.screen().Get(page, r, c).Cp437();
    text[i] = code >= 0 ? static_cast<char>(code) : '?';
  }
}

void DrawFrame(Platform& p, const Rect& r, int style, int attr, int page) {
  uint8_t tl, h, tr, v, bl, br;
  switch (style) {
    case 1: tl = 218, h = 196, tr = 191, v = 179, bl = 192, br = 217; break;
    case 2: tl = 201, h = 205, tr = 187, v = 186, bl = 200, br = 188; break;
    case 3: tl = 213, h = 205, tr = 184, v = 179, bl = 212, br = 190; break;
    case 4: tl = 214, h = 196, tr = 183, v = 186, bl = 211, br = 189; break;
    // A style outside 1 to 4 is cut to its low byte and used for the corners too.
    default: tl = h = tr = v = bl = br = static_cast<uint8_t>(style); break;
  }
  TextScreen& s = p.screen();
  // The sides stop short of the corners, which are written last. In a frame one row high the
  // bottom corners replace the top ones.
  for (int col = r.left + 1; col < r.right; ++col) {
    PutCell(s, page, r.top, col, h, attr);
    PutCell(s, page, r.bottom, col, h, attr);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    PutCell(s, page, row, r.left, v, attr);
    PutCell(s, page, row, r.right, v, attr);
  }
  PutCell(s, page, r.top, r.left, tl, attr);
  PutCell(s, page, r.top, r.right, tr, attr);
  PutCell(s, page, r.bottom, r.left, bl, attr);
  PutCell(s, page, r.bottom, r.right, br, attr);
}

void PrintAttr(Platform& p, std::string_view text, int attr, int page) {
  TextScreen& s = p.screen();
  const CursorState at = s.cursor(page);
  int cell = (at.row - 1) * kScreenColumns + (at.column - 1);
  for (char ch : text) {
    // Text past the last cell of the page is dropped; it neither scrolls nor wraps to the top.
    if (cell >= kScreenRows * kScreenColumns) break;
    PutCell(s, page, cell / kScreenColumns + 1, cell % kScreenColumns + 1, static_cast<uint8_t>(ch), attr);
    ++cell;
  }
}

void PrintAttrShown(Platform& p, std::string_view text, int attr) { PrintAttr(p, text, attr, -1); }

int PrintUtf8(Platform& p, std::string_view utf8, int attr, int page, int maxCells) {
  TextScreen& s = p.screen();
  const CursorState at = s.cursor(page);
  // 255 is turned into -1 here, so both keep values mean the same to PutUtf8.
  return s.PutUtf8(page, at.row, at.column, utf8, KeepsAttr(attr) ? -1 : attr, maxCells);
}

void PrintUtf8At(Platform& p, int row, int column, std::string_view utf8, int attr, int page, int maxCells) {
  // The cursor stays at this position afterwards, since printing does not move it.
  p.screen().SetCursor(page, row, column);
  (void)PrintUtf8(p, utf8, attr, page, maxCells);
}


void PrintAt(Platform& p, int row, int column, std::string_view text, int attr, int page) {
  p.screen().SetCursor(page, row, column);
  PrintAttr(p, text, attr, page);
}

int MakeAttr(int foreground, int background) {
  // Foreground 20 on background 1 gives 4 + 128 + 16 = 148. Foreground 31 on background 7 gives
  // 255, which the screen routines take as keeping the attributes.
  return (foreground & 15) + ((foreground & 16) ? 128 : 0) + (background & 7) * 16;
}

// --- Keyboard, memory, clock --------------------------------------------

int AltHeld(Platform& p) {
  p.Look();
  // The byte at 0040:0017 is the BIOS keyboard status, with one bit for Alt.
  return (p.Peek(0x40, 0x17) & Keyboard::kStatusAlt) ? -1 : 0;
}

int KeyWaiting(Platform& p) { return p.KeyWaiting(); }
int Peek(Platform& p, int segment, int offset) { return p.Peek(segment, offset); }
void WaitTicks(Platform& p, int n) { p.WaitTicks(n); }

// --- Files --------------------------------------------------------------

namespace {
constexpr size_t kMaxName = 64;

// A directory search that never raises: a drive that is not ready or a
// bad name simply finds nothing.
std::vector<std::string> Find(Platform& p, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > kMaxName) return {};
  try {
    return p.files().FindFiles(pattern);
  } catch (const RuntimeFailure&) {
    // Only RuntimeFailure is turned into an empty result; other exceptions pass through.
    return {};
  }
}
}  // namespace

// The name is searched for as a pattern, so wildcards answer whether anything matches.
int FileExists(Platform& p, std::string_view pattern) { return Find(p, pattern).empty() ? 0 : -1; }

int CountMatches(Platform& p, std::string_view pattern) { return static_cast<int>(Find(p, pattern).size()); }

void ReadDirectory(Platform& p, std::vector<std::string>& names) {
  if (names.empty()) return;
  // The pattern may come blank-padded. One of blanks only becomes empty, and Find then returns
  // nothing.
  std::string pattern = names[0];
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  const std::vector<std::string> found = Find(p, pattern);
  for (size_t i = 0; i < found.size() && i + 1 < names.size(); ++i) {
    // The first element shorter than 12 ends the filling, even if more names were found. Elements
    // not reached keep their old contents.
    if (names[i + 1].size() < 12) break;
    std::string padded = found[i];
    // This pads a short name and would also cut a longer one to 12.
    padded.resize(12, ' ');
    names[i + 1] = padded;
  }
}

int64_t FileSize(Platform& p, std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return -1;
  try {
    return p.files().FileSize(name);
  } catch (const RuntimeFailure&) {
    // A failure gives -1, which an empty file's size of 0 cannot be confused with.
    return -1;
  }
}

int DeleteFile(Platform& p, std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return -1;
  try {
    p.files().DeleteFile(name);
  } catch (const RuntimeFailure& f) {
    // A missing file shares -1 with a name that is empty or too long; other errors keep their
    // number.
    return f.error() == kErrFileNotFound ? -1 : f.error();
  }
  return 0;
}

int CurrentDrive(Platform& p) { return static_cast<unsigned char>(p.files().currentDrive()); }

// One pass checks the characters and the place of dots, backslashes and the colon, with prev
// holding the character before. "C:\DATA\A.TXT" passes. Length is not checked here.
int ValidFileName(std::string_view name) {
  if (name.empty()) return 0;
  bool seenDot = false;
  char prev = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // This refuses blanks and control characters; bytes from 128 up are accepted.
    if (c < '!') return 0;
    switch (c) {
      case '"': case '/': case '[': case ']': case '*': case '?': case '|':
      case '<': case '>': case '+': case '=': case ';': case ',':
        return 0;
      case '.':
        if (i == 0 || prev == '\\' || prev == ':' || seenDot) return 0;
        seenDot = true;
        break;
      case '\\':
        // A dot is accepted only in the last part, so "A.B\C" is refused.
        if (prev == '\\' || seenDot) return 0;
        break;
      case ':':
        // A colon may stand only second, after a drive letter.
        if (i != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) return 0;
        break;
      default:
        break;
    }
    prev = static_cast<char>(c);
  }
  // "C:" and "C:\DATA\" end without a file name.
  if (prev == ':' || prev == '\\') return 0;
  return -1;
}

int LastUsed(int count, const std::vector<std::string>& array) {
  // The start is held to the last index, so count may exceed the array. A result of 0 means either
  // that element 0 is the last one filled or that nothing was found.
  for (int i = std::min(count, static_cast<int>(array.size()) - 1); i >= 0; --i)
    if (!array[static_cast<size_t>(i)].empty()) return i;
  return 0;
}

void UpperCase(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

void LowerCase(std::string& text) {
  // Only A to Z change; bytes above 127 stay as they are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

// --- Printer ------------------------------------------------------------

int PrinterReady(Platform& p, int port) {
  // Only port 1 is supported; others report not ready without asking the printer.
  if (port != 1) return 0;
  return p.printer().Ready() ? -1 : 0;
}

}  // namespace zeb
