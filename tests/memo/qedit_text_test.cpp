// Characters typed and pasted into the memo editor: every CP437 character is
// text, characters CP437 lacks go in as their nearest form, a paste or a fast
// burst wraps as typing does and loses nothing that fits the 20 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_text.h"
#include "memo/qedit.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

struct Memo {
  std::vector<std::string> lines = std::vector<std::string>(21);
  int width = 0, height = 0, margin = 70, frame = 0, colour = 23, action = 1;
};

// Runs the editor (beeps on) on the memo until the script runs out.
void RunEditor(HeadlessSession& s, Memo& m) {
  const bool done = s.Run([&](Platform& p) {
    Program prog(p);
    prog.state.BeepOn = 1;
    p.screen().SetCursor(-1, 2, 3);
    QEdit(prog, m.lines, m.width, m.height, m.margin, m.frame, m.colour, m.action);
  });
  EXPECT_TRUE(done) << "the editor was still waiting for keys";
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The words of memo lines 1 to 20, in order.
std::string Words(const Memo& m) {
  std::string all;
  for (size_t i = 1; i < m.lines.size(); ++i) {
    std::string line = m.lines[i];
    if (!line.empty() && line.back() == kHardReturn) line.pop_back();
    line = Trimmed(line);
    if (line.empty()) continue;
    if (!all.empty()) all += ' ';
    all += line.substr(line.find_first_not_of(' '));
  }
  return all;
}

TEST(MemoText, TypedCharactersAreText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string line;  // memo line 1, CP437
    int beeps;
  };
  const Case cases[] = {
      {"function-key codes", "\xE2\x8C\x90\xC2\xAC\xC2\xBD\xC2\xBC\xC2\xA1\xC2\xAB\xC2\xBB\xE2\x96\x91\xE2\x96\x92",
       "\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1", 0},
      {"characters from 178 up", "\xE2\x96\x93\xC3\x9F\xC2\xB0\xC2\xB5\xC2\xB1\xE2\x96\xA0", "\xB2\xE1\xF8\xE6\xF1\xFE", 0},
      // 255 ends a paragraph in a memo: a no-break space is typed as a blank.
      {"no-break space", "a\xC2\xA0" "b", "a b", 0},
      {"folded", "\xE2\x80\x9C\xC5\x92uvre\xE2\x80\x9D \xE2\x80\x94 5\xE2\x82\xAC", "\"OEuvre\" -- 5EUR", 0},
      {"unfoldable refused", "a\xE6\x97\xA5" "b", "ab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    Memo m;
    s.TerminalBytes(c.utf8).Check([&] { EXPECT_EQ(s.Text(3, 4, static_cast<int>(c.line.size())), c.line); });
    s.Press(keys::Esc);
    RunEditor(s, m);
    EXPECT_EQ(Trimmed(m.lines[1]), c.line);
    EXPECT_EQ(s.backend().beeps, c.beeps);
  }
}

// A 150-character sentence of words.
std::string Sentence() {
  std::string text;
  for (int i = 0; text.size() < 150; ++i) text += (text.empty() ? "" : " ") + std::string("word") + std::to_string(i);
  return text;
}

TEST(MemoText, APasteOrABurstWrapsAndKeepsEveryWord) {
  for (const bool bracketed : {true, false}) {
    SCOPED_TRACE(bracketed ? "pasted" : "a burst of typing");
    HeadlessSession s;
    Memo m;
    const std::string text = Sentence();
    if (bracketed) s.Paste(text);
    else s.TerminalBytes(text);
    s.Press(keys::Esc);
    RunEditor(s, m);
    EXPECT_EQ(Words(m), text);
    for (size_t i = 1; i < m.lines.size(); ++i) EXPECT_LE(Trimmed(m.lines[i]).size(), 66u) << "line " << i;
    EXPECT_FALSE(Trimmed(m.lines[3]).empty()) << "150 characters take three lines";
    EXPECT_EQ(s.backend().beeps, 0);
  }
}

TEST(MemoText, LineEndsOfAPasteStartNewLinesAndWhatDoesNotFitBeeps) {
  HeadlessSession s;
  Memo m;
  std::string text;
  for (int i = 1; i <= 22; ++i) text += "line " + std::to_string(i) + "\r\n";
  // F5's and F1's characters inside the paste are text.
  s.Paste("\xC2\xA1" "F5 \xE2\x8C\x90\n" + text).Press(keys::Esc);
  RunEditor(s, m);
  EXPECT_EQ(Trimmed(m.lines[1]), "\xAD" "F5 \xA9");
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(Trimmed(m.lines[static_cast<size_t>(i + 1)]), "line " + std::to_string(i));
  // From line 19 on the text is on the last line: each line end there finds
  // no line left and beeps, and the text goes on along the last line.
  EXPECT_EQ(Trimmed(m.lines[20]), "line 19line 20line 21line 22");
  EXPECT_EQ(s.backend().beeps, 4);
}

}  // namespace
}  // namespace zeb
