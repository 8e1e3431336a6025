/*
 * Drives the calculator window through a headless session and reads back the characters,
 * attributes, cursor and tunes it leaves. A test first queues a script of keys and checks on the
 * session, then runs the calculator, which consumes the script; a check therefore sees the screen
 * as it stands after the keys queued before it. The last queued key has to close the window so
 * that the run can end, and assertions placed after the run look at what is left behind. The
 * fixture holds one session and one program, while table-driven tests build a new pair for each
 * case so that screen, keys and tunes start fresh.
 */
#include "calc/calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lowlevel/lowlevel.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// The shell's window: rows 5 to 22, columns 50 to 71.
constexpr int kTop = 5, kLeft = 50, kBottom = kTop + 17, kRight = kLeft + 21;
// The two colours combine into kA below: kText is the background and kAccent the foreground, 1 *
// 16 + 14 = 30 = 0x1E.
constexpr int kAccent = 14, kText = 1;
constexpr int kA = 0x1E;  // yellow on blue
// The number field is 13 cells wide, columns 55 to 67, and so ends in the same column as a tape
// row, which starts two cells earlier at column 53.
constexpr int kFieldColumn = kLeft + 5;

// The literal is split after \xB5 because a hex escape takes as many hex digits as follow it, and
// the E of Enter is one. This text and the next are 20 cells long, the whole border between the
// corners; the two printer texts are 19 and are compared from left + 2.
const std::string kEnterCalculation = "\xB5" "Enter Calculation\xC6\xCD";
const std::string kAnotherOrQuit = "\xB5(A)nother / (Q)uit\xC6";
const std::string kTurnPrinterOn = "\xB5 Turn printer on \xC6";
const std::string kPrintTape = "\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";
using Tune = std::vector<std::pair<int, int>>;
using Tunes = std::vector<Tune>;
// Compared as Tunes{kWarning}, which holds only when exactly one tune was played and it was this
// one; a second warning fails the test too.
const Tune kWarning = {{40, 1}, {36, 1}};

// A row of the tape from the operator column (left + 3) to left + 17: the
// operator, a blank and 13 cells of number.
std::string Tape(const std::string& op, const std::string& number) {
  // Pads to 15 cells, so op may be at most 15 characters long; a longer one would make the
  // unsigned count wrap.
  std::string cells = op + std::string(15 - op.size(), ' ');
  // Right-aligns the number over the blanks: "3.00" replaces cells 11 to 14. A number of 14
  // characters, such as -8999999995.00, also takes the blank after the operator, and one of 15
  // would overwrite the operator itself.
  cells.replace(15 - number.size(), number.size(), number);
  return cells;
}

// Shared by the tests that need a single session; the readers below turn window positions into
// screen text so that expectations can be written relative to kTop and kBottom.
class CalculatorTest : public ::testing::Test {
 protected:
  // The environment goes to the session before the program is built on its platform, so a derived
  // fixture can change the settings the calculator will see.
  explicit CalculatorTest(const Environment& env = {}) : s(env), prog(s.platform()) {}

  // Fills the screen with a pattern of characters and attributes, so that a
  // restore can be told from a blank.
  void FillScreen() {
    // Neighbouring cells differ, by 1 along a row and by 7 down a column (modulo 26), so a restore
    // shifted by one cell shows up as well. Row 1, column 1 gets 'I' (8 letters after 'A') with
    // attribute 2.
    TextScreen& scr = s.platform().screen();
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenColumns; ++c)
        scr.Put(0, r, c, Cell{static_cast<uint8_t>('A' + (r * 7 + c) % 26), static_cast<uint8_t>((r + c) % 128)});
  }

  bool RunCalculator() {
    // Queue the whole script before calling this. The checks capture by reference, so whatever
    // they use must still be alive here.
    return s.Run([&](Platform&) { Calculator(prog, kTop, kLeft, kAccent, kText); });
  }

  std::string TapeRow(int row) const { return s.Text(row, kLeft + 3, 15); }
  std::string Field(int row) const { return s.Text(row, kFieldColumn, 13); }
  std::string Border() const { return s.Text(kBottom, kLeft + 1, 20); }
  CursorState Cursor() { return s.platform().screen().cursor(0); }

  // Keep s declared before prog: members are initialised in declaration order, and prog is built
  // from s.platform().
  HeadlessSession s;
  Program prog;
};

TEST_F(CalculatorTest, OpensAFramedWindowWithAnEmptyNumberField) {
  s.Check([&] {
    EXPECT_EQ(s.Text(kTop, kLeft + 4, 14), "\xB5 Calculator \xC6");
    EXPECT_EQ(s.Text(kTop, kLeft, 1), "\xC9");
    EXPECT_EQ(s.Text(kTop, kRight, 1), "\xBB");
    EXPECT_EQ(s.Text(kBottom, kLeft, 1), "\xC8");
    EXPECT_EQ(s.Text(kBottom, kRight, 1), "\xBC");
    EXPECT_EQ(s.Text(kTop + 8, kLeft, 1), "\xBA");
    EXPECT_EQ(Border(), kEnterCalculation);
    EXPECT_EQ(s.Attr(kTop, kLeft), kA);
    EXPECT_EQ(s.Attr(kTop + 10, kLeft + 10), kA);
    // Pins the field's width: 13 cells carry the field's attribute, and the cell after them is
    // back in the window's colour.
    for (int c = kFieldColumn; c < kFieldColumn + 13; ++c) EXPECT_EQ(s.Attr(kTop + 2, c), 112) << c;
    EXPECT_EQ(s.Attr(kTop + 2, kFieldColumn + 13), kA);
    EXPECT_EQ(Cursor().row, kTop + 2);
    EXPECT_EQ(Cursor().column, kFieldColumn);
    EXPECT_TRUE(s.platform().screen().cursorVisible());
    EXPECT_EQ(s.platform().screen().cursorStart(), 7);
    EXPECT_EQ(s.platform().screen().cursorEnd(), 7);
  });
  s.Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
}

TEST_F(CalculatorTest, TwoPlusThreeEnterShowsTheTapeAndAsksAnotherOrQuit) {
  // The first number has a blank operator and stands on row 7; the second follows on row 8 with
  // its operator, and the result on row 9.
  s.Type("2+3\r").Check([&] {
    EXPECT_EQ(TapeRow(kTop + 2), Tape(" ", "2.00"));
    EXPECT_EQ(TapeRow(kTop + 3), Tape("+", "3.00"));
    EXPECT_EQ(TapeRow(kTop + 4), Tape("=", "5.00"));
    EXPECT_EQ(Border(), kAnotherOrQuit);
    EXPECT_FALSE(s.platform().screen().cursorVisible());
    // The numbers are painted in the window's colours, the field included.
    for (int c = kLeft + 3; c <= kLeft + 19; ++c) EXPECT_EQ(s.Attr(kTop + 3, c), kA) << c;
    EXPECT_TRUE(s.backend().tunes.empty());
  });
  s.Press(keys::Char('q'));
  EXPECT_TRUE(RunCalculator());
}

TEST_F(CalculatorTest, AfterEqualsTheResultStandsAndTheNextOperatorAsks) {
  // '=' as the operator does not combine: the 4 is entered, but the result row repeats 10.00. The
  // '+' that ends the 4 brings up the question instead of opening another row.
  s.Type("10=4+").Check([&] {
    EXPECT_EQ(TapeRow(kTop + 2), Tape(" ", "10.00"));
    EXPECT_EQ(TapeRow(kTop + 3), Tape("=", "4.00"));
    EXPECT_EQ(TapeRow(kTop + 4), Tape("=", "10.00"));
    EXPECT_EQ(Border(), kAnotherOrQuit);
  });
  // Another clears the window and starts afresh on the first tape row.
  s.Press(keys::Char('a')).Check([&] {
    EXPECT_EQ(Border(), kEnterCalculation);
    EXPECT_EQ(s.Text(kTop + 4, kLeft + 1, 20), std::string(20, ' '));
    EXPECT_EQ(Field(kTop + 2), std::string(13, ' '));
    EXPECT_EQ(s.Attr(kTop + 2, kFieldColumn), 112);
  });
  // Had the earlier 10 survived the clearing, the first row or the result would differ from 7.00
  // and 5.00.
  s.Type("7-2\r").Check([&] {
    EXPECT_EQ(TapeRow(kTop + 2), Tape(" ", "7.00"));
    EXPECT_EQ(TapeRow(kTop + 4), Tape("=", "5.00"));
  });
  s.Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
}

TEST_F(CalculatorTest, TheOperatorsApplyInTurn) {
  // Evaluation runs strictly left to right: 7*6 = 42, 42-2 = 40, 40/4 = 10. Usual precedence would
  // give 41.5. Each number after the first uses two rows, one for itself and one for the result.
  s.Type("7*6-2/4\r").Check([&] {
    EXPECT_EQ(TapeRow(kTop + 4), Tape("=", "42.00"));
    EXPECT_EQ(TapeRow(kTop + 6), Tape("=", "40.00"));
    EXPECT_EQ(TapeRow(kTop + 7), Tape("/", "4.00"));
    EXPECT_EQ(TapeRow(kTop + 8), Tape("=", "10.00"));
  });
  s.Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
}

TEST_F(CalculatorTest, TheTapeScrollsAfterEightNumbers) {
  // Number n, from the second on, goes on row 2n + 4 and its result on the row below. The eighth
  // uses rows 20 and 21, so the ninth would land on row 22, the border; moving up two rows puts it
  // on row 20 and the sum 36.00 on row 19.
  s.Type("1+2+3+4+5+6+7+8+9").Check([&] {
    // The ninth number is typed on row bottom - 2; the tape has moved up by
    // two rows once.
    EXPECT_EQ(Field(kBottom - 2), "9            ");
    EXPECT_EQ(s.Text(kBottom - 2, kLeft + 3, 1), "+");
    EXPECT_EQ(TapeRow(kBottom - 3), Tape("=", "36.00"));
    EXPECT_EQ(TapeRow(kBottom - 4), Tape("+", "8.00"));
    EXPECT_EQ(TapeRow(kTop + 2), Tape("=", "3.00"));  // was row top + 4
    EXPECT_EQ(TapeRow(kTop + 3), Tape("+", "3.00"));
    EXPECT_EQ(s.Text(kBottom - 1, kLeft + 1, 20), std::string(20, ' '));
    EXPECT_EQ(Border(), kEnterCalculation);
    EXPECT_EQ(s.Text(kTop + 1, kLeft + 1, 20), std::string(20, ' '));
  });
  // The '+' completes 36 + 9 = 45 and scrolls two rows more, so the top row goes from the sum 3.00
  // to the sum 6.00 and the entry row stays at bottom - 2.
  s.Type("+10").Check([&] {
    EXPECT_EQ(Field(kBottom - 2), "10           ");
    EXPECT_EQ(TapeRow(kBottom - 3), Tape("=", "45.00"));
    EXPECT_EQ(TapeRow(kBottom - 4), Tape("+", "9.00"));
    EXPECT_EQ(TapeRow(kTop + 2), Tape("=", "6.00"));
  });
  // Enter asks for no further number, so the result stays on the last row inside the frame and
  // nothing scrolls.
  s.Press(keys::Enter).Check([&] { EXPECT_EQ(TapeRow(kBottom - 1), Tape("=", "55.00")); });
  s.Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
}

TEST_F(CalculatorTest, AnEntryAboveTenThousandMillionWarnsAndStaysOpen) {
  // The limit is checked when the operator ends the entry. On refusal the text, the field's colour
  // and the cursor after the eleventh digit all stay, so the user can correct the number.
  s.Type("12345678901+").Check([&] {
    EXPECT_EQ(s.backend().tunes, Tunes{kWarning});
    EXPECT_EQ(Field(kTop + 2), "12345678901  ");
    EXPECT_EQ(s.Attr(kTop + 2, kFieldColumn), 112);
    EXPECT_EQ(Cursor().column, kFieldColumn + 11);
    EXPECT_EQ(s.Text(kTop + 3, kLeft + 3, 1), " ");  // no operator row yet
  });
  // Ten thousand million itself is taken; its result fits the tape.
  s.Press(keys::Home).Type("10000000000+").Check([&] {
    EXPECT_EQ(s.backend().tunes.size(), 1u);
    EXPECT_EQ(s.Text(kTop + 2, kLeft + 3, 17), " 10000000000.00  ");
    EXPECT_EQ(s.Text(kTop + 3, kLeft + 3, 1), "+");
  });
  // Esc leaves even with a number too large in the field.
  s.Type("99999999999").Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
  // Still the single warning from the first entry: Esc closes without a range check, so
  // 99999999999 adds no tune.
  EXPECT_EQ(s.backend().tunes.size(), 1u);
}

TEST_F(CalculatorTest, DivisionByZeroAndTooLargeResultsShowPercentAndKeepTheAccumulator) {
  // In each case the refused result is followed by one more operation, which shows the accumulator
  // kept its value: 8/0 is refused and 8+2 gives 10; 9000000000*20 is refused and 9000000000-1
  // gives 8999999999. The third case repeats this below zero and needs one step more to get there,
  // hence its lower percent row.
  struct Case {
    const char* keys;
    int percentRow;  // the refused result
    std::string last;  // the final result row
  } cases[] = {
      {"8/0+2\r", kTop + 4, Tape("=", "10.00")},
      {"9000000000*20-1\r", kTop + 4, Tape("=", "8999999999.00")},
      {"0-9000000000*20+5\r", kTop + 6, Tape("=", "-8999999995.00")},
  };
  for (const Case& c : cases) {
    // A fresh session per case keeps the tune list empty at the start, so one warning can be
    // demanded of each case.
    HeadlessSession t;
    Program p(t.platform());
    t.Type(c.keys).Check([&] {
      EXPECT_EQ(t.Text(c.percentRow, kLeft + 3, 15), "=" + std::string(14, '%')) << c.keys;
      EXPECT_EQ(t.backend().tunes, Tunes{kWarning}) << c.keys;
      // The operation after the refused one takes one row for its number and one for its result,
      // so the final result is two rows below the percent signs.
      EXPECT_EQ(t.Text(c.percentRow + 2, kLeft + 3, 15), c.last) << c.keys;
      EXPECT_EQ(t.Text(kBottom, kLeft + 1, 20), kAnotherOrQuit) << c.keys;
      // Nothing is written over the frame.
      for (int r = kTop + 1; r < kBottom; ++r) EXPECT_EQ(t.Text(r, kRight, 1), "\xBA") << c.keys << r;
    });
    t.Press(keys::Esc);
    EXPECT_TRUE(t.Run([&](Platform&) { Calculator(p, kTop, kLeft, kAccent, kText); })) << c.keys;
  }
}

TEST_F(CalculatorTest, ClosingGivesBackEveryCellAndTheCursor) {
  // The three ways out: from the entry field, by Q at the question, and by Esc at the question.
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"Esc in the field", {keys::Char('1'), keys::Char('2'), keys::Char('+'), keys::Char('3'), keys::Esc}},
      {"Q at the question", {keys::Char('4'), keys::Char('*'), keys::Char('5'), keys::Enter, keys::Char('Q')}},
      {"Esc at the question", {keys::Char('4'), keys::Char('='), keys::Char('5'), keys::Char('-'), keys::Esc}},
  };
  for (const Case& c : cases) {
    HeadlessSession t;
    Program p(t.platform());
    TextScreen& scr = t.platform().screen();
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenColumns; ++col)
        scr.Put(0, r, col, Cell{static_cast<uint8_t>('A' + (r * 7 + col) % 26), static_cast<uint8_t>((r + col) % 128)});
    // Position and shape are chosen to differ from what the calculator sets (its shapes are 7 to 7
    // and 0 to 7), so leaving its own cursor behind would fail.
    scr.SetCursor(0, 12, 34);
    scr.SetCursorShape(1, 5);
    scr.SetCursorVisible(true);
    const PageCells before = scr.page(0);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      // Let the calculator settle before the answer to its question.
      if (i + 1 == c.keys.size()) t.Check([] {});
      t.Press(c.keys[i]);
    }
    EXPECT_TRUE(t.Run([&](Platform&) { Calculator(p, kTop, kLeft, kAccent, kText); })) << c.name;
    EXPECT_TRUE(scr.page(0) == before) << c.name;
    EXPECT_EQ(scr.cursor(0).row, 12) << c.name;
    EXPECT_EQ(scr.cursor(0).column, 34) << c.name;
    EXPECT_EQ(scr.cursorStart(), 1) << c.name;
    EXPECT_EQ(scr.cursorEnd(), 5) << c.name;
    EXPECT_TRUE(scr.cursorVisible()) << c.name;
  }
}

TEST_F(CalculatorTest, AKeyTypedAheadOfTheQuestionClosesAndIsLeftWaiting) {
  FillScreen();
  const PageCells before = s.platform().screen().page(0);
  // No check separates X from the Enter before it, so X is already waiting when the question
  // appears. The window closes without consuming it, and the read after the run still finds it.
  s.Type("2+3\rX");
  EXPECT_TRUE(RunCalculator());
  EXPECT_TRUE(s.platform().screen().page(0) == before);
  EXPECT_EQ(test::KeyBytes(s.platform().ReadKey()), "X");
}

TEST_F(CalculatorTest, CtrlTAndExtendedF7SwitchThePrinterTape) {
  // The number is typed first to show that the switch is a command within the field and does not
  // end the entry.
  s.Press(keys::Char('5')).Press(keys::Ctrl('t')).Check([&] {
    EXPECT_EQ(s.Text(kBottom, kLeft + 2, 19), kPrintTape);
    EXPECT_EQ(s.Text(kBottom, kLeft + 1, 1), "\xCD");
    // The field is read on with its text.
    EXPECT_EQ(Field(kTop + 2), "5            ");
    EXPECT_EQ(Cursor().column, kFieldColumn + 1);
  });
  s.Press(keys::Ctrl('t')).Check([&] { EXPECT_EQ(Border(), kEnterCalculation); });
  // F7 and Ctrl+T work the same switch; each is pressed twice here, so the tape is off again
  // before the sum is finished.
  s.Press(keys::F(7)).Check([&] { EXPECT_EQ(s.Text(kBottom, kLeft + 2, 19), kPrintTape); });
  s.Press(keys::F(7)).Check([&] { EXPECT_EQ(Border(), kEnterCalculation); });
  // The character the program's function-key table gives F7 is not a command here.
  s.Press(keys::Char(175)).Check([&] {
    EXPECT_EQ(Border(), kEnterCalculation);
    EXPECT_EQ(Field(kTop + 2), "5            ");
  });
  s.Type("+1\r").Check([&] { EXPECT_EQ(TapeRow(kTop + 4), Tape("=", "6.00")); });
  s.Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
  EXPECT_TRUE(s.backend().tunes.empty());
}

class CalculatorNoPrinterTest : public CalculatorTest {
 protected:
  // Static because it is called to make the base class's argument, before any part of this object
  // exists.
  static Environment NoPrinter() {
    Environment env;
    env.Set("ZEB_PRINTER", "|zeb-test-printer-that-is-not-installed");
    return env;
  }
  CalculatorNoPrinterTest() : CalculatorTest(NoPrinter()) {}
};

TEST_F(CalculatorNoPrinterTest, AKeyWhileWaitingForThePrinterLeavesTheTapeOff) {
  s.Press(keys::Char('7')).Press(keys::Ctrl('t')).Check([&] {
    EXPECT_EQ(s.Text(kBottom, kLeft + 2, 19), kTurnPrinterOn);
    EXPECT_EQ(s.Text(kBottom, kLeft + 1, 1), "\xCD");
  });
  // Any wrong handling of this key would show as "73" in the field: the key only ends the wait.
  s.Press(keys::Char('3')).Check([&] {
    EXPECT_EQ(Border(), kEnterCalculation);
    EXPECT_EQ(Field(kTop + 2), "7            ");  // the key is not typed
  });
  // Still off: the next Ctrl+T asks for the printer again.
  s.Press(keys::Ctrl('t')).Check([&] { EXPECT_EQ(s.Text(kBottom, kLeft + 2, 19), kTurnPrinterOn); });
  // Two keys are needed: the first Esc ends the wait for the printer, the second closes the
  // calculator.
  s.Press(keys::Esc).Press(keys::Esc);
  EXPECT_TRUE(RunCalculator());
}

// Walks the editing rules of the 13-cell field, cells 0 to 12. Typing overwrites unless insert is
// on, and the cursor stops at both ends: a fourteenth character replaces the thirteenth, so
// 12345678901234 leaves 1234567890124. End goes to the cell after the last filled one, past gaps
// within the text.
TEST_F(CalculatorTest, NumberFieldKeys) {
  const KeyEvent bs = keys::Backspace, del = keys::Del, ins = keys::Ins, home = keys::Home, end = keys::End,
                 left = keys::Left, right = keys::Right;
  auto text = [](const char* t) {
    std::vector<KeyEvent> k;
    // The cast to uint8_t keeps a character above 127 from turning negative where char is signed.
    for (const char* c = t; *c; ++c) k.push_back(keys::Char(static_cast<uint8_t>(*c)));
    return k;
  };
  auto join = [](std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Backspace and Del differ: Backspace blanks a cell and leaves the rest in place (1234 becomes
  // "12 4"), while Del pulls the rest left. In the last cell Backspace first clears that cell
  // without moving; once it is empty, the next one steps back and clears cell 11. Insert pushes
  // the text right and loses what leaves the thirteenth cell.
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string field;
    int pos;  // cursor cell, from 0
    bool block;
  } cases[] = {
      {"typing", text("12.5"), "12.5         ", 4, false},
      {"backspace", join(text("123"), {bs}), "12           ", 2, false},
      {"backspace at the first cell", join(text("1"), {home, bs}), "1            ", 0, false},
      {"backspace in the middle", join(text("1234"), {left, bs}), "12 4         ", 2, false},
      {"backspace at a filled last cell", join(text("1234567890123"), {bs}), "123456789012 ", 12, false},
      {"backspace at an empty last cell", join(text("1234567890123"), {bs, bs}), "12345678901  ", 11, false},
      {"del", join(text("123"), {home, del}), "23           ", 0, false},
      {"del in the middle", join(text("12345"), {home, right, del, del}), "145          ", 1, false},
      {"overwrite after home", join(join(text("123"), {home}), text("9")), "923          ", 1, false},
      {"insert", join(join(text("123"), {home, ins}), text("9")), "9123         ", 1, true},
      {"insert drops the last cell", join(join(text("1234567890123"), {home, ins}), text("9")), "9123456789012", 1,
       true},
      {"insert off again", join(join(text("12"), {home, ins, ins}), text("3")), "32           ", 1, false},
      {"left stops at the first cell", join(join(text("12"), {left, left, left}), text("5")), "52           ", 1,
       false},
      {"right stops at the last cell", join(text("1"), std::vector<KeyEvent>(20, right)), "1            ", 12, false},
      {"typing stops at the last cell", text("12345678901234"), "1234567890124", 12, false},
      {"home and end", join(text("12"), {home, end}), "12           ", 2, false},
      {"end in an empty field", {end}, "             ", 0, false},
      {"end after a gap", join(join(text("1"), {right, right}), join(text("2"), {home, end})), "1  2         ", 4,
       false},
      {"other keys are ignored", join(text("a1,x"), {keys::Up, keys::Tab, keys::Alt('k')}), "1            ", 1,
       false},
  };
  for (const Case& c : cases) {
    HeadlessSession t;
    Program p(t.platform());
    for (const KeyEvent& k : c.keys) t.Press(k);
    // Looked at before Esc is queued, while the window and its cursor are still there.
    t.Check([&] {
      EXPECT_EQ(t.Text(kTop + 2, kFieldColumn, 13), c.field) << c.name;
      const CursorState at = t.platform().screen().cursor(0);
      EXPECT_EQ(at.row, kTop + 2) << c.name;
      EXPECT_EQ(at.column, kFieldColumn + c.pos) << c.name;
      EXPECT_EQ(t.platform().screen().cursorStart(), c.block ? 0 : 7) << c.name;
      EXPECT_EQ(t.platform().screen().cursorEnd(), 7) << c.name;
    });
    t.Press(keys::Esc);
    EXPECT_TRUE(t.Run([&](Platform&) { Calculator(p, kTop, kLeft, kAccent, kText); })) << c.name;
  }
}

TEST_F(CalculatorTest, TheFieldReadsAsANumber) {
  // How the field's text becomes a value: blanks inside or before the digits are skipped, so "1 2"
  // reads 12; a second point ends the number, so ".5.5" reads 0.5; and the tape rounds to two
  // places, 1.256 to 1.26.
  struct Case {
    std::vector<KeyEvent> keys;
    std::string shown;  // the tape's first row, columns left + 4 to left + 17
  } cases[] = {
      {{keys::Char('+')}, "          0.00"},                                           // empty reads 0
      {{keys::Char('1'), keys::Right, keys::Char('2'), keys::Char('+')}, "         12.00"},  // blanks pass
      {{keys::Right, keys::Right, keys::Char('7'), keys::Char('+')}, "          7.00"},    // leading blanks
      {{keys::Char('1'), keys::Char('.'), keys::Char('2'), keys::Char('5'), keys::Char('6'), keys::Char('=')},
       "          1.26"},
      {{keys::Char('.'), keys::Char('5'), keys::Char('.'), keys::Char('5'), keys::Char('+')}, "          0.50"},
  };
  for (const Case& c : cases) {
    HeadlessSession t;
    Program p(t.platform());
    for (const KeyEvent& k : c.keys) t.Press(k);
    // Starts one cell after the operator column, so the 14 cells hold the number alone.
    t.Check([&] { EXPECT_EQ(t.Text(kTop + 2, kLeft + 4, 14), c.shown); });
    t.Press(keys::Esc);
    EXPECT_TRUE(t.Run([&](Platform&) { Calculator(p, kTop, kLeft, kAccent, kText); }));
  }
}

TEST(InstallCalculator, SetsTheShellsCalculatorModule) {
  Modules modules;
  InstallCalculator(modules);
  // ASSERT rather than EXPECT, so that the test stops here and does not call an empty module
  // further down.
  ASSERT_TRUE(modules.calculator);
  HeadlessSession s;
  Program prog(s.platform());
  s.Type("6*7\r").Check([&] { EXPECT_EQ(s.Text(kTop + 4, kLeft + 3, 15), Tape("=", "42.00")); });
  s.Press(keys::Esc);
  // Goes through the installed module, not Calculator directly, so the 42.00 on the tape shows
  // that the hook reaches a working calculator with its arguments in the right order.
  EXPECT_TRUE(s.Run([&](Platform&) { modules.calculator(prog, kTop, kLeft, kAccent, kText); }));
}

}  // namespace
}  // namespace zeb
