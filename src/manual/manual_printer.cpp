#include "manual/manual_printer.h"

#include <array>
#include <string>
#include <utility>

#include "lowlevel/lowlevel.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace zeb {

namespace {

constexpr char kEsc = 27;
constexpr char kFormFeed = 12;
constexpr const char* kLineEnd = "\r\n";

// The colours of the information screens, as text attributes.
struct ColourSet {
  int fill;      // the block characters behind the first screen
  int title;     // title bars
  int body;      // body text
  int border;    // the box of the third screen
  int interior;  // inside that box
  int shadow;    // its shadow
};

// Before the colour set is chosen every screen is drawn in 7 on 0.
constexpr int kPlainText = 7;
// Colour: fill 14 on 1, titles 14 on 4, body 15 on 1; monochrome: 7 on 0.
constexpr ColourSet kColourScreen{0x1E, 0x4E, 0x1F, 31, 1, 0};
constexpr ColourSet kMonochrome{0x07, 0x07, 0x07, 112, 7, 0};

// A text on a row; an empty text leaves the row as it is.
struct ScreenLine {
  int row;
  const char* text;
};

// --- Texts of the screens ----------------------------------------------------

constexpr std::array<ScreenLine, 8> kIntroduction{{
    {4, "                   ZEBULON (ZEB) - The User's Manual Printer"},
    {7, "This utility prints the user's manual of ZEBULON, the catalog manager ZEB:"},
    {8, "first the order form, then the manual itself, about 90 pages of continuous"},
    {9, "paper.  Please make sure that the printer is on line and has enough paper."},
    {11, "As the manual is being printed basic information about the"},
    {12, "software will be displayed on the screen."},
    {15, "Push ESC to stop printing the manual."},
    {16, "If you are using a print buffer the screens may go by very quickly."},
}};
constexpr const char* kIntroductionPrompt = "Push any key to print manual, ESC to exit: ";
constexpr ScreenPoint kIntroductionPromptAt{19, 1};

constexpr const char* kPrintingOrderForm = "Printing order form.";
constexpr const char* kPrintingShown = "Printing... ";
constexpr const char* kPrintingLabel = "Printing...";
constexpr const char* kPrintingBlank = "           ";  // 11 blanks
constexpr ScreenPoint kStatusAt{25, 60};         // "Printing..." while a screen shows
constexpr ScreenPoint kEndMessageAt{25, 1};      // how the printing ended
constexpr ScreenPoint kPrintingOrderFormAt{10, 1};
constexpr ScreenPoint kErrorNumberAt{1, 1};
constexpr ScreenPoint kScreenTopLeft{1, 1};
constexpr Rect kWholeScreen{1, 1, kScreenRows, kScreenColumns};
constexpr Rect kBottomRow{kScreenRows, 1, kScreenRows, kScreenColumns};
// Screen A: rows 1 to 24 filled with solid blocks, the title over row 2.
constexpr int kScreenAFillCells = 24 * kScreenColumns;
constexpr ScreenPoint kScreenATitleAt{2, 12};

constexpr const char* kScreenATitle = " ZEBULON (ZEB) - Printing The User's Manual ";
constexpr std::array<ScreenLine, 11> kScreenA{{
    {5, "   The user's manual of ZEBULON is printed in the following sections:"},
    {6, ""},
    {7, "      An introduction: what ZEB is for, and what catalogs and entries are."},
    {8, "      Installation: putting the program on your computer and starting it."},
    {9, "      A Quick Start section: your first catalog and entries in minutes."},
    {10, "      All the features in detail: every screen, menu and key of ZEB."},
    {11, "      Appendices: solving problems, the files that ZEB uses, site"},
    {12, "      licences, and an index of the topics of the manual."},
    {13, ""},
    {16, "   You can stop the printing at any time by pushing the ESC key; the"},
    {17, "   printer then stops after the line it is printing."},
}};

constexpr const char* kScreenBHeading = "Working on printing the manual.... ";
constexpr ScreenPoint kScreenBHeadingAt{1, 1};
constexpr std::array<ScreenLine, 16> kScreenB{{
    {3, "Catalog formats can be set up for almost any list you keep: an office"},
    {4, "inventory, a mailing list, employee records, a client list, government"},
    {5, "regulations, project management, a customer list, sales planning, or"},
    {7, "the cataloging of books and magazine articles.  ZEB comes with three"},
    {8, "ready-made sample catalogs (a mailing list, a home library and an office"},
    {9, "inventory), and you can design catalog formats of your own in minutes:"},
    {10, "a title and a length for each of the 21 lines of an entry."},
    {12, "The appendices of the manual help with solving problems, list the names"},
    {13, "of the files that the program uses, explain site licences for several"},
    {14, "computers, and end with an index of the topics of the manual."},
    {16, "ZEB is a catalog manager: it keeps the lists of things that you need to"},
    {17, "find again - books, addresses, equipment, clients, projects - as catalogs"},
    {18, "of numbered entries.  You type the entries on a form, page through them,"},
    {19, "change them, search, list, index and sort them, and print reports and"},
    {20, "labels of your own design.  The manual describes every screen of the"},
    {21, "program, from the first entry to backups and the dBase files."},
}};

constexpr const char* kScreenCTitle = " ZEBULON - Still Printing The User's Manual ";
constexpr ScreenPoint kScreenCTitleAt{2, 9};
constexpr Rect kScreenCFrame{4, 7, 15, 73};
constexpr Rect kScreenCInterior{5, 8, 14, 72};
constexpr Rect kScreenCShadowRow{16, 9, 16, 74};
constexpr Rect kScreenCShadowColumn{5, 74, 15, 74};
constexpr int kScreenCTextColumn = 9;
constexpr std::array<ScreenLine, 10> kScreenC{{
    {5, "To start the program, type ZEB at the DOS prompt and push ENTER."},
    {6, "After the title screen, the first screen you see is the Main"},
    {7, "screen.  The names of the menus are shown across its top row:"},
    {8, "Make entries, Edit, Search, Utilities, Reports, eXit and Help."},
    {10, "To drop a menu, hold down the ALT key and push the capitalised"},
    {11, "letter of its name.  For example, ALT-E drops the Edit menu."},
    {13, "The Edit menu is the one used to change entries that exist."},
    {14, "A left click of the mouse on the name of a menu drops that"},
    {15, "menu as well.  In a menu, ENTER chooses the item that is lit"},
    {16, "and ESC closes the menu again."},
}};
constexpr int kScreenCNoteColumn = 10;
constexpr std::array<ScreenLine, 4> kScreenCNote{{
    {19, "Please note that the information on these screens is very"},
    {20, "brief in nature.  It is only meant to be introductory."},
    {21, "Please read the user's manual, at least through the Quick"},
    {22, "Start section, to learn how to use the software."},
}};

constexpr const char* kScreenDTitle = " Quillstone Software - Still Working on the User's Manual ";
constexpr ScreenPoint kScreenDTitleAt{2, 9};
constexpr int kScreenDKeyColumn = 9;
constexpr std::array<ScreenLine, 3> kScreenDKey{{
    {4, "A handy feature is the F7 key.  Pushing F7 will clear"},
    {5, "everything from the screen and return you to the Main"},
    {6, "screen."},
}};
constexpr std::array<ScreenLine, 9> kScreenD{{
    {8, "A graphic image - a photograph or a drawing, in colour or in black and"},
    {9, "white - can be attached to each entry of a catalog: name the picture file"},
    {10, "on line 21 of the entry, and Ctrl-PgDn on the entry form shows the picture"},
    {11, "through the picture viewer."},
    {13, "Several aids make entering similar items quick.  A macro types a whole"},
    {14, "line with one ALT-key combination.  F3 copies the previous entry, which is"},
    {15, "the entry you have just typed, into the form; Make entries, Copy an entry"},
    {16, "copies any earlier entry by its number; and Alt-F3 copies a single line of"},
    {17, "the previous entry."},
}};

constexpr const char* kComplete = "Manual printing is complete.";
// What the terminal keeps after the program has given it back.
constexpr const char* kNotPrinted = "The manual was not printed.";
constexpr const char* kStopped = "Printing of the manual was stopped.";

constexpr std::array<ScreenLine, 9> kErrorScreen{{
    {3, "Error in printing the manual.  The print buffer may be full or the"},
    {4, "printer may be out of paper."},
    {6, "Try waiting a minute or so and this message should clear from the"},
    {7, "screen.  If it does not, then try pushing ENTER."},
    {9, "If that does not work, then the cause of the error is another"},
    {10, "problem (be sure your printer is turned on and is ON LINE)."},
    {12, "The manual can also be printed by typing COPY ZEB.DOC LPT1:"},
    {13, "at the DOS prompt."},
    {14, ""},
}};
constexpr const char* kErrorPrompt = "Push any key to continue or ESC to exit... ";
constexpr ScreenPoint kErrorPromptAt{15, 1};
constexpr ScreenPoint kErrorWordsAt{17, 1};
// Before a printer's failure on the terminal once the program has ended.
constexpr const char* kPrinterFailed = "The printer failed: ";

// --- Stretches of the manual ---------------------------------------------------

// A pause inside a stretch: after the given line of the stretch has been
// sent, or (before = true) between showing "Printing... " and sending it.
struct Pause {
  int line;
  int ticks;
  bool before = false;
};

struct Stretch {
  int lines;        // lines read; the last stretch stops at the end of the file
  bool untilEnd;    // whether the end of the file ends the stretch
  std::array<Pause, 5> pauses;  // line 0: no pause
};

constexpr std::array<Stretch, 6> kStretches{{
    {320, false, {{{80, 120, true}, {200, 90, true}}}},
    {800, false, {{{200, 90}, {400, 90}, {600, 120}}}},
    {800, false, {{{200, 90}, {400, 90}, {600, 90}}}},
    {800, false, {{{200, 90}, {400, 90}, {600, 90}}}},
    {800, false, {{{200, 90}, {400, 90}, {600, 90}}}},
    {kManualLastStretchLines, true, {{{200, 90}, {400, 90}, {600, 90}, {800, 90}, {1100, 90}}}},
}};

// --- Ways out ----------------------------------------------------------------

// Esc: the program ends at once.
struct ManualStopped {};
// The manual ran out of lines before the fixed stretches were done and the
// user chose to go on: every line of the file has been printed.
struct ManualExhausted {};

class ManualPrinter {
 public:
  explicit ManualPrinter(Platform& p) : p_(p) {}

  // Returns what the terminal shows once the program has ended.
  std::string Run() {
    p_.screen().SetCursorVisible(true);
    std::string lastWords = kNotPrinted;
    try {
      if (PrintAll()) lastWords = std::string(kComplete) + "\nThe printer output went to " + PrinterTarget() + ".";
    } catch (const ManualStopped&) {
      if (started_) lastWords = kStopped;
    }
    input_.Close();
    // Nothing further goes to the printer. A job cut short by Esc is ended
    // here; a printer that fails as it ends is told on the terminal.
    std::string failed = failed_;
    if (failed.empty()) failed = p_.printer().EndJobQuietly();
    if (!failed.empty()) lastWords += std::string("\n") + kPrinterFailed + failed;
    return lastWords;
  }

 private:
  std::string PrinterTarget() {
    const Printer& printer = p_.printer();
    return printer.toProgram() ? "the program " + printer.target().substr(1) : printer.target();
  }

  // True when the whole manual went out; false on Esc at the introduction.
  bool PrintAll() {
    ClearScreen();
    ShowIntroduction();
    if (WaitKey().IsChar(kEsc)) return false;
    started_ = true;

    ClearScreen();
    PrintText(kPrintingOrderFormAt, kPrintingOrderForm);
    Attempt([&] { OpenData(kOrderFormFile); });
    for (int n = 1; n <= kOrderFormMaxLines; ++n)
      if (!PrintLine(true, Pause{}, Pause{})) break;

    Attempt([&] { p_.printer().Write(std::string(1, kFormFeed)); });
    WaitTicks(p_, 180);
    input_.Close();
    Attempt([&] { OpenData(kManualFile); });
    colours_ = GetDisplayType(p_) > 2 ? kColourScreen : kMonochrome;

    try {
      ShowScreenA();
      PrintStretch(kStretches[0]);
      ShowScreenB();
      PrintStretch(kStretches[1]);
      ShowScreenC();
      PrintStretch(kStretches[2]);
      ShowScreenD();
      PrintStretch(kStretches[3]);
      PrintStretch(kStretches[4]);
      PrintStretch(kStretches[5]);
    } catch (const ManualExhausted&) {
    }
    // The job ends with the manual: a printer program that takes the whole
    // job before it prints fails only now, and is told like any other
    // failure. Its job cannot be sent again, so the program then ends.
    try {
      p_.printer().EndJob();
    } catch (const RuntimeFailure& failure) {
      failed_ = failure.shown();
      ShowErrorScreen(failure);
      return false;
    }
    LineEnd();
    LineEnd();
    PrintText(kEndMessageAt, kComplete);
    return true;
  }

  // --- The per-line step ------------------------------------------------------

  // Prints the next line of the open file; false when `untilEnd` and the
  // file has no more lines. Reading past the end otherwise is a failure.
  bool PrintLine(bool untilEnd, const Pause& before, const Pause& after) {
    const Key key = p_.ReadKey();
    if (key.IsChar(kEsc)) throw ManualStopped{};
    std::string line;
    bool ended = false;
    Attempt(
        [&] {
          if (input_.ReadLine(line)) return;
          if (untilEnd) {
            ended = true;
            return;
          }
          RaiseFailure(kErrInputPastEnd, std::string("the manual ends too soon: ") + kManualFile);
        },
        /*pastEndEndsManual=*/true);
    if (ended) return false;
    PrintText(kStatusAt, kPrintingShown);
    WaitTicks(p_, before.ticks);
    Attempt([&] { p_.printer().Write(PrinterLines(line)); });
    PrintText(kStatusAt, kPrintingBlank);
    WaitTicks(p_, after.ticks);
    return true;
  }

  void PrintStretch(const Stretch& s) {
    for (int n = 1; n <= s.lines; ++n) {
      Pause before{}, after{};
      for (const Pause& pause : s.pauses) {
        if (pause.line != n) continue;
        (pause.before ? before : after) = pause;
      }
      if (!PrintLine(s.untilEnd, before, after)) return;
    }
  }

  // The bytes of one line on the printer: its characters, cut after every
  // 80th, each piece ended by carriage return and line feed.
  static std::string PrinterLines(const std::string& line) {
    std::string out;
    size_t at = 0;
    do {
      out.append(line, at, kPrinterLineWidth);
      out += kLineEnd;
      at += kPrinterLineWidth;
    } while (at < line.size());
    return out;
  }

  void OpenData(const char* name) {
    input_.Close();
    const std::string found = p_.FindDataFile(name);
    if (!found.empty()) {
      input_.OpenHost(found);
      return;
    }
    input_.Open(p_.files(), name);  // raises "file not found" when it is nowhere
  }

  // --- Failures ----------------------------------------------------------------

  // Runs a step that may fail; on a failure shows the error screen and, when
  // the user goes on, tries the step again. Esc there ends the program. When
  // `pastEndEndsManual` is set, going on after the manual has run out of
  // lines finishes the manual instead: there is nothing left to print.
  template <class Step>
  void Attempt(Step&& step, bool pastEndEndsManual = false) {
    for (;;) {
      try {
        step();
        return;
      } catch (const RuntimeFailure& failure) {
        ShowErrorScreen(failure);
        if (pastEndEndsManual && failure.error() == kErrInputPastEnd) throw ManualExhausted{};
      }
    }
  }

  // The error screen; the failure's own words (a printer program's first
  // line of error) below its prompt.
  void ShowErrorScreen(const RuntimeFailure& failure) {
    ClearScreen();
    PrintText(kErrorNumberAt, " " + std::to_string(failure.error()));
    PrintLines(kErrorScreen, 1);
    if (const std::string words = failure.shown(); !words.empty())
      PrintText(kErrorWordsAt, charset::Utf8ToCp437(words).substr(0, kScreenColumns));
    PrintText(kErrorPromptAt, kErrorPrompt);
    if (WaitKey().IsChar(kEsc)) throw ManualStopped{};
  }

  // --- Screens -------------------------------------------------------------------

  void ShowIntroduction() {
    PrintLines(kIntroduction, 1);
    PrintText(kIntroductionPromptAt, kIntroductionPrompt);
  }

  void ShowScreenA() {
    attr_ = colours_.fill;
    PrintText(kScreenTopLeft, std::string(kScreenAFillCells, static_cast<char>(219)));
    attr_ = colours_.title;
    PrintText(kScreenATitleAt, kScreenATitle);
    attr_ = colours_.body;
    PrintLines(kScreenA, 1);
    PrintText(kStatusAt, kPrintingLabel);
  }

  void ShowScreenB() {
    attr_ = colours_.body;
    ClearScreen();
    PrintText(kScreenBHeadingAt, kScreenBHeading);
    WaitTicks(p_, 36);
    PrintLines(kScreenB, 1);
  }

  void ShowScreenC() {
    ClearScreen();
    DrawFrame(p_, kScreenCFrame, 2, colours_.border, -1);
    PaintRect(p_, kScreenCInterior, colours_.interior);
    PaintRect(p_, kScreenCShadowRow, colours_.shadow);
    PaintRect(p_, kScreenCShadowColumn, colours_.shadow);
    WaitTicks(p_, 16);
    attr_ = colours_.title;
    PrintText(kScreenCTitleAt, kScreenCTitle);
    attr_ = colours_.body;
    WaitTicks(p_, 36);
    PrintLines(kScreenC, kScreenCTextColumn);
    WaitTicks(p_, 4);
    PrintLines(kScreenCNote, kScreenCNoteColumn);
    PrintText(kStatusAt, kPrintingLabel);
  }

  void ShowScreenD() {
    ClearScreen();
    WaitTicks(p_, 10);
    attr_ = colours_.title;
    PrintText(kScreenDTitleAt, kScreenDTitle);
    attr_ = colours_.body;
    WaitTicks(p_, 48);
    PrintLines(kScreenDKey, kScreenDKeyColumn);
    PrintLines(kScreenD, 1);
  }

  // --- Screen output in the colours in use -----------------------------------

  // Writes the text at the row and column; the cursor stays after it.
  void PrintText(int row, int column, const std::string& text) {
    PrintAt(p_, row, column, text, attr_);
    const int cell = (row - 1) * kScreenColumns + (column - 1) + static_cast<int>(text.size());
    const int last = kScreenRows * kScreenColumns - 1;
    const int at = cell > last ? last : cell;
    p_.screen().SetCursor(-1, at / kScreenColumns + 1, at % kScreenColumns + 1);
  }

  void PrintText(ScreenPoint at, const std::string& text) { PrintText(at.row, at.column, text); }

  template <size_t N>
  void PrintLines(const std::array<ScreenLine, N>& lines, int column) {
    for (const ScreenLine& line : lines)
      if (*line.text) PrintText(line.row, column, line.text);
  }

  void ClearScreen() {
    ClearRect(p_, kWholeScreen, attr_, -1);
    p_.screen().SetCursor(-1, kScreenTopLeft.row, kScreenTopLeft.column);
  }

  // A line end at the cursor: column 1 of the next row; below the last row
  // the screen moves up one row.
  void LineEnd() {
    const CursorState at = p_.screen().cursor(-1);
    if (at.row < kScreenRows) {
      p_.screen().SetCursor(-1, at.row + 1, 1);
      return;
    }
    ScrollUp(p_, kWholeScreen, 1, -1);
    PaintRect(p_, kBottomRow, attr_);
    p_.screen().SetCursor(-1, kScreenRows, 1);
  }

  // Waits without spinning until a key arrives and takes it.
  Key WaitKey() {
    for (;;) {
      const Key key = p_.ReadKey();
      if (!key.empty()) return key;
      p_.IdleWait();
    }
  }

  Platform& p_;
  TextReader input_;
  ColourSet colours_{kPlainText, kPlainText, kPlainText, 112, kPlainText, 0};
  int attr_ = kPlainText;
  bool started_ = false;  // the user asked for the printing
  std::string failed_;    // the words of a printer that failed as the job ended
};

}  // namespace

std::string RunManualPrinter(Platform& p) { return ManualPrinter(p).Run(); }

}  // namespace zeb
