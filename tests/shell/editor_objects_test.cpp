// The line and number editors as objects, fed one key at a time: what the
// field holds, where the cursor stands and whether the editor goes on or
// finishes after each script of keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;

constexpr int kRow = 5, kColumn = 10;

Key Scan(int code) { return Key::Scan(code); }

// Keys from a script: plain characters are typed keys, "<Name>" a
// named key, "<P:x>" the character x pasted.
std::vector<Key> KeysOf(std::string_view script) {
  struct Named {
    std::string_view name;
    Key key;
  };
  // Key::Text stands for a pasted character; Refused carries code 0 and PasteEnd a carriage
  // return, and the line editor answers both with the warning tune and no text.
  const std::vector<Named> named = {
      {"Left", Scan(kScanLeft)},         {"Right", Scan(kScanRight)},
      {"Home", Scan(kScanHome)},         {"End", Scan(kScanEnd)},
      {"Up", Scan(kScanUp)},             {"Down", Scan(kScanDown)},
      {"Ins", Scan(kScanIns)},           {"Del", Scan(kScanDel)},
      {"S-Tab", Scan(kScanShiftTab)},    {"C-Left", Scan(kScanCtrlLeft)},
      {"C-Right", Scan(kScanCtrlRight)}, {"C-End", Scan(kScanCtrlEnd)},
      {"A-C", Scan(AltScanFor('C'))},    {"A-R", Scan(AltScanFor('R'))},
      {"BS", Key::Char('\b')},          {"Tab", Key::Char('\t')},
      {"Enter", Key::Char('\r')},       {"Esc", Key::Char(0x1B)},
      {"F5", Key::Char(kKeyF5)},
      {"Refused", Key::Text(0)},         {"PasteEnd", Key::Text('\r')},
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    // A '<' is read as the start of a name, so a script cannot hold it as a plain typed key.
    if (script[i] != '<') {
      keys.push_back(Key::Char(static_cast<unsigned char>(script[i])));
      continue;
    }
    const size_t close = script.find('>', i);
    const std::string_view name = script.substr(i + 1, close - i - 1);
    i = close;
    if (name.starts_with("P:")) {
      keys.push_back(Key::Text(static_cast<unsigned char>(name[2])));
      continue;
    }
    bool found = false;
    for (const Named& n : named) {
      if (n.name == name) {
        keys.push_back(n.key);
        found = true;
      }
    }
    EXPECT_TRUE(found) << "no key named " << name;
  }
  return keys;
}

// An empty step means the editor wants more keys. Comparing these names rather than the steps
// makes a failed check readable.
std::string ResultName(EditStep step) {
  if (!step) return "go on";
  switch (*step) {
    case EditResult::kForward: return "forward";
    case EditResult::kBackward: return "backward";
    case EditResult::kEscape: return "escape";
    case EditResult::kClick: return "click";
    case EditResult::kTooLong: return "too long";
  }
  return "?";
}

struct LineCase {
  const char* name;
  LineField field;
  std::string start;
  std::string_view keys;
  std::string text;       // the editor's text after the keys
  int cursor;             // its cursor position in the field, from 1
  bool insert;
  EditStep result;        // what the last key (or Begin, without keys) gave
  size_t tunes = 0;
};

TEST(LineEditorState, KeysInTextCursorAndResultOut) {
  const EditStep goOn, fwd = EditResult::kForward, back = EditResult::kBackward;
  // Reaching the position after the field's last one finishes the edit: with maxLength 3, typing
  // abc puts the cursor at 4 and gives forward, while X over a full abc only reaches 2 and goes
  // on. In insert mode it is the full field that finishes, wherever the cursor is: X before abc
  // with maxLength 4 gives Xabc, cursor 2, forward.
  const LineCase cases[] = {
      {"typing fills the field and finishes on its last character", {.maxLength = 3}, "", "abc", "abc", 4, false, fwd},
      {"typing over a full field goes on before its last position", {.maxLength = 3}, "abc", "X", "Xbc", 2, false, goOn},
      {"typing at the last position of a full field finishes", {.maxLength = 3}, "abc", "<Right><Right>Z", "abZ", 4,
       false, fwd},
      {"End in a full field leaves it", {.maxLength = 3}, "abc", "<End>", "abc", 4, false, fwd},
      {"End in a field with room stays in it", {.maxLength = 4}, "abc", "<End>", "abc", 4, false, goOn},
      {"Right beyond the text types after a blank", {.maxLength = 5}, "ab", "<End><Right>X", "ab X", 5, false, goOn},
      {"Right beyond the field finishes", {.maxLength = 3}, "a", "<Right><Right><Right>", "a", 4, false, fwd},
      {"Ins in a full field is refused", {.maxLength = 3}, "abc", "<Ins>X", "Xbc", 2, false, goOn},
      {"Ins at the end of the text is refused", {.maxLength = 6}, "abc", "<End><Ins>", "abc", 4, false, goOn},
      {"insert mode stays on within the text", {.maxLength = 6}, "abc", "<Ins><Right><Right>", "abc", 3, true, goOn},
      {"insert mode ends when the cursor passes the text", {.maxLength = 6}, "abc", "<Ins><End>X", "abcX", 5, false,
       goOn},
      {"typing in insert mode keeps it on", {.maxLength = 6}, "ab", "<Right><Ins>X", "aXb", 3, true, goOn},
      {"insert mode that fills the field finishes mid-field", {.maxLength = 4}, "abc", "<Ins>X", "Xabc", 2, true, fwd},
      {"Ins twice is overwrite again", {.maxLength = 6}, "abc", "<Ins><Ins>X", "Xbc", 2, false, goOn},
      {"Alt+C in insert mode ends it", {.maxLength = 6}, "abc", "<Ins><A-C>", "", 1, false, goOn},
      {"Alt+R after Alt+C restores the text passed in", {.maxLength = 6}, "abc", "X<A-C>Y<A-R>", "abc", 1, false, goOn},
      {"Del at the end of the text does nothing", {.maxLength = 6}, "abc", "<End><Del>", "abc", 4, false, goOn},
      {"Backspace in the middle takes the character before", {.maxLength = 6}, "abc", "<Right><Right><BS>", "ac", 2,
       false, goOn},
      {"Backspace beyond the text only moves", {.maxLength = 6}, "ab", "<End><Right><BS>", "ab", 3, false, goOn},
      {"Ctrl+End at the start empties the text", {.maxLength = 6}, "abc", "<C-End>", "", 1, false, goOn},
      {"Ctrl+Right on the last word does not move", {.maxLength = 8}, "ab cd", "<C-Right><C-Right>", "ab cd", 4, false,
       goOn},
      {"Ctrl+Left passes several blanks", {.maxLength = 8}, "ab   cd", "<End><C-Left><C-Left>", "ab   cd", 1, false,
       goOn},
      {"Ctrl+Left at the start does nothing", {.maxLength = 8}, "ab", "<C-Left>", "ab", 1, false, goOn},
      {"Left at the start goes back", {.maxLength = 8}, "ab", "X<Left><Left>", "Xb", 1, false, back},
      {"digits only refuses a letter without moving", {.maxLength = 5, .digitsOnly = true}, "", "1a", "1", 2, false,
       goOn, 1},
      {"digits only refuses a pasted letter too", {.maxLength = 5, .digitsOnly = true}, "", "<P:x>2", "2", 2, false,
       goOn, 1},
      {"upper case changes a to z only", {.maxLength = 5, .upperCase = true}, "", "a1<P:\x82>z", "A1\x82Z", 5, false,
       goOn},
      {"upper case comes before the digit check", {.maxLength = 5, .digitsOnly = true, .upperCase = true}, "", "b",
       "", 1, false, goOn, 1},
      {"a refused character and a pasted line end type nothing", {.maxLength = 5}, "", "a<Refused><PasteEnd>b", "ab",
       3, false, goOn, 2},
      {"command codes and control characters type nothing", {.maxLength = 5}, "", "<F5>\x11" "a", "a", 2, false, goOn},
      {"a field of no characters finishes at once", {.maxLength = 0}, "", "", "", 1, false, fwd},
      {"a text longer than its field is not edited", {.maxLength = 2}, "abc", "", "abc", 1, false,
       EditResult::kTooLong},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    Program prog(s.platform());
    // Set before the editor is made, since no position is passed to it: the editor draws its field
    // where the cursor stands.
    s.platform().screen().SetCursor(-1, kRow, kColumn);
    std::string text = c.start;
    LineField field = c.field;
    // 0x70 differs from 7, the attribute of cells not yet drawn, so the attribute checks can tell
    // a drawn field from an untouched screen.
    field.attr = 0x70;
    LineEditorState editor(prog, text, field);
    // Begin can already finish: a field of 0 characters gives forward and a text longer than its
    // field gives kTooLong. With an empty script this is the step that is checked.
    EditStep step = editor.Begin();
    const std::vector<Key> keys = KeysOf(c.keys);
    for (size_t i = 0; i < keys.size(); ++i) {
      // A result may come only from the last key of a script. ASSERT_FALSE leaves the whole test,
      // so the cases after a failing one do not run.
      ASSERT_FALSE(step) << "finished (" << ResultName(step) << ") before key " << i;
      step = editor.Key(keys[i]);
    }
    EXPECT_EQ(ResultName(step), ResultName(c.result));
    EXPECT_EQ(editor.Cursor(), c.cursor);
    EXPECT_EQ(editor.InsertMode(), c.insert);
    // Refused characters sound the tune, one each, but a refused Ins is silent: both cases of it
    // expect 0.
    EXPECT_EQ(s.backend().tunes.size(), c.tunes);
    // An empty step compares unequal to kTooLong, so this branch is only for a text that was
    // turned down. The checks after it need a drawn field.
    if (step == EditResult::kTooLong) {
      EXPECT_EQ(text, c.start);
      EXPECT_EQ(s.Text(kRow, kColumn, 4), "    ");  // nothing drawn
      EXPECT_EQ(s.Attr(kRow, kColumn), 7);
      continue;
    }
    EXPECT_EQ(editor.Text(), c.text);
    // The caller's text changes only when the editor finishes.
    EXPECT_EQ(text, step ? c.text : c.start);
    std::string shown = c.text;
    // Padding to the full width checks that freed cells are blanked too: after Alt+C on abc with
    // maxLength 6 the screen must show six blanks.
    shown.resize(static_cast<size_t>(c.field.maxLength), ' ');
    EXPECT_EQ(s.Text(kRow, kColumn, c.field.maxLength), shown);
    // With maxLength 0 the last cell would work out as column 9, which is left of the field and
    // not drawn by the editor.
    if (c.field.maxLength > 0) {
      EXPECT_EQ(s.Attr(kRow, kColumn + c.field.maxLength - 1), 0x70);
    }
    const CursorState cursor = s.platform().screen().cursor(-1);
    EXPECT_EQ(s.platform().screen().cursorVisible(), !step);
    if (!step) {
      EXPECT_EQ(cursor.column, kColumn + c.cursor - 1);
    }
  }
}

// Once finished, the editor repeats its first result and leaves text and screen alone. A typed
// character, the clearing command and a click are tried after Esc, since each of them would have
// an effect on an editor still running.
TEST(LineEditorState, KeysAfterAResultChangeNothing) {
  HeadlessSession s;
  Program prog(s.platform());
  s.platform().screen().SetCursor(-1, kRow, kColumn);
  std::string text = "ab";
  LineEditorState editor(prog, text, {.maxLength = 4});
  ASSERT_FALSE(editor.Begin());
  ASSERT_EQ(editor.Key(Key::Char(0x1B)), EditResult::kEscape);
  EXPECT_EQ(editor.Key(Key::Char('X')), EditResult::kEscape);
  EXPECT_EQ(editor.Key(Scan(AltScanFor('C'))), EditResult::kEscape);
  EXPECT_EQ(editor.Click({8, 8}), EditResult::kEscape);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(s.Text(kRow, kColumn, 4), "ab  ");
}

// By default a click hands back the text passed in, so the X typed here is lost and the caller
// keeps ab; with keepOnClick it gets Xb. Either way the place of the click goes out through the
// field's click pointer, so its target must still exist when the click comes.
TEST(LineEditorState, AClickKeepsTheTextPassedInUnlessTheFieldSaysOtherwise) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keepOnClick" : "text unchanged");
    HeadlessSession s;
    Program prog(s.platform());
    s.platform().screen().SetCursor(-1, kRow, kColumn);
    std::string text = "ab";
    ClickPosition at;
    LineEditorState editor(prog, text, {.maxLength = 4, .click = &at, .keepOnClick = keep});
    ASSERT_FALSE(editor.Begin());
    ASSERT_FALSE(editor.Key(Key::Char('X')));
    EXPECT_EQ(editor.Click({24, 80}), EditResult::kClick);
    EXPECT_EQ(text, keep ? "Xb" : "ab");
    EXPECT_EQ(at.x, 24);
    EXPECT_EQ(at.y, 80);
    EXPECT_FALSE(s.platform().screen().cursorVisible());
  }
}

struct NumberCase {
  const char* name;
  int width;
  double value;
  std::string_view keys;
  std::string field;  // the field as shown after the keys
  int cursor;
  // True while keys replace what is under the cursor, false while digits enter from the right and
  // push the others left.
  bool overwriting;
  EditStep result;
  // Typed digits reach the caller only when the editor finishes, but Alt+C sets the value to 0 at
  // once: 45, Alt+C, then 12 shows 12 in the field while the caller has 0.
  double valueOut;    // the caller's value after the keys
};

TEST(NumberEditorState, KeysInFieldCursorAndResultOut) {
  const EditStep goOn, fwd = EditResult::kForward;
  // A positive value starts in overwriting mode on its first digit: 123 in width 5 fills places 3
  // to 5 with the cursor on 3, so a blank there leaves 23 and moves to 4. A value of 0 shows as
  // blanks and, like a negative one, enters from the right: -5 in width 4 keeps the cursor on 4,
  // and typing 3 gives -53. A minus needs a blank in the place before the cursor: after 3 it
  // types, after 12 it is refused.
  const NumberCase cases[] = {
      {"a width of 0 is a width of 1", 0, 0, "7", "7", 2, false, fwd, 7},
      {"a value wider than the field is not edited", 3, 12345, "", "   ", 1, false, EditResult::kTooLong, 12345},
      {"a negative value enters from the right", 4, -5, "3", " -53", 4, false, goOn, -5},
      {"a second minus is refused", 5, 0, "-3-", "   -3", 5, false, goOn, 0},
      {"a minus after one digit types (the place before the cursor is blank)", 5, 0, "3-", "   3-", 5, false, goOn,
       0},
      {"a minus after two digits is refused", 5, 0, "12-", "   12", 5, false, goOn, 0},
      {"Left on a blank stays and turns to overwriting", 3, 0, "<Left>", "   ", 3, true, goOn, 0},
      {"Left then a digit in an empty field fills the last place and leaves it", 3, 0, "<Left>5", "  5", 4, true, fwd,
       5},
      {"Del at the last place after a blank leaves the field", 3, 0, "<Del>", "   ", 4, false, fwd, 0},
      {"Del after a digit does nothing", 5, 123, "<Right><Del>", "  123", 4, true, goOn, 123},
      {"a blank after a digit does nothing", 5, 123, "<Right> ", "  123", 4, true, goOn, 123},
      {"a blank on the first digit blanks it and moves on", 5, 123, " ", "   23", 4, true, goOn, 123},
      {"Backspace moves left over a digit", 5, 123, "<Right><BS>", "  123", 3, true, goOn, 123},
      {"Right beyond the field finishes", 4, 45, "<Right><Right>", "  45", 5, true, fwd, 45},
      {"Alt+C empties the field and enters from the right", 4, 45, "<A-C>", "    ", 4, false, goOn, 0},
      {"Alt+C then digits", 4, 45, "<A-C>12", "  12", 4, false, goOn, 0},
      {"filling from the right finishes", 3, 0, "123", "123", 4, false, fwd, 123},
      {"Esc takes what the field reads", 5, 7, "<A-C>9<Esc>", "    9", 5, false, EditResult::kEscape, 9},
      {"Shift+Tab goes back", 5, 7, "<S-Tab>", "    7", 5, true, EditResult::kBackward, 7},
      {"letters and command codes are ignored", 5, 0, "x<F5>8", "    8", 5, false, goOn, 0},
      {"a pasted digit types", 5, 0, "<P:4>", "    4", 5, false, goOn, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    Program prog(s.platform());
    s.platform().screen().SetCursor(-1, kRow, kColumn);
    double value = c.value;
    NumberEditorState editor(prog, value, {.width = c.width, .attr = 0x70});
    EditStep step = editor.Begin();
    const std::vector<Key> keys = KeysOf(c.keys);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_FALSE(step) << "finished (" << ResultName(step) << ") before key " << i;
      step = editor.Key(keys[i]);
    }
    EXPECT_EQ(ResultName(step), ResultName(c.result));
    EXPECT_EQ(value, c.valueOut);
    // Follows the editor's rule that a width of 0 counts as 1, so that the one-cell field can be
    // compared with the screen.
    const int width = c.width == 0 ? 1 : c.width;
    EXPECT_EQ(s.Text(kRow, kColumn, width), c.field);
    // The screen checks run for a refused value too: 12345 in width 3 leaves blank cells in
    // attribute 7.
    EXPECT_EQ(s.Attr(kRow, kColumn), step == EditResult::kTooLong ? 7 : 0x70);
    if (step == EditResult::kTooLong) continue;
    EXPECT_EQ(editor.Field(), c.field);
    EXPECT_EQ(editor.Cursor(), c.cursor);
    EXPECT_EQ(editor.Overwriting(), c.overwriting);
    const CursorState cursor = s.platform().screen().cursor(-1);
    EXPECT_EQ(s.platform().screen().cursorVisible(), !step);
    if (!step) {
      EXPECT_EQ(cursor.column, kColumn + c.cursor - 1);
    }
  }
}

}  // namespace
}  // namespace zeb
