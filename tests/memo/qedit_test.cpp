/*
 * Runs the memo editor without a real terminal and compares the resulting lines, cursor and screen
 * cells with literal expectations. A test first queues keys and Check callbacks in a
 * HeadlessSession, then calls RunEditor, which plays them in order; a callback therefore sees the
 * screen as the keys queued before it left it. The script has to end with an Esc that leaves the
 * editor, or RunEditor reports a failure. Most editing tests are tables handed to RunCases, which
 * adds that Esc and compares the whole array, not just the lines a case mentions.
 */
#include "memo/qedit.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <string>
#include <vector>

#include "memo/memo_text.h"
#include "platform/keyboard.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Ends a paragraph when it is the last character of a memo line. It takes up a column of its own
// and is drawn as byte 255, which is why screen checks expect \xFF after such a line.
const std::string HR(1, kHardReturn);

// Keys without a character: the first member is 0 and the scan code alone tells them apart.
constexpr KeyEvent ShiftLeft{0, kScanShiftLeft}, ShiftRight{0, kScanShiftRight}, ShiftDown{0, kScanShiftDown},
    ShiftEnd{0, kScanShiftEnd}, ShiftIns{0, kScanShiftIns}, CtrlHome{0, kScanCtrlHome}, CtrlPgUp{0, kScanCtrlPgUp};

// A memo as the memo command hands it over: element 0 unused, lines 1 to 20.
struct Memo {
  std::vector<std::string> lines = std::vector<std::string>(21);
  // These values differ from the ones the editor writes back (74, 20, 65, 1, 7 and 3), so the
  // geometry test can tell an assigned argument from an untouched one.
  int width = 0, height = 0, margin = 70, frame = 0, colour = 23, action = 1;
};

Memo MemoOf(std::vector<std::string> text, size_t size = 21) {
  Memo m;
  m.lines.assign(size, "");
  for (size_t i = 0; i < text.size() && i + 1 < size; ++i) m.lines[i + 1] = text[i];
  return m;
}

// The memo lines 1 .. n.
std::vector<std::string> Lines(const Memo& m, size_t n) {
  // n must not exceed the number of memo lines (lines.size() - 1), since the end iterator is not
  // checked.
  return std::vector<std::string>(m.lines.begin() + 1, m.lines.begin() + 1 + static_cast<long>(n));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A key pressed n times.
struct Times {
  KeyEvent key;
  int n;
};
using Steps = std::vector<std::variant<KeyEvent, std::string, Times>>;

// Queues keys; a std::string element types its bytes.
void Script(HeadlessSession& s, const Steps& steps) {
  // A literal such as "QQ" in a step list becomes the string alternative. Once the two get_if
  // calls have ruled out a key and a repeated key, std::get can only find that string.
  for (const auto& step : steps) {
    if (const KeyEvent* k = std::get_if<KeyEvent>(&step)) s.Press(*k);
    else if (const Times* t = std::get_if<Times>(&step))
      for (int i = 0; i < t->n; ++i) s.Press(t->key);
    else s.Type(std::get<std::string>(step));
  }
}

// Runs the editor with the frame's corner at row 2, column 3, as the memo
// command places it. `before` runs on the program before the editor.
void RunEditor(HeadlessSession& s, Memo& m, const std::function<void(Program&)>& before = {}) {
  const bool done = s.Run([&](Platform& p) {
    Program prog(p);
    if (before) before(prog);
    // The editor takes its frame corner from the cursor, so this has to follow `before`, which may
    // print and move the cursor.
    p.screen().SetCursor(-1, 2, 3);
    QEdit(prog, m.lines, m.width, m.height, m.margin, m.frame, m.colour, m.action);
  });
  EXPECT_TRUE(done) << "the editor was still waiting for keys";
}

struct EditCase {
  const char* name;
  std::vector<std::string> start;
  Steps steps;  // Esc is added
  // Exact contents, trailing blanks included. The lines after these must be empty strings, not
  // blanks.
  std::vector<std::string> result;  // lines 1 .. result.size()
};

void RunCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    // A fresh session and program for each case keep insert mode, a captured block or unread keys
    // from reaching the next one.
    HeadlessSession s;
    Memo m = MemoOf(c.start);
    Script(s, c.steps);
    // While a block is marked, Esc only drops the mark. A case must therefore not end on a marking
    // key, or this Esc would leave the editor running.
    s.Press(keys::Esc);
    RunEditor(s, m);
    EXPECT_EQ(Lines(m, c.result.size()), c.result) << c.name;
    // Catches a copy left behind below the text, for example when joining two lines fails to clear
    // the lower one.
    for (size_t i = c.result.size() + 1; i < m.lines.size(); ++i)
      EXPECT_EQ(m.lines[i], "") << c.name << ": line " << i;
  }
}

TEST(QEdit, FixedGeometryFrameRulerAndLabel) {
  HeadlessSession s;
  Memo m = MemoOf({"first line" + HR, "second"});
  s.Check([&] {
    // The frame covers rows 2 to 23 and columns 3 to 78: 20 text rows and 74 text columns plus a
    // border on each side. Line n is on row 2 + n, text column c on screen column 3 + c.
    EXPECT_EQ(s.Text(2, 3, 1), "\xDA");
    EXPECT_EQ(s.Text(2, 78, 1), "\xBF");
    EXPECT_EQ(s.Text(23, 3, 1), "\xC0");
    EXPECT_EQ(s.Text(23, 78, 1), "\xD9");
    EXPECT_EQ(s.Text(12, 3, 1), "\xB3");
    EXPECT_EQ(s.Text(12, 78, 1), "\xB3");
    EXPECT_EQ(s.Text(23, 4, 1), "\xC4");
    EXPECT_EQ(s.Attr(2, 3), 7);
    // The ruler over the text columns 4 to 77: text column c shows ruler
    // position c + 1.
    EXPECT_EQ(s.Text(2, 4, 11), "\x10\xC2\xC2\xC2\xC5\xC2\xC2\xC2\xC2" "1\xC2");
    EXPECT_EQ(s.Text(2, 3 + 20, 1), "2");
    // The margin mark is ruler position 66, so it stands above text column 65, the last one before
    // the margin.
    EXPECT_EQ(s.Text(2, 3 + 65, 1), "\x11");
    EXPECT_EQ(s.Text(2, 3 + 74, 1), "\xC2");
    EXPECT_EQ(s.Attr(2, 4), 112);
    EXPECT_EQ(s.Attr(2, 77), 112);
    EXPECT_EQ(s.Text(23, 33, 16), "[  ESC - EXIT  ]");
    EXPECT_EQ(s.Attr(23, 33), 7);
    // Ten letters, the paragraph end drawn as \xFF, then the blank that fills the rest of the row.
    EXPECT_EQ(s.Text(3, 4, 12), "first line\xFF ");
    EXPECT_EQ(s.Text(4, 4, 6), "second");
    EXPECT_EQ(s.Attr(3, 4), 7);
    EXPECT_EQ(s.Text(22, 4, 74), std::string(74, ' '));
    const CursorState c = s.platform().screen().cursor(-1);
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.column, 4);
  });
  s.Press(keys::Esc);
  RunEditor(s, m);
  // The editor receives these by reference and replaces what the caller passed in.
  EXPECT_EQ(m.width, 74);
  EXPECT_EQ(m.height, 20);
  EXPECT_EQ(m.margin, 65);
  EXPECT_EQ(m.frame, 1);
  EXPECT_EQ(m.colour, 7);
  EXPECT_EQ(m.action, 3);
}

TEST(QEdit, EscRestoresTheScreenOnlyForActionZero) {
  for (int action : {0, 1}) {
    HeadlessSession s;
    Memo m = MemoOf({"text"});
    m.action = action;
    s.Press(keys::Esc);
    RunEditor(s, m, [](Program& prog) {
      Platform& p = prog.platform;
      p.screen().SetCursor(-1, 1, 1);
      // 2000 cells fill the 80 by 25 screen, so a cell the editor has drawn on or restored can be
      // told from one it never touched.
      PrintAttr(p, std::string(2000, '\xDB'), 23, -1);
    });
    if (action == 0) {
      EXPECT_EQ(s.Text(2, 3, 76), std::string(76, '\xDB')) << action;
      EXPECT_EQ(s.Text(3, 4, 4), "\xDB\xDB\xDB\xDB") << action;
      EXPECT_EQ(s.Attr(2, 4), 23) << action;
    } else {
      EXPECT_EQ(s.Text(2, 3, 1), "\xDA") << action;
      EXPECT_EQ(s.Text(3, 4, 4), "text") << action;
    }
    EXPECT_EQ(s.Text(1, 1, 80), std::string(80, '\xDB')) << "outside the frame, action " << action;
    // action holds 3 after both runs, so the choice to restore must rest on the value passed in,
    // taken before it is overwritten.
    EXPECT_EQ(m.action, 3);
  }
}

// Exactly fills a line up to margin 65, its last blank included, so one more letter has to wrap.
const std::string kWords13 = Repeat("abcd ", 13);  // 65 characters

TEST(QEdit, TypingAndWrapping) {
  // A line wraps once its text passes column 65, and the whole last word moves. With 12 groups (60
  // characters) plus "wxyz", inserting "QQ" makes 66, so "wxyz" goes down and a blank joins it to
  // "next words". If the moved word carries a paragraph end it gets a line of its own and the
  // lines below shift. A word with no blank before it has no place to break and stays.
  RunCases({
      {"typing past the margin moves the last word down", {}, {kWords13 + "efgh"}, {kWords13, "efgh"}},
      {"a 70-character word stays on its line", {}, {std::string(70, 'x')}, {std::string(70, 'x')}},
      {"a word reaching past the margin moves whole",
       {},
       {Repeat("abcd ", 12) + "wxyzQR"},
       {Repeat("abcd ", 12), "wxyzQR"}},
      {"insert mode pushes the last word in front of the next line",
       {Repeat("abcd ", 12) + "wxyz", "next words"},
       {keys::Ins, "QQ"},
       {"QQ" + Repeat("abcd ", 12), "wxyz next words"}},
      {"overwrite replaces", {"abcdef"}, {keys::Right, "XY"}, {"aXYdef"}},
      {"typing past the end fills with blanks", {"ab"}, {keys::End, keys::Right, keys::Right, "c"}, {"ab  c"}},
      {"insert mode inserts before the cursor", {"abc"}, {keys::Ins, keys::Right, "X"}, {"aXbc"}},
      {"a paragraph end starts a new line for the moved word",
       {Repeat("abcd ", 12) + "wxy" + HR, "next"},
       {keys::Ins, "QQ"},
       {"QQ" + Repeat("abcd ", 12), "wxy" + HR, "next"}},
  });
}

TEST(QEdit, OpeningReflowsParagraphs) {
  // The steps are empty, so the changes come from opening the memo alone. Other tests depend on
  // this too: start lines without a paragraph end may already be joined when their first key
  // arrives.
  RunCases({
      {"soft lines are joined, a blank kept between the words", {"hello", "world"}, {}, {"hello world"}},
      {"a paragraph end stops the reflow", {"one" + HR, "two"}, {}, {"one" + HR, "two"}},
      {"trailing blanks of stored lines are padding",
       {"one" + HR + std::string(67, ' '), std::string(71, ' '), "three   "},
       {},
       {"one" + HR, "", "three"}},
      {"a long line is wrapped", {kWords13 + "tail"}, {}, {kWords13, "tail"}},
      {"an empty line separates paragraphs", {"one", "", "two"}, {}, {"one", "", "two"}},
  });
}

TEST(QEdit, EnterBackspaceAndDel) {
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("L" + std::to_string(i) + HR);
  // Many cases end by typing X to show where the cursor landed: "abcXef" means column 4, where
  // overwrite mode replaced the d. The paragraph end counts as a character, so for "ab" plus the
  // mark End goes to column 4 and Left steps back onto the mark. Del there removes the mark and
  // gives "abcd"; Del at column 4 turns it into a blank and gives "ab cd". Two columns further
  // right, two more blanks are filled in, hence "ab   cd".
  RunCases({
      {"Enter in overwrite mode only moves", {"abcdef"}, {keys::Right, keys::Right, keys::Enter, "X"}, {"abcdef", "X"}},
      {"Enter in insert mode splits with a paragraph end",
       {"abcdef"},
       {keys::Ins, keys::Right, keys::Right, keys::Enter, "X"},
       {"ab" + HR, "Xcdef"}},
      {"Enter on line 20 does nothing in insert mode",
       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "abc"},
       {keys::CtrlEnd, keys::Ins, keys::Right, keys::Enter, "X"},
       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "aXbc"}},
      {"Enter on line 20 does nothing in overwrite mode",
       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "abc"},
       {keys::CtrlEnd, keys::Right, keys::Enter, "X"},
       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "aXc"}},
      {"Enter in insert mode with every line in use keeps line 20", twenty, {keys::Ins, keys::Enter, "X"},
       [&] {
         std::vector<std::string> r = twenty;
         r[0] = "X" + r[0];
         return r;
       }()},
      {"Backspace at column 1 joins and drops the last character above",
       {"abc" + HR, "def"},
       {keys::Down, keys::Backspace, "X"},
       {"abcXef"}},
      {"Backspace at line 1 column 1 does nothing", {"abc"}, {keys::Backspace, "X"}, {"Xbc"}},
      {"Backspace at column 1 of the last line in use leaves no copy",
       {"one" + HR, "two" + HR, "three"},
       {keys::Down, keys::Down, keys::Backspace},
       {"one" + HR, "twothree"}},
      {"Backspace onto an empty line moves the line up", {"", "def"}, {keys::Down, keys::Backspace, "X"}, {"Xef"}},
      {"Backspace in insert mode removes and reflows", {"abc"}, {keys::Ins, keys::End, keys::Backspace}, {"ab"}},
      {"Backspace in overwrite mode blanks", {"abc"}, {keys::End, keys::Backspace, keys::Backspace}, {"a  "}},
      {"Del removes the character at the cursor", {"abcdef"}, {keys::Right, keys::Del}, {"acdef"}},
      {"Del on the last character joins the next line",
       {"abc" + HR, "def"},
       {keys::End, keys::Left, keys::Del},
       {"abcdef"}},
      {"Del past the end fills with blanks and joins, the paragraph end becoming a blank",
       {"ab" + HR, "cd"},
       {keys::End, keys::Right, keys::Right, keys::Del},
       {"ab   cd"}},
      {"Del just past a paragraph end joins without keeping the mark", {"ab" + HR, "cd"}, {keys::End, keys::Del}, {"ab cd"}},
      {"Del on the paragraph end removes it and joins", {"ab" + HR, "cd"}, {keys::End, keys::Left, keys::Del}, {"abcd"}},
      {"Del past the end of a line without a mark keeps its last character",
       {"ab", "", "cd"},
       {keys::End, keys::Right, keys::Del, keys::Del},
       {"ab cd"}},
      {"Backspace at column 1 below a line without a paragraph end only joins",
       {"", ""},
       {"abc", keys::Down, keys::Home, "def", keys::Home, keys::Backspace, "X"},
       {"abcXef"}},
      {"Backspace at column 1 below a wrapped line keeps its last word",
       {Repeat("abcd ", 12) + "wxyz", "tail" + HR},
       {keys::Down, keys::Backspace},
       {Repeat("abcd ", 12), "wxyztail" + HR}},
      {"Del on an empty line removes it", {"a" + HR, "", "b"}, {keys::Down, keys::Del}, {"a" + HR, "b"}},
      {"Del pulls the next line's first word up",
       {kWords13, "wxyz tail"},
       {keys::Del, keys::Del, keys::Del, keys::Del, keys::Del},
       {Repeat("abcd ", 12) + "wxyz ", "tail"}},
  });
}

TEST(QEdit, TabAndBackTab) {
  // 59 steps right reach column 60, and 60 + 5 = 65 is still inside the margin; from column 62 Tab
  // would reach 67, so the cursor stays. Shift+Tab from column 7 goes to column 2 and in insert
  // mode removes the five characters between, "bcdef", leaving "agh".
  RunCases({
      {"Tab at column 62 does nothing", {}, {Times{keys::Right, 61}, keys::Tab, "X"}, {std::string(61, ' ') + "X"}},
      {"Tab at column 60 moves 5 columns", {}, {Times{keys::Right, 59}, keys::Tab, "X"}, {std::string(64, ' ') + "X"}},
      {"Tab in insert mode inserts 5 blanks", {"abc"}, {keys::Ins, keys::Tab, "X"}, {"     Xabc"}},
      {"Tab in insert mode past the end only moves", {"abc"}, {keys::Ins, keys::End, keys::Tab, "X"},
       {"abc     X"}},
      {"Shift+Tab in insert mode deletes back 5 columns",
       {"abcdefgh"},
       {keys::Ins, Times{keys::Right, 6}, keys::ShiftTab},
       {"agh"}},
      {"Shift+Tab in overwrite mode only moves", {"abcdefgh"}, {Times{keys::Right, 7}, keys::ShiftTab, "X"},
       {"abXdefgh"}},
  });
}

TEST(QEdit, InsertingAndDeletingLines) {
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("L" + std::to_string(i) + HR);
  RunCases({
      {"Ctrl-Y deletes the cursor line", {"a" + HR, "b" + HR, "c"}, {keys::Down, keys::Ctrl('y')}, {"a" + HR, "c"}},
      {"Alt-L deletes the cursor line", {"a" + HR, "b" + HR, "c"}, {keys::Alt('L')}, {"b" + HR, "c"}},
      {"Ctrl-Y below the lines in use does nothing",
       {"a" + HR, "b"},
       {Times{keys::Down, 5}, keys::Ctrl('y')},
       {"a" + HR, "b"}},
      {"Ctrl-N inserts an empty line", {"a" + HR, "b" + HR, "c"}, {keys::Down, keys::Ctrl('n')},
       {"a" + HR, "", "b" + HR, "c"}},
      {"Alt-I inserts an empty line", {"a" + HR, "b"}, {keys::Alt('I')}, {"", "a" + HR, "b"}},
      {"Ctrl-N below the lines in use does nothing", {"a"}, {keys::Down, keys::Down, keys::Ctrl('n')}, {"a"}},
      {"Ctrl-N with every line in use keeps line 20", twenty, {keys::Ctrl('n')}, twenty},
  });
}

TEST(QEdit, FullMemoKeepsItsLastLine) {
  // Line 1 ends a paragraph, so its moved word needs a new line, and all
  // 20 lines are in use: the line grows up to the 71 characters a memo line
  // holds, and a further character is refused.
  std::vector<std::string> full = {Repeat("abcd ", 12) + "wxy" + HR};
  for (int i = 2; i <= 20; ++i) full.push_back("L" + std::to_string(i) + HR);
  std::vector<std::string> expected = full;
  // full[0] has 60 + 3 + 1 = 64 characters, so seven of the nine Qs fit before the line reaches 71
  // and the last two are refused.
  expected[0] = std::string(7, 'Q') + full[0];
  RunCases({{"typing", full, {keys::Ins, std::string(9, 'Q')}, expected}});
}

TEST(QEdit, CursorMovements) {
  struct Case {
    const char* name;
    std::vector<std::string> start;
    Steps steps;
    int line, column;  // the cursor afterwards
  } cases[] = {
      {"Ctrl-Right to the next word", {"one two  three"}, {keys::CtrlRight}, 1, 5},
      {"Ctrl-Right over several blanks", {"one two  three"}, {keys::CtrlRight, keys::CtrlRight}, 1, 10},
      {"Ctrl-Right at the end goes on below past leading blanks",
       {"one" + HR, "  four"},
       {keys::CtrlRight},
       2, 3},
      {"Ctrl-Right then to the end of the last line in use", {"one" + HR, "  four"}, {keys::CtrlRight, keys::CtrlRight},
       2, 7},
      {"Ctrl-Right on the last line in use stays at its end", {"one two"}, {keys::CtrlRight, keys::CtrlRight}, 1, 8},
      {"Ctrl-Left to the start of the word", {"one two  three"}, {keys::End, keys::CtrlLeft}, 1, 10},
      {"Ctrl-Left twice", {"one two  three"}, {keys::End, keys::CtrlLeft, keys::CtrlLeft}, 1, 5},
      {"Ctrl-Left at column 1 goes on from the line above", {"one two" + HR, "x"}, {keys::Down, keys::CtrlLeft}, 1, 5},
      {"Ctrl-Left at line 1 column 1 stays", {"one"}, {keys::CtrlLeft}, 1, 1},
      {"Home goes to the first non-blank", {"   abc"}, {keys::End, keys::Home}, 1, 4},
      {"Home on an empty line stays at column 1", {""}, {keys::End, keys::Home}, 1, 1},
      {"End goes past the last character", {"abc"}, {keys::End}, 1, 4},
      {"Left at column 1 goes to the margin column above", {"a", "b"}, {keys::Down, keys::Left}, 1, 65},
      {"Left at line 1 column 1 stays", {"a"}, {keys::Left}, 1, 1},
      {"Right past the margin goes below", {"a"}, {Times{keys::Right, 64}, keys::Right}, 2, 1},
      {"Up stops at line 1", {"a"}, {keys::Up}, 1, 1},
      {"Down stops at line 20", {"a"}, {Times{keys::Down, 25}}, 20, 1},
      {"Ctrl-End goes to the window's bottom line", {"a"}, {keys::Right, keys::CtrlEnd}, 20, 2},
      {"Ctrl-Home goes to the window's top line", {"a"}, {keys::Down, keys::Down, CtrlHome}, 1, 1},
      {"PgDn in a 20-line memo moves only the cursor", {"a"}, {keys::PgDn}, 20, 1},
      {"Ctrl-PgDn in a 20-line memo does nothing", {"a", "b", "c"}, {keys::CtrlPgDn}, 1, 1},
      {"Ctrl-PgUp goes to line 1 column 1", {"abc", "def"}, {keys::Down, keys::End, CtrlPgUp}, 1, 1},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    Memo m = MemoOf(c.start);
    Script(s, c.steps);
    CursorState at;
    // Copies the cursor while the editor is still waiting, before the closing Esc is played.
    s.Check([&] { at = s.platform().screen().cursor(-1); });
    s.Press(keys::Esc);
    RunEditor(s, m);
    EXPECT_EQ(at.row, 2 + c.line) << c.name;
    EXPECT_EQ(at.column, 3 + c.column) << c.name;
  }
}

TEST(QEdit, TwentyLineMemoPagesStayPut) {
  std::vector<std::string> text;
  for (int i = 1; i <= 20; ++i) text.push_back("L" + std::to_string(i) + HR);
  for (KeyEvent k : {keys::PgUp, keys::PgDn, keys::CtrlPgDn}) {
    HeadlessSession s;
    Memo m = MemoOf(text);
    s.Press(keys::Down).Press(k);
    std::string top, bottom;
    s.Check([&] {
      top = s.Text(3, 4, 3);
      bottom = s.Text(22, 4, 3);
    });
    s.Press(keys::Esc);
    RunEditor(s, m);
    // Three cells are read: "L1" is followed by its paragraph end, while "L20" fills them and its
    // mark lies outside.
    EXPECT_EQ(top, "L1\xFF") << int(k.scan);
    EXPECT_EQ(bottom, "L20") << int(k.scan);
  }
}

TEST(QEdit, PagingThroughALongerArray) {
  std::vector<std::string> text;
  for (int i = 1; i <= 45; ++i) text.push_back("L" + std::to_string(i) + HR);
  struct Case {
    const char* name;
    Steps steps;
    std::string topRow;  // row 3
    int cursorRow;
  } cases[] = {
      {"PgDn", {keys::PgDn}, "L21", 3},
      {"PgDn twice stops at the last page", {keys::PgDn, keys::PgDn}, "L26", 3 + 15},
      {"PgUp after PgDn twice", {keys::PgDn, keys::PgDn, keys::PgUp}, "L6\xFF", 3 + 15},
      {"PgUp stops at line 1", {keys::Down, keys::PgUp}, "L1\xFF", 3},
      {"Ctrl-PgDn shows the last line in use", {keys::CtrlPgDn}, "L26", 22},
      {"Ctrl-PgUp after Ctrl-PgDn", {keys::CtrlPgDn, CtrlPgUp}, "L1\xFF", 3},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    // 46 elements for 45 lines, as element 0 is unused.
    Memo m = MemoOf(text, 46);
    Script(s, c.steps);
    std::string top;
    int row = 0;
    s.Check([&] {
      top = s.Text(3, 4, 3);
      row = s.platform().screen().cursor(-1).row;
    });
    s.Press(keys::Esc);
    RunEditor(s, m);
    EXPECT_EQ(top, c.topRow) << c.name;
    EXPECT_EQ(row, c.cursorRow) << c.name;
  }
}

TEST(QEdit, HorizontalScrollMovesTheRuler) {
  HeadlessSession s;
  Memo m = MemoOf({std::string(71, 'x')});
  // End puts the cursor on column 72; five blanks take it to 77, so the
  // window shows columns 4 to 77.
  s.Press(keys::End).Type("     ");
  s.Check([&] {
    const std::string ruler = MakeRuler(65);
    // The ruler scrolls with the text. The window starts at text column 4, which shows ruler
    // position 5, index 4 of the string.
    EXPECT_EQ(s.Text(2, 4, 74), ruler.substr(4, 74));
    // Of the 71 characters, columns 1 to 3 have scrolled off, leaving 68 from the left edge.
    EXPECT_EQ(s.Text(3, 4, 68), std::string(68, 'x'));
    EXPECT_EQ(s.platform().screen().cursor(-1).column, 77);
  });
  s.Press(keys::Home);
  // Home returns to column 1, which scrolls the window back and brings the ruler's left mark into
  // view again.
  s.Check([&] { EXPECT_EQ(s.Text(2, 4, 2), "\x10\xC2"); });
  s.Press(keys::Esc);
  RunEditor(s, m);
  // The five blanks typed past the text are stored, not trimmed as padding on exit.
  EXPECT_EQ(m.lines[1], std::string(71, 'x') + "     ");
}

TEST(QEdit, HelpBoxThenALetter) {
  // Help has to open both when function key 1 is programmed to kKeyF1 and when it keeps the
  // setting the program starts with.
  for (bool programmedKey : {true, false}) {
    HeadlessSession s;
    Memo m = MemoOf({});
    s.Press(keys::F(1));
    s.Check([&] {
      // The box starts at row 2, column 22 and is 57 cells wide, so it reaches column 78. Index 25
      // of the top border is where the title's bracket begins.
      EXPECT_EQ(s.Text(2, 22, 57).substr(25, 8), "\xB5 Help \xC6") << programmedKey;
      EXPECT_EQ(s.Text(3, 22, 57), "\xBA Home/End        - Move cursor to start/end of line    \xBA");
      EXPECT_EQ(s.Text(9, 22, 20), "\xBA Escape          - ");
      // The bottom border is already on row 10: this box shows nine rows, fewer than the fifteen
      // lines HelpText fills.
      EXPECT_EQ(s.Text(10, 22, 15), "\xC8" + std::string(12, '\xCD') + "\xB5 ");
      EXPECT_EQ(s.Attr(2, 22), 79);
      EXPECT_EQ(s.Attr(10, 78), 79);
      // The box casts a shadow of attribute 8, one row down and two columns right. Row 11 is
      // therefore dark from column 24 on but not at 23, and column 79 is dark on row 3 but not on
      // row 2.
      EXPECT_EQ(s.Attr(3, 79), 8);
      EXPECT_EQ(s.Attr(11, 80), 8);
      EXPECT_EQ(s.Attr(11, 24), 8);
      EXPECT_EQ(s.Attr(11, 23), 7);
      EXPECT_EQ(s.Attr(2, 79), 7);
    });
    // A letter closes the box and is also typed into the memo; the cells under the box and its
    // shadow must come back.
    s.Type("x");
    s.Check([&] {
      // Screen column 22 is text column 19, which shows ruler position 20, index 19.
      EXPECT_EQ(s.Text(2, 22, 3), MakeRuler(65).substr(19, 3));
      EXPECT_EQ(s.Attr(2, 22), 112);
      EXPECT_EQ(s.Text(5, 22, 20), std::string(20, ' '));
      EXPECT_EQ(s.Text(3, 4, 1), "x");
    });
    // The first Esc closes only the help box, so y still reaches the text; the second leaves the
    // editor.
    s.Press(keys::F(1)).Press(keys::Esc).Type("y").Press(keys::Esc);
    RunEditor(s, m, [&](Program& prog) {
      if (programmedKey) prog.platform.keyboard().SetFunctionKey(1, kKeyF1);
    });
    EXPECT_EQ(m.lines[1], "xy") << programmedKey;
  }
}

TEST(QEdit, BlocksMarkCaptureDeleteAndPaste) {
  RunCases({
      {"a marked block is captured by the next key and pasted",
       {"abcdef"},
       {ShiftRight, ShiftRight, ShiftRight, keys::End, ShiftIns},
       {"abcdefabc"}},
      {"Del deletes the marked block", {"abcdef"}, {keys::Right, ShiftRight, ShiftRight, keys::Del}, {"adef"}},
      {"Del on a block keeps the pasted copy",
       {"abcdef"},
       {keys::Right, ShiftRight, ShiftRight, keys::Del, keys::End, ShiftIns},
       {"adefbc"}},
      {"a column block", {"abcd" + HR, "efgh" + HR, "ijkl"},
       {keys::Right, ShiftRight, ShiftDown, keys::Del, keys::Down, keys::Down, ShiftIns},
       {"acd" + HR, "egh" + HR, "ibjkl", " f"}},
      {"Esc drops the mark and stays in the editor", {"abcdef"}, {ShiftRight, keys::Esc, ShiftIns, "X"}, {"aXcdef"}},
      {"Shift-Left marks backwards", {"abcdef"}, {keys::End, ShiftLeft, ShiftLeft, keys::Del}, {"abcd"}},
      {"Shift-End marks the rest of the line", {"ab cd"}, {keys::Right, keys::Right, ShiftEnd, keys::Del}, {"ab"}},
      {"a paste too tall for the lines left is refused",
       {"a" + HR, "b" + HR},
       {ShiftDown, ShiftRight, keys::Up, keys::Ctrl('n'), Times{keys::Down, 19}, ShiftIns},
       {"", "a" + HR, "b" + HR}},
      {"a pasted row wraps at the margin",
       {Repeat("abcd ", 12) + "wxyz", "", "tail"},
       {keys::Down, keys::Down, ShiftEnd, keys::Up, keys::Up, keys::Home, ShiftIns},
       {"tail" + Repeat("abcd ", 12), "wxyz", "", "tail"}},
  });
}

TEST(QEdit, MarkedCellsAreHighlighted) {
  HeadlessSession s;
  Memo m = MemoOf({"abcdef" + HR, "ghijkl"});
  s.Press(keys::Right).Press(ShiftRight).Press(ShiftRight).Press(ShiftDown);
  // Right and two Shift+Right mark text columns 2 and 3, screen columns 5 and 6. Shift+Down
  // extends the same columns to the second line, and row 5 below it stays plain.
  s.Check([&] {
    EXPECT_EQ(s.Attr(3, 4), 7);
    EXPECT_EQ(s.Attr(3, 5), 112);
    EXPECT_EQ(s.Attr(3, 6), 112);
    EXPECT_EQ(s.Attr(3, 7), 7);
    EXPECT_EQ(s.Attr(4, 5), 112);
    EXPECT_EQ(s.Attr(4, 6), 112);
    EXPECT_EQ(s.Attr(5, 5), 7);
  });
  s.Press(keys::Right);
  s.Check([&] { EXPECT_EQ(s.Attr(3, 5), 7) << "the capture ends the marking"; });
  // One Esc is enough to leave, because the capture has already ended the marking.
  s.Press(keys::Esc);
  RunEditor(s, m);
  EXPECT_EQ(m.lines[1], "abcdef" + HR);
}

TEST(QEdit, ArrayWithoutLinesReturnsAtOnce) {
  HeadlessSession s;
  Memo m;
  // Only the unused element 0 remains, so there is no line to edit. No key is queued: the run
  // passes only if the editor returns without waiting for one, and width shows that the geometry
  // is still written back.
  m.lines.assign(1, "");
  RunEditor(s, m);
  EXPECT_EQ(m.width, 74);
  EXPECT_EQ(m.lines.size(), 1u);
}

}  // namespace
}  // namespace zeb
