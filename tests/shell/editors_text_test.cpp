// The line editor takes every CP437 character as text, folds what CP437
// lacks, and refuses with the warning tune only what has no form at all;
// command codes of the function-key table type nothing.
#include <gtest/gtest.h>

#include "shell/editors.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

TEST(LineEditorText, TypedAndPastedCharacters) {
  struct Case {
    const char* name;
    std::function<void(HeadlessSession&)> input;  // followed by Enter
    std::string text;
    size_t tunes;
  };
  const Case cases[] = {
      {"function-key characters typed",
       [](HeadlessSession& s) { s.TerminalBytes("\xC2\xA1\xC2\xBD\xE2\x96\x92\xC3\x9F\xC2\xA0"); },
       "\xAD\xAB\xB1\xE1\xFF", 0},
      {"function-key codes type nothing", [](HeadlessSession& s) { s.Press(keys::Char(173)).Press(keys::Char(177)).Type("a"); },
       "a", 0},
      {"folded within the field's width", [](HeadlessSession& s) { s.TerminalBytes("ab\xE2\x82\xAC\xE2\x82\xAC"); }, "abEUREU", 0},
      {"unfoldable refused", [](HeadlessSession& s) { s.TerminalBytes("a\xE6\x97\xA5" "b"); }, "ab", 1},
      {"a paste types, its line end is refused", [](HeadlessSession& s) { s.Paste("x\xC5\x99\ny"); }, "xry", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    c.input(s);
    s.Press(keys::Enter);
    std::string text;
    EditResult exit = EditResult::kEscape;
    s.Run([&](Platform& p) {
      Program prog(p);
      p.screen().SetCursor(-1, 5, 10);
      exit = LineEditor(prog, text, {.maxLength = 7, .attr = 0x70});
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(exit, EditResult::kForward);
    EXPECT_EQ(s.Text(5, 10, static_cast<int>(c.text.size())), c.text);
    EXPECT_EQ(s.backend().tunes.size(), c.tunes);
  }
}

TEST(NumberEditorText, APastedNumberTypes) {
  HeadlessSession s;
  s.Paste("25").Press(keys::Enter);
  double value = 0;
  s.Run([&](Platform& p) {
    Program prog(p);
    p.screen().SetCursor(-1, 5, 10);
    (void)NumberEditor(prog, value, {.width = 7, .attr = 0x70});
  });
  EXPECT_EQ(value, 25);
}

}  // namespace
}  // namespace zeb
