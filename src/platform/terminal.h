// The terminal backend: the real program's screen, keyboard, mouse and clock
// on a text terminal (xterm and its kin, tmux, screen, the Linux console).
//
// Output: the visual page of the text screen, DOS attributes as ANSI colours
// (16 colours, or 8 with bold for the bright foregrounds, or monochrome when
// NO_COLOR is set or the terminal has no colours). Every capability comes
// from terminfo and goes through ncurses (tiparm for the parameters, tputs
// for the padding), worked out once when the backend starts; nothing is sent
// that the terminal's entry does not have. The backend keeps a copy of what
// the terminal shows and sends only the cells that changed, and only when
// Present() is called. A terminal smaller than 80 x 25 shows a message
// instead; it is redrawn when resized.
//
// Characters: each cell's character as ShowRow shows it (platform/screen.h).
// In a UTF-8 locale every character is sent as itself: CP437's as Unicode,
// a double-width character once for its two cells. The cell after a
// character the program's CP437 screens do not use (Greek, Cyrillic, CJK,
// emoji ...) is addressed afresh, so a terminal whose width tables differ
// from the host's wcwidth never shifts the rest of the row. In any other
// locale (LC_ALL, LC_CTYPE, LANG; C and POSIX are ASCII) each CP437 code is
// shown as the locale's own character where its character set has it, else
// lines, corners and shades through the terminal's line-drawing set (smacs,
// rmacs and the acsc map; double lines become single ones), else the
// nearest character of the set (iconv's transliteration), else the nearest
// ASCII character ('+' for a corner, '#' for a block). A character CP437
// lacks is shown as the locale's own, else its nearest (iconv), else "?";
// a double-width character as "?" and a blank.
//
// The mouse is reported only where terminfo says the terminal has one: an
// xterm-style kmous (the reports KeyParser decodes; button-event tracking
// with SGR coordinates is asked for), or else the terminal's own XM switch.
// Without one the program runs with no mouse.
//
// Input: the terminal's bytes go through KeyParser. The terminal is read
// with non-blocking reads; waits sleep in poll() on the terminal and on a
// self-pipe that the signal handlers write to.
//
// The terminal is put back as it was by the destructor, by Suspend(), and on
// SIGINT, SIGTERM, SIGHUP and the crash signals (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE), after which the signal takes its default course.
//
// Stop and continue: SIGTSTP, and Ctrl+Z (which the program gives no other
// meaning), put the terminal back as it was (the line mode, the cursor shown,
// the mouse off, the normal screen) and stop the process (Ctrl+Z its whole
// process group, as the terminal's own suspend character does); the handler
// only wakes the key wait, which does the work at its next look, so that no
// picture is cut in two. When the process continues (SIGCONT), whether it
// stopped that way or was stopped by SIGSTOP, the terminal is put back in the
// program's mode and the whole screen is drawn again. While another program
// has the terminal (Suspend), SIGTSTP takes its default course.
//
// Only one TerminalBackend may exist at a time.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/environment.h"
#include "platform/keyparser.h"

namespace zeb {

// How the terminal shows colours.
enum class ColourMode { kMonochrome, kColour8, kColour16 };

// How one DOS attribute is shown. Colours are ANSI numbers (red 1, blue 4),
// -1 for the terminal's default.
struct TermStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool hidden = false;  // the character is not shown (black on black on a monochrome adapter)
  bool operator==(const TermStyle&) const = default;
};

// The ANSI colour of a DOS colour 0-7: DOS has 1 blue, 2 green, 4 red, ANSI
// 1 red, 2 green, 4 blue.
int AnsiColourForDos(int dosColour);

// A DOS attribute (background x 16 + foreground, blink bit 128) as the
// terminal shows it. Monochrome follows the monochrome adapter: a coloured
// background is reverse video, a bright foreground bold, foreground 1 on a
// black background underlined, black on black hidden.
TermStyle StyleForAttribute(uint8_t attr, ColourMode mode);

// The colour mode of a terminal with `colours` colours (terminfo's count, -1
// when it has none), given whether NO_COLOR is set.
ColourMode ColourModeFor(int colours, bool noColor);

// What a terminal too small for the screen shows.
std::string TooSmallMessage(int columns, int rows);

// How the terminal shows one CP437 code: text in its character set, or a
// character of its line-drawing set (sent between smacs and rmacs).
struct TermGlyph {
  std::string text;
  bool lineDrawing = false;
  bool operator==(const TermGlyph&) const = default;
};
using GlyphTable = std::array<TermGlyph, 256>;

// The glyphs of the 256 CP437 codes (code 0 a blank) on a terminal whose
// locale has the character set `codeSet` and whose line-drawing set is
// `acsc` (terminfo's pairs of a VT100 graphics letter and the terminal's
// character; "" when it has none), in the order the header says.
GlyphTable GlyphsFor(const std::string& codeSet, const std::string& acsc);

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on `inFd`/`outFd`. `mouse` false leaves mouse
  // reporting off. Throws std::runtime_error when they are not a terminal
  // that terminfo knows, or when another TerminalBackend exists.
  explicit TerminalBackend(const Environment& env, bool mouse = true, int inFd = 0, int outFd = 1);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  [[nodiscard]] bool Present(const TextScreen& screen, const Mouse& mouse) override;
  void PollInput(std::vector<InputEvent>& out) override;
  void WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) override;
  void SleepUntil(uint32_t untilTick, std::vector<InputEvent>& out) override;
  void SetKeepUnicode(bool keep) override {
    Backend::SetKeepUnicode(keep);
    parser_.SetKeepUnicode(keep);
  }
  uint32_t Ticks() override;
  uint64_t Milliseconds() override;
  void Beep() override;
  void PlayTune(const std::vector<std::pair<int, int>>& notes) override;
  void Suspend() override;
  void Resume() override;
  int DisplayType() const override { return mode_ == ColourMode::kMonochrome ? 1 : 7; }
  bool MouseAvailable() const override { return mouse_; }

  // The terminal's capabilities as the backend uses them; "" where the
  // terminal's entry has none.
  struct Caps {
    // Ready to send: padded by tputs.
    std::string clear, sgr0, bold, blink, rev, smul;
    std::string civis, cnorm, cvvis, se;  // se: the terminal's own cursor shape again
    std::string smcup, rmcup, smam, rmam, bel;
    std::string be, bd;                // bracketed paste on and off
    std::string smacs, rmacs, enacs;  // the line-drawing set
    // With parameters, expanded and padded where used (Param1, Param2).
    std::string cup;    // cursor address (row, column from 0)
    std::string setaf, setab;
    std::string ss;     // cursor shape (DECSCUSR number)
    std::string xm;     // XM: mouse reporting on (1) or off (0)
    // As terminfo has them: the line-drawing map, the mouse's key.
    std::string acsc, kmous;
    int colours = -1;
  };

 private:
  // What the terminal shows (or is to show).
  struct Frame {
    PageCells cells{};
    bool cursorVisible = false;
    int cursorRow = 1, cursorColumn = 1;
    bool blockCursor = false;
  };

  // False when the terminal did not take the whole picture.
  [[nodiscard]] bool Paint();
  [[nodiscard]] bool PaintTooSmall();
  [[nodiscard]] bool UpdateSize();
  void ReadAvailable(std::vector<InputEvent>& out);
  void CheckModifiers(std::vector<InputEvent>& out);
  // Sleeps in poll() for input until the tick; returns when the tick is
  // reached, or (with `returnOnInput`) as soon as input gave events.
  void Wait(uint32_t untilTick, bool returnOnInput, std::vector<InputEvent>& out);
  // Writes the bytes, waiting while the terminal is busy (EINTR, EAGAIN);
  // returns how many were written, fewer when a write failed otherwise.
  size_t Write(const std::string& bytes);
  void EnterProgramMode();
  void LeaveProgramMode();
  // Stop and continue (see the top of this file), at a look or a wait.
  void TakeSignals();
  // Gives the terminal back, stops (the process group with `group`) and,
  // once continued, takes the terminal again and draws the whole screen.
  void StopAndContinue(bool group);
  void Redraw();
  const std::string& Cup(int row, int column);

  int inFd_, outFd_;
  bool mouse_;
  ColourMode mode_ = ColourMode::kColour16;
  Caps caps_;
  struct termios saved_ {}, raw_{};
  std::array<std::string, 256> attrText_;  // the SGR text of each attribute, from sgr0 on
  std::vector<std::string> cupText_;       // cursor addresses of the 25 x 80 cells
  std::string shapeBlock_, shapeLine_;     // cursor shapes, where the terminal has them
  std::string initText_, restoreText_;
  std::string mouseOn_, mouseOff_;
  // Appends what shows a character (ShowRow's) in the terminal's character
  // set, switching the line-drawing set on or off as it needs;
  // `narrowForSure` false when the terminal's cursor may have moved other
  // than one column.
  void AppendGlyph(char32_t character, bool& lineDrawing, bool& narrowForSure);

  std::string codeSet_;  // the locale's character set
  bool utf8_ = false;    // the locale is UTF-8: every character shown as itself
  GlyphTable glyphs_;
  std::unordered_map<char32_t, TermGlyph> otherGlyphs_;  // characters CP437 lacks, in a set other than UTF-8
  bool lineDrawing_ = false;    // some glyphs use the line-drawing set
  bool lineDrawingLeft_ = false;  // a picture cut short may have left it selected
  int wakeRead_ = -1, wakeWrite_ = -1;  // the self-pipe of the signal handlers
  Frame want_;
  std::array<ShownRow, kScreenRows> shown_{};  // what the terminal shows, as ShowRow gives it
  // The cells each row was last painted from; a row is shown in full
  // (`rowShown_`) unless a paint of it was cut short.
  std::array<RowCells, kScreenRows> paintedRows_{};
  std::array<bool, kScreenRows> rowShown_{};
  bool shownValid_ = false;  // false: the terminal's contents are unknown
  bool cursorShown_ = false;
  bool cursorBlock_ = false;
  int cursorAt_ = -1;  // the cell (row x 80 + column) the terminal's cursor was left on; -1 unknown
  int termRows_ = 25, termColumns_ = 80;
  bool tooSmallShown_ = false;
  bool suspended_ = false;
  KeyParser parser_;
  bool consoleModifiers_ = true;  // the Linux console's lock and shift state can be read
  bool modifiersSent_ = false;
  ModifierEvent modifiers_{};
  uint64_t lastModifierCheckMs_ = 0;
  std::string out_;
  // The cells a paint writes, each with the end of its bytes in out_.
  struct Written {
    int cell;     // row x 80 + column
    size_t end;
  };
  std::vector<Written> written_;
};

}  // namespace zeb
