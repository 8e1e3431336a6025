/*
 * Drives the line editor and the number editor with scripted keys in a headless session, then
 * checks the exit code, the edited value and the screen. A test first queues its keys, clicks and
 * checks on the session; RunLine or RunNumber then places the cursor and starts the editor, which
 * consumes that queue. Checks queued between keys see the screen while the editor is still open,
 * whereas the expectations after the run see what it left behind. The lock key and Alt key tests
 * call their functions directly, with no script.
 */
#include "shell/editors.h"

#include <gtest/gtest.h>

#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Short forms for the case tables, whose names speak of them as codes 0, 1 and 2.
constexpr EditResult kFwd = EditResult::kForward, kBack = EditResult::kBackward, kEsc = EditResult::kEscape;

struct LineResult {
  std::string text;
  // Starts as a code that no ordinary finish gives, so an editor that never returned cannot pass
  // for one that went forward.
  EditResult exit = EditResult::kTooLong;
  int column = 0;  // cursor column when the editor returned (before it hid it)
};

// Runs the line editor at row 5, column 10 on `start`.
LineResult RunLine(HeadlessSession& s, std::string start, int maxLength, bool digits = false, bool upper = false) {
  LineResult r;
  s.Run([&](Platform& p) {
    Program prog(p);
    // The options carry no position: the editor puts its field where the cursor stands, so this
    // has to come before the call.
    p.screen().SetCursor(-1, 5, 10);
    r.text = start;
    r.exit = LineEditor(prog, r.text, {.maxLength = maxLength, .attr = 0x70, .digitsOnly = digits, .upperCase = upper});
  });
  return r;
}

TEST(LineEditor, FinishesByItselfWhenTheFieldFills) {
  HeadlessSession s;
  // The fifth letter fills the field and ends the editor without Enter, so the "X" is left over
  // and must not reach the text.
  s.Type("abcde").Type("X");
  LineResult r = RunLine(s, "", 5);
  EXPECT_EQ(r.exit, EditResult::kForward);
  EXPECT_EQ(r.text, "abcde");
  // Reads one column more than the field has, to show that nothing was written behind it.
  EXPECT_EQ(s.Text(5, 10, 6), "abcde ");
  EXPECT_EQ(s.Attr(5, 14), 0x70);
}

TEST(LineEditor, KeysAndExitCodes) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyEvent> keys;
    std::string text;
    EditResult exit;
  } cases[] = {
      {"Enter keeps the text", "abc", {keys::Enter}, "abc", kFwd},
      {"Esc gives code 2 with the text as edited", "abc", {keys::End, keys::Char('d'), keys::Esc}, "abcd", kEsc},
      {"Up gives code 1", "abc", {keys::Up}, "abc", kBack},
      {"Shift+Tab gives code 1", "abc", {keys::ShiftTab}, "abc", kBack},
      {"Left at the first position gives code 1", "abc", {keys::Left}, "abc", kBack},
      {"Tab and Down give code 0", "abc", {keys::Tab}, "abc", kFwd},
      {"overwrite at the start", "abc", {keys::Char('X'), keys::Enter}, "Xbc", kFwd},
      {"Del removes under the cursor", "abc", {keys::Right, keys::Del, keys::Enter}, "ac", kFwd},
      {"Backspace removes before the cursor", "abc", {keys::End, keys::Backspace, keys::Enter}, "ab", kFwd},
      {"Backspace at the start does nothing", "abc", {keys::Backspace, keys::Enter}, "abc", kFwd},
      {"Ctrl+End cuts the rest", "abcdef", {keys::Right, keys::Right, keys::CtrlEnd, keys::Enter}, "ab", kFwd},
      {"insert mode pushes the tail right", "abc", {keys::Right, keys::Ins, keys::Char('X'), keys::Enter}, "aXbc", kFwd},
      {"Ins at the end of the text is refused", "abc", {keys::End, keys::Ins, keys::Char('X'), keys::Home,
                                                         keys::Char('Y'), keys::Enter}, "YbcX", kFwd},
      {"Alt+C clears", "abc", {keys::Alt('C'), keys::Char('z'), keys::Enter}, "z", kFwd},
      {"Alt+R restores", "abc", {keys::Char('X'), keys::Alt('R'), keys::Enter}, "abc", kFwd},
      {"End then typing appends", "ab", {keys::End, keys::Char('c'), keys::Enter}, "abc", kFwd},
      {"Right past the field finishes", "ab", {keys::Right, keys::Right, keys::Right, keys::Right, keys::Right, keys::Right}, "ab", kFwd},
      {"control characters are ignored", "ab", {keys::Ctrl('q'), keys::Enter}, "ab", kFwd},
  };
  for (const Case& c : cases) {
    // A new session for each case, so that no keys, screen contents or insert mode carry over from
    // the one before.
    HeadlessSession s;
    for (KeyEvent k : c.keys) s.Press(k);
    // The field is 6 wide, which is why six presses of Right from the first position leave it. In
    // the refused Ins case "X" is appended to give "abcX", and "Y" at Home then overwrites the
    // "a"; with insert mode on, the result would be "YabcX".
    LineResult r = RunLine(s, c.start, 6);
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.exit, c.exit) << c.name;
  }
}

TEST(LineEditor, CtrlLeftAndCtrlRightMoveByWords) {
  // "ab cd": from after the last letter, Ctrl+Left lands on "c", then on "a".
  HeadlessSession s;
  // "X" replaces the "c" and leaves the cursor on "d". Left steps back onto the "X", the start of
  // its word, so the next Ctrl+Left goes on to "a", where "Y" is typed.
  s.Press(keys::End).Press(keys::CtrlLeft).Type("X").Press(keys::Left).Press(keys::CtrlLeft).Type("Y");
  // From the "b" of "Yb Xd", Ctrl+Right lands on the "X", which "Z" overwrites.
  s.Press(keys::CtrlRight).Type("Z").Press(keys::Enter);
  LineResult r = RunLine(s, "ab cd", 8);
  EXPECT_EQ(r.text, "Yb Zd");
}

TEST(LineEditor, DigitsOnlyRefusesOtherCharactersWithTheWarning) {
  HeadlessSession s;
  s.Type("1a2").Press(keys::Enter);
  LineResult r = RunLine(s, "", 5, true);
  EXPECT_EQ(r.text, "12");
  // One refused letter gives one tune, and editing goes on with the "2". The assertion also guards
  // the index on the next line.
  ASSERT_EQ(s.backend().tunes.size(), 1u);
  EXPECT_EQ(s.backend().tunes[0], (std::vector<std::pair<int, int>>{{41, 2}, {37, 2}}));
}

TEST(LineEditor, UpperCaseAndTooLongText) {
  HeadlessSession s;
  s.Type("abc").Press(keys::Enter);
  LineResult r = RunLine(s, "", 5, false, true);
  EXPECT_EQ(r.text, "ABC");
  HeadlessSession t;
  // Six characters do not fit a field of 5: the editor returns at once, needing no keys, and
  // leaves the text whole instead of cutting it.
  LineResult tooLong = RunLine(t, "abcdef", 5);
  EXPECT_EQ(tooLong.text, "abcdef");
  EXPECT_EQ(tooLong.exit, EditResult::kTooLong);  // nothing edited
}

TEST(LineEditor, LeftClickFinishesWithCode5AndTheTextUnchanged) {
  HeadlessSession s;
  // The typed "xy" is dropped by the click, unlike Esc, which hands back the text as edited.
  s.Type("xy").Click(12, 30);
  std::string text = "ab";
  EditResult exit = EditResult::kTooLong;
  ClickPosition click;
  s.Run([&](Platform& p) {
    Program prog(p);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    p.screen().SetCursor(-1, 5, 10);
    exit = LineEditor(prog, text, {.maxLength = 5, .click = &click});
  });
  EXPECT_EQ(exit, EditResult::kClick);
  EXPECT_EQ(text, "ab");
  // The click is reported in pixels counted from 0, with 8 to a character cell: column 30 gives 29
  // * 8 = 232 and row 12 gives 11 * 8 = 88.
  EXPECT_EQ(click.x, 29 * 8);
  EXPECT_EQ(click.y, 11 * 8);
}

struct NumberResult {
  double value = 0;
  EditResult exit = EditResult::kTooLong;
};

NumberResult RunNumber(HeadlessSession& s, double value, int width) {
  // The start value goes in through the same field that the editor changes in place.
  NumberResult r{value, EditResult::kTooLong};
  s.Run([&](Platform& p) {
    Program prog(p);
    p.screen().SetCursor(-1, 7, 20);
    r.exit = NumberEditor(prog, r.value, {.width = width, .attr = 0x70});
  });
  return r;
}

TEST(NumberEditor, EntersFromTheRight) {
  HeadlessSession s;
  std::string shown;
  // The check sits before Enter so that it reads the field while the editor is open: the digits
  // stand at the right edge of columns 20 to 26.
  s.Type("25").Check([&] { shown = s.Text(7, 20, 7); }).Press(keys::Enter);
  NumberResult r = RunNumber(s, 0, 7);
  EXPECT_EQ(shown, "     25");
  EXPECT_EQ(r.value, 25);
  EXPECT_EQ(r.exit, EditResult::kForward);
}

TEST(NumberEditor, OverwritesFromTheFirstDigitOfAValue) {
  HeadlessSession s;
  int cursorColumn = 0;
  // Runs before any digit is taken, so it sees where the editor first puts the cursor.
  s.Check([&] { cursorColumn = s.platform().screen().cursor(-1).column; }).Type("72");
  // "  60" fills columns 20 to 23. The "7" and "2" overwrite columns 22 and 23, and the cursor
  // then leaves the field, which finishes it without Enter.
  NumberResult r = RunNumber(s, 60, 4);
  EXPECT_EQ(cursorColumn, 22);  // on the "6" of "  60"
  EXPECT_EQ(r.value, 72);
  EXPECT_EQ(r.exit, EditResult::kForward);  // moving beyond the field finished it
}

TEST(NumberEditor, FinishesWhenFilledFromTheRight) {
  HeadlessSession s;
  // Three digits fill the field of width 3, so the "4" is not taken.
  s.Type("1234");
  NumberResult r = RunNumber(s, 0, 3);
  EXPECT_EQ(r.value, 123);
  EXPECT_EQ(r.exit, EditResult::kForward);
}

TEST(NumberEditor, OtherKeys) {
  struct Case {
    const char* name;
    double start;
    int width;
    std::vector<KeyEvent> keys;
    double value;
    EditResult exit;
  } cases[] = {
      {"Esc keeps what the field reads", 0, 5, {keys::Char('4'), keys::Esc}, 4, kEsc},
      {"Up gives code 1", 12, 5, {keys::Up}, 12, kBack},
      {"Alt+C clears to 0", 12, 5, {keys::Alt('C'), keys::Char('7'), keys::Enter}, 7, kFwd},
      {"minus first", 0, 5, {keys::Char('-'), keys::Char('3'), keys::Enter}, -3, kFwd},
      {"letters are ignored", 0, 5, {keys::Char('x'), keys::Char('8'), keys::Enter}, 8, kFwd},
      {"blank acts as Del at the first digit", 45, 4, {keys::Char(' '), keys::Enter}, 5, kFwd},
      {"Left then digit overwrites", 45, 4, {keys::Right, keys::Left, keys::Char('9'), keys::Enter}, 95, kFwd},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    for (KeyEvent k : c.keys) s.Press(k);
    // The editor starts on the first digit of a value that is not 0. So a blank deletes the "4" of
    // 45 and leaves 5, while Right and Left come back to that "4" for the "9" to replace, giving
    // 95.
    NumberResult r = RunNumber(s, c.start, c.width);
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(r.exit, c.exit) << c.name;
  }
}

TEST(LockKeys, ShownOnlyWhenTheyChange) {
  HeadlessSession s;
  Program prog(s.platform());
  ShowLockKeys(prog);
  EXPECT_EQ(s.Text(25, 69, 5), "     ");
  // The second flag is Caps Lock and the third Num Lock, as the labels below show.
  s.platform().keyboard().SetModifiers(ModifierEvent{false, true, true});
  EXPECT_EQ(s.Text(25, 69, 5), "     ");  // not before the next editor loop
  // The labels follow the keyboard state only when this is called; the change of state itself
  // draws nothing.
  ShowLockKeys(prog);
  EXPECT_EQ(s.Text(25, 69, 5), " CAP ");
  EXPECT_EQ(s.Attr(25, 69), 112);
  EXPECT_EQ(s.Text(25, 75, 5), " NUM ");
  s.platform().keyboard().SetModifiers(ModifierEvent{false, false, true});
  ShowLockKeys(prog);
  // Switching Caps Lock off has to clear both the label and its attribute, or a bar of 112 would
  // stay on the row. The NUM label is left alone.
  EXPECT_EQ(s.Text(25, 69, 5), "     ");
  EXPECT_EQ(s.Attr(25, 69), 7);
  EXPECT_EQ(s.Text(25, 75, 5), " NUM ");
}

TEST(AltKeys, LettersAndDigitsOfScanCodes) {
  EXPECT_EQ(AltKeyChar(22), 'U');
  EXPECT_EQ(AltKeyChar(50), 'M');
  EXPECT_EQ(AltKeyChar(35), 'H');
  EXPECT_EQ(AltKeyChar(26), 0);  // a blank of the table
  // This is the character '0', not the number 0 that stands for a code without a letter or digit.
  EXPECT_EQ(AltKeyChar(129), '0');
  EXPECT_EQ(AltKeyChar(72), 0);
}

}  // namespace
}  // namespace zeb
