#include "calc/calc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "lowlevel/lowlevel.h"
#include "platform/ascii.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"

namespace zeb {

namespace {

// Window size: 18 rows by 22 columns.
constexpr int kHeight = 17;  // bottom = top + kHeight
constexpr int kWidth = 21;   // right = left + kWidth

// Columns inside the window, counted from its left frame: the border texts
// (from the frame's corner + 1), the title on the top border, the operator
// and "=" of the tape, the result (one column before the number field), and
// the cells painted in the window's colours after a number and a result.
constexpr int kBorderTextOffset = 1;
constexpr int kTitleOffset = 4;  // round(22 / 2 - 14 / 2): the title centred
constexpr int kOperatorOffset = 3;
constexpr int kResultOffset = 4;
constexpr int kNumberPaintFrom = 3, kResultPaintFrom = 2, kPaintTo = 19;
constexpr int kResultTailOffset = 18;  // the two cells after a first result
// The tape's first row (the first number) under the top border.
constexpr int kFirstTapeOffset = 2;

// The number field: 13 cells from column left + 5, black on light grey.
constexpr int kFieldOffset = 5;
constexpr int kFieldCells = 13;
constexpr int kFieldAttr = 112;

// The largest entry the field takes, and the largest result the tape shows
// (9.99 x 10^10 as a single-precision number holds it).
constexpr double kLargestEntry = 10'000'000'000.0;
constexpr double kLargestResult = 99'899'998'208.0;

constexpr const char* kValuePicture = "##########.##";
constexpr const char* kResultPicture = "###########.##";

// Border texts (code page 437: 181 and 198 are the joints, 205 the double line).
constexpr const char* kTitle = "\xB5 Calculator \xC6";
constexpr const char* kEnterCalculation = "\xB5" "Enter Calculation\xC6\xCD";
constexpr const char* kAnotherOrQuit = "\xB5(A)nother / (Q)uit\xC6";
constexpr const char* kTurnPrinterOn = "\xB5 Turn printer on \xC6";
constexpr const char* kPrintTape = "\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";

// Exit codes of the number field.
enum FieldExit : int {
  kExitPlus = 1,
  kExitMinus = 2,
  kExitTimes = 3,
  kExitDivide = 4,
  kExitEquals = 5,
  kExitTape = 7,
  kExitEnter = kKeyEnter,
  kExitEsc = kKeyEsc,
};

constexpr int kScanF7 = kScanF1 + 6;

char OperatorOf(int exitCode) {
  switch (exitCode) {
    case kExitPlus: return '+';
    case kExitMinus: return '-';
    case kExitTimes: return '*';
    case kExitDivide: return '/';
    default: return '=';
  }
}

// What the user has typed into the number field of the tape row.
struct NumberField {
  std::string cells = std::string(kFieldCells, ' ');
  int pos = 0;  // the cursor's cell, 0 .. kFieldCells - 1
  bool insert = false;
};

class CalculatorWindow {
 public:
  CalculatorWindow(Program& prog, int top, int left, int accent, int text)
      : prog_(prog),
        p_(prog.platform),
        s_(prog.platform.screen()),
        page_(prog.platform.screen().activePage()),
        top_(std::clamp(top, 1, kScreenRows - kHeight)),
        left_(std::clamp(left, 1, kScreenColumns - kWidth)),
        bottom_(top_ + kHeight),
        right_(left_ + kWidth),
        attr_(MakeAttr(accent, text)) {}

  void Run() {
    Open();
    for (;;) {
      if (!Calculate()) break;
      if (!AnotherOrQuit()) break;
    }
    Close();
  }

 private:
  // --- Screen helpers --------------------------------------------------
  void PrintAt(int row, int column, std::string_view text, int attr) {
    s_.SetCursor(page_, row, column);
    PrintAttr(p_, text, attr, page_);
  }
  // The bottom border's texts that start at left + 2 leave the frame line
  // at left + 1, where the longer texts put their joint.
  void BorderFromSecondColumn(std::string_view text) {
    PrintAt(bottom_, left_ + kBorderTextOffset, "\xCD", attr_);
    PrintAt(bottom_, left_ + kBorderTextOffset + 1, text, attr_);
  }
  // A text on the bottom border from its corner + 1.
  void Border(std::string_view text) { PrintAt(bottom_, left_ + kBorderTextOffset, text, attr_); }
  void Warning() { p_.PlayTune({{40, 1}, {36, 1}}); }
  int FirstTapeRow() const { return top_ + kFirstTapeOffset; }
  // The lowest row a number goes to: the tape scrolls up past it.
  int LastTapeRow() const { return bottom_ - 2; }
  // The window inside its frame.
  Rect Inside() const { return Rect{top_ + 1, left_ + 1, bottom_ - 1, right_ - 1}; }

  // --- Opening and closing ---------------------------------------------
  void Open() {
    cursor_ = s_.cursor(page_);
    cursorVisible_ = s_.cursorVisible();
    cursorStart_ = s_.cursorStart();
    cursorEnd_ = s_.cursorEnd();
    const Rect window{top_, left_, bottom_, right_};
    SaveRect(p_, window, saved_, page_);
    ClearRect(p_, window, attr_, page_);
    DrawFrame(p_, window, 2, attr_, page_);
    PrintAt(top_, left_ + kTitleOffset, kTitle, attr_);
    Border(kEnterCalculation);
  }

  void Close() {
    RestoreRect(p_, Rect{top_, left_, bottom_, right_}, saved_, page_);
    saved_.clear();
    s_.SetCursor(page_, cursor_.row, cursor_.column);
    s_.SetCursorShape(cursorStart_, cursorEnd_);
    s_.SetCursorVisible(cursorVisible_);
  }

  // --- One calculation -------------------------------------------------
  // Returns false when the user ends the calculator, true when the result
  // is shown and the Another or Quit question is due.
  bool Calculate() {
    double accumulator = 0;
    char lastOperator = '=';
    tapeRow_ = FirstTapeRow();
    NumberField field;
    for (;;) {
      double value = 0;
      const int exitCode = ReadNumber(field, value);
      if (exitCode == kExitTape) {
        ToggleTape();
        continue;  // the same field is read again
      }
      if (exitCode == kExitEsc) return false;
      const char op = OperatorOf(exitCode);
      field = NumberField{};

      PrintAt(tapeRow_, left_ + kFieldOffset, FormatNumber(kValuePicture, value), attr_);
      PaintRectPage(p_, Rect{tapeRow_, left_ + kNumberPaintFrom, tapeRow_, left_ + kPaintTo}, attr_, page_);

      if (tapeRow_ == FirstTapeRow()) {  // the first number starts the tape
        accumulator = value;
        lastOperator = op;
        tapeRow_ = FirstTapeRow() - 1;  // the result row under it is the first row
        ShowResult(accumulator, false);
        Advance(op, lastOperator);
        continue;
      }
      if (lastOperator == '=') {  // after "=" the result stands
        ShowResult(accumulator, false);
        return true;
      }
      // A result too large for the tape, or a division by zero, is shown as
      // a row of "%" with the warning; the accumulator keeps its value.
      bool refused = false;
      double result = accumulator;
      switch (lastOperator) {
        case '+': result = accumulator + value; break;
        case '-': result = accumulator - value; break;
        case '*': result = accumulator * value; break;
        case '/':
          if (value == 0) refused = true;
          else result = accumulator / value;
          break;
        default: break;
      }
      if (!refused && (!std::isfinite(result) || std::fabs(result) > kLargestResult)) refused = true;
      if (!refused) accumulator = result;
      ShowResult(accumulator, refused);
      if (exitCode == kExitEnter) return true;
      Advance(op, lastOperator);
    }
  }

  // The result row under the tape row: "=" (a blank under the first number)
  // and the accumulator, or 14 "%" for a refused result.
  void ShowResult(double accumulator, bool refused) {
    const int row = tapeRow_ + 1;
    const bool first = row == FirstTapeRow();
    // On the first row the result is written over the number; a number
    // printed wider than its picture leaves nothing behind.
    if (first) ClearRect(p_, Rect{row, left_ + kResultTailOffset, row, left_ + kPaintTo}, attr_, page_);
    PrintAt(row, left_ + kOperatorOffset, first ? " " : "=", attr_);
    if (refused) {
      Warning();
      PrintAt(row, left_ + kResultOffset, std::string(14, '%'), attr_);
      return;
    }
    PrintAt(row, left_ + kResultOffset, FormatNumber(kResultPicture, accumulator), attr_);
    PaintRectPage(p_, Rect{row, left_ + kResultPaintFrom, row, left_ + kPaintTo}, attr_, page_);
  }

  // Moves the tape on to the next number's row, scrolling the tape up by two
  // rows when it would pass bottom - 2, and shows the operator there.
  void Advance(char op, char& lastOperator) {
    tapeRow_ += 2;
    lastOperator = op;
    if (tapeRow_ > LastTapeRow()) {
      Rect tape = Inside();
      tape.top = FirstTapeRow();
      ScrollUp(p_, tape, 2, page_);
      tapeRow_ = LastTapeRow();
    }
    PrintAt(tapeRow_, left_ + kOperatorOffset, std::string(1, op), attr_);
  }

  // --- The number field ------------------------------------------------
  void DrawField(const NumberField& f) {
    PrintAt(tapeRow_, left_ + kFieldOffset, f.cells, kFieldAttr);
  }
  void PlaceCursor(const NumberField& f) {
    s_.SetCursor(page_, tapeRow_, left_ + kFieldOffset + f.pos);
    if (f.insert) s_.SetCursorShape(0, 7);
    else s_.SetCursorShape(7, 7);
    s_.SetCursorVisible(true);
  }

  // Edits the field until a key ends it; the exit code says which. An entry
  // above ten thousand million is refused with the warning and stays open.
  int ReadNumber(NumberField& f, double& value) {
    DrawField(f);
    for (;;) {
      PlaceCursor(f);
      const Key key = ReadKey(prog_);
      if (key.empty()) {
        p_.IdleWait();
        continue;
      }
      int exitCode = 0;
      if (key.IsCommandChar()) {
        const int ch = key.code();
        switch (ch) {
          case '+': exitCode = kExitPlus; break;
          case '-': exitCode = kExitMinus; break;
          case '*': exitCode = kExitTimes; break;
          case '/': exitCode = kExitDivide; break;
          case '=': exitCode = kExitEquals; break;
          case kKeyEnter: exitCode = kExitEnter; break;
          case kKeyEsc: exitCode = kExitEsc; break;
          case kKeyCtrlT: exitCode = kExitTape; break;
          case kKeyBackspace: Backspace(f); break;
          default:
            if ((ch >= '0' && ch <= '9') || ch == '.') Type(f, static_cast<char>(ch));
            break;
        }
      } else if (key.IsExtended()) {
        switch (key.scan()) {
          case kScanLeft: f.pos = std::max(f.pos - 1, 0); break;
          case kScanRight: f.pos = std::min(f.pos + 1, kFieldCells - 1); break;
          case kScanHome: f.pos = 0; break;
          case kScanEnd: {
            const size_t last = f.cells.find_last_not_of(' ');
            f.pos = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, kFieldCells - 1);
            break;
          }
          case kScanIns: f.insert = !f.insert; break;
          case kScanDel:
            f.cells.erase(static_cast<size_t>(f.pos), 1);
            f.cells += ' ';
            DrawField(f);
            break;
          case kScanF7: exitCode = kExitTape; break;
          default: break;
        }
      }
      if (exitCode == 0) continue;
      // Esc and the tape switch do not take the number, so a number too
      // large does not hold them up.
      if (exitCode == kExitEsc || exitCode == kExitTape) return exitCode;
      const double number = BasicVal(f.cells);
      if (number > kLargestEntry) {
        Warning();
        continue;
      }
      value = number;
      return exitCode;
    }
  }

  void Type(NumberField& f, char ch) {
    const size_t at = static_cast<size_t>(f.pos);
    if (f.insert) {
      f.cells.insert(at, 1, ch);
      f.cells.resize(kFieldCells);  // the last character drops off
    } else {
      f.cells[at] = ch;
    }
    f.pos = std::min(f.pos + 1, kFieldCells - 1);
    DrawField(f);
  }

  void Backspace(NumberField& f) {
    if (f.pos == 0) return;
    if (f.pos == kFieldCells - 1 && f.cells[static_cast<size_t>(f.pos)] != ' ') {
      f.cells[static_cast<size_t>(f.pos)] = ' ';
    } else {
      --f.pos;
      f.cells[static_cast<size_t>(f.pos)] = ' ';
    }
    DrawField(f);
  }

  // --- Printer tape ----------------------------------------------------
  // Off: asks for the printer and waits until it is ready (the tape goes
  // on) or a key is pressed (it stays off). On: it goes off.
  void ToggleTape() {
    if (tapeOn_) {
      tapeOn_ = false;
      Border(kEnterCalculation);
      return;
    }
    BorderFromSecondColumn(kTurnPrinterOn);
    for (;;) {
      if (PrinterReady(p_, 1)) {
        tapeOn_ = true;
        BorderFromSecondColumn(kPrintTape);
        return;
      }
      if (KeyWaiting(p_) != 0) {
        ReadKey(prog_);
        Border(kEnterCalculation);
        return;
      }
      p_.IdleWait();
    }
  }

  // --- Another or Quit -------------------------------------------------
  // True for Another: the window is cleared for a fresh calculation.
  bool AnotherOrQuit() {
    s_.SetCursorVisible(false);
    Border(kAnotherOrQuit);
    // A key typed ahead of the question ends the calculator and is left for
    // the screen underneath.
    if (KeyWaiting(p_) != 0) return false;
    for (;;) {
      const Key key = ReadKey(prog_);
      if (key.empty()) {
        p_.IdleWait();
        continue;
      }
      if (!key.IsCommandChar()) continue;
      const int ch = AsciiUpper(static_cast<unsigned char>(key.code()));
      if (ch == 'Q' || ch == kKeyEsc) return false;
      if (ch == 'A') {
        ClearRect(p_, Inside(), attr_, page_);
        Border(kEnterCalculation);
        tapeOn_ = false;  // the border shows the tape off again
        return true;
      }
    }
  }

  Program& prog_;
  Platform& p_;
  TextScreen& s_;
  const int page_;
  const int top_, left_, bottom_, right_;
  const int attr_;
  int tapeRow_ = 0;
  bool tapeOn_ = false;
  CellBuffer saved_;
  CursorState cursor_{};
  bool cursorVisible_ = false;
  int cursorStart_ = 6, cursorEnd_ = 7;
};

}  // namespace

void Calculator(Program& prog, int top, int left, int accent, int text) {
  CalculatorWindow window(prog, top, left, accent, text);
  window.Run();
}

void InstallCalculator(Modules& modules) { modules.calculator = Calculator; }

}  // namespace zeb
