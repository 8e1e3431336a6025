// The program's machine-level services: mouse, display adapter and text
// screen, directory, file deletion, keyboard status, clock tick and printer.
//
// Each routine is a thin operation over the platform with the results the
// program relies on. Conventions of the screen routines: rows and columns
// count from 1; a rectangle is top row, left column, bottom row, right
// column, inclusive; a page of -1 means the page now shown; an attribute of
// -1 (or 255) writes characters only and keeps the attributes on the screen.
// Mouse positions are pixels of a 640 x 200 virtual screen, 8 per cell.
// Routines that report yes or no give -1 for yes and 0 for no, as the
// program's callers test them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"

namespace zeb {

struct Rect {
  int top = 1, left = 1, bottom = 1, right = 1;
};
// A screen position: where a text of a screen starts.
struct ScreenPoint {
  int row = 1, column = 1;
};

using CellBuffer = std::vector<Cell>;

// --- Mouse (every routine does nothing and returns zeros without a mouse) --
// The buttons as MouseButtonPress counts them, and their bits in the button
// status MouseStatus reports.
constexpr int kLeftButton = 1, kRightButton = 2;
constexpr int kLeftButtonDown = 1, kRightButtonDown = 2;
[[nodiscard]] int MouseReset(Platform& p);  // -1 when a mouse answers, else 0
void MouseShow(Platform& p);
void MouseHide(Platform& p);
void MouseStatus(Platform& p, int& x, int& y, int& buttons);
// The press counter of a button (1 left, 2 right, 3 middle) since the last
// call, which clears it, with the position of the last press.
void MouseButtonPress(Platform& p, int button, int& status, int& presses, int& x, int& y);
// Clears the press counters of the left and right buttons: presses made
// before now do nothing.
void ClearMousePresses(Platform& p);

// A press for a screen that watches keys and the mouse in a loop: a button
// going down while it watches. Each look reads the pointer and the buttons
// (without a look at the input: the key read just before made it) and
// gives the buttons down now that were not down at the look before, or when
// the buttons were last noted. A button already held when a screen begins
// or a command ends (the press that ended the screen before) is no press.
class PressEdge {
 public:
  // The pointer in pixels, and the buttons newly down (kLeftButtonDown ...).
  int Look(Platform& p, int& x, int& y);
  // The buttons held now count as seen.
  void NoteHeld(Platform& p);
  // These buttons count as seen (a screen that read the mouse itself).
  void Note(int buttons) { seen_ = buttons; }

 private:
  int seen_ = 0;
};
void MouseMoveTo(Platform& p, int x, int y);
void MouseSpeed(Platform& p, int ratio);
void MouseLimit(Platform& p, int top, int left, int bottom, int right);
// The text pointer: -1 keeps that part of the cell's attribute, -2 inverts
// it, any other value replaces it.
void MouseTextCursor(Platform& p, int foreground, int background);
// Any function of the standard mouse driver interface (AX, BX, CX, DX).
void MouseCall(Platform& p, int& function, int& p1, int& p2, int& p3);
// The cell (rows and columns from 1) holding a pixel of the mouse's virtual
// screen, and the pixel at the top left of a cell.
constexpr int RowOfPixel(int y) { return y / 8 + 1; }
constexpr int ColumnOfPixel(int x) { return x / 8 + 1; }
constexpr ScreenPoint CellOfPixel(int x, int y) { return {RowOfPixel(y), ColumnOfPixel(x)}; }
constexpr int PixelOfRow(int row) { return (row - 1) * 8; }
constexpr int PixelOfColumn(int column) { return (column - 1) * 8; }

// --- Display adapter and screen -------------------------------------------
// 1 monochrome adapter ... 7 colour VGA.
int GetDisplayType(Platform& p);
inline bool IsColourDisplay(int type) { return type == 3 || type == 5 || type == 7; }  // the colour adapters
void VideoInfo(Platform& p, int& mode, int& rows, int& pageSize, int& page, int& columns);
int CellCount(const Rect& r);
void SaveRect(Platform& p, const Rect& r, CellBuffer& buffer, int page);
void RestoreRect(Platform& p, const Rect& r, const CellBuffer& buffer, int page);
void SaveRows(Platform& p, const Rect& r, CellBuffer& buffer);
void RestoreRows(Platform& p, const Rect& r, const CellBuffer& buffer);
void ClearRect(Platform& p, const Rect& r, int attr, int page);
void PaintRect(Platform& p, const Rect& r, int attr);
void PaintRectPage(Platform& p, const Rect& r, int attr, int page);
void ScrollUp(Platform& p, const Rect& r, int lines, int page);
// From the cursor position of the page down, one row per line: the line's
// characters from `firstColumn` (1-based) on, `width` of them, padded with
// blanks where the line is shorter.
void WriteLines(Platform& p, const std::string* lines, int rowCount, int firstColumn, int width, int attr, int page);
// Fills `text`, over its present length, with the characters on the screen
// from that cell on, one CP437 byte a cell ("?" for a cell whose character
// CP437 lacks, each half of a double-width character included).
void ReadScreenText(Platform& p, int row, int column, std::string& text, int page);
// Styles 1 single, 2 double, 3 double horizontal and single vertical, 4
// single horizontal and double vertical; any other value is the character
// drawn on all four sides.
void DrawFrame(Platform& p, const Rect& r, int style, int attr, int page);
// Writes the text at the page's cursor; the cursor does not move.
void PrintAttr(Platform& p, std::string_view text, int attr, int page);
void PrintAttrShown(Platform& p, std::string_view text, int attr);
// Places the page's cursor at the row and column, then prints as PrintAttr.
void PrintAt(Platform& p, int row, int column, std::string_view text, int attr, int page = -1);
inline void PrintAt(Platform& p, ScreenPoint at, std::string_view text, int attr, int page = -1) {
  PrintAt(p, at.row, at.column, text, attr, page);
}
// Unicode text (UTF-8) into cells, for the text of a UTF-8 catalog; the
// routines above write CP437 bytes. Each character takes one cell, a
// double-width one (CharacterWidth 2: CJK, most emoji) two: the character
// and its tail (kWideTail, platform/screen.h). A double-width character for
// which only one cell is left (at column 80, or at the end of `maxCells`)
// is written as one replacement character (U+FFFD) instead. A combining
// mark joins the letter before it where Unicode has the two as one
// character ("e" + U+0302 is "ê", then + U+0303 "ễ"), else it is left out;
// it takes no cell. A malformed byte and a control character are written as
// the replacement character.
//
// PrintUtf8 writes at the page's cursor, going on at the start of the next
// row past column 80 as PrintAttr does, and writes at most `maxCells` cells
// (a field's width); the cursor does not move. An attribute of -1 keeps the
// attributes on the screen. Returns the number of cells written (a text
// cut at `maxCells` stops before the first character that does not fit).
int PrintUtf8(Platform& p, std::string_view utf8, int attr, int page = -1,
              int maxCells = kScreenRows * kScreenColumns);
// Places the page's cursor at the row and column, then prints as PrintUtf8.
void PrintUtf8At(Platform& p, int row, int column, std::string_view utf8, int attr, int page = -1,
                 int maxCells = kScreenRows * kScreenColumns);
// Utf8Cells (platform/screen.h) gives the cells a text takes.

// foreground AND 15, + 128 when foreground has 16 set, + (background AND 7) x 16.
int MakeAttr(int foreground, int background);

// --- Keyboard, memory, clock ----------------------------------------------
int AltHeld(Platform& p);
// 0 none, the character code of an ordinary key, minus the scan code of an
// extended key; the key stays in the buffer.
int KeyWaiting(Platform& p);
int Peek(Platform& p, int segment, int offset);
void WaitTicks(Platform& p, int n);

// --- Files and directories (names up to 64 characters) ---------------------
[[nodiscard]] int FileExists(Platform& p, std::string_view pattern);
int CountMatches(Platform& p, std::string_view pattern);
// Element 0 holds the pattern; the names found (blank-padded to 12) go into
// elements 1, 2, ... as long as the elements are 12 characters long.
void ReadDirectory(Platform& p, std::vector<std::string>& names);
int64_t FileSize(Platform& p, std::string_view name);
// Deletes a file: 0 deleted; -1 when the name is empty or no such file
// exists; otherwise the DOS error number (it never raises).
[[nodiscard]] int DeleteFile(Platform& p, std::string_view name);
int CurrentDrive(Platform& p);
[[nodiscard]] int ValidFileName(std::string_view name);
// The index of the last non-empty element, scanning down from `count`.
int LastUsed(int count, const std::vector<std::string>& array);
void UpperCase(std::string& text);
void LowerCase(std::string& text);

// --- Printer ----------------------------------------------------------------
[[nodiscard]] int PrinterReady(Platform& p, int port);

}  // namespace zeb
