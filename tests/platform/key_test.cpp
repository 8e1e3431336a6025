#include "platform/key.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace zeb {
namespace {

std::string Show(const Key& k) {
  std::ostringstream os;
  os << k;
  return os.str();
}

// What each kind of keyboard event is as a key, and what the predicates say
// of it: the screens tell commands, extended keys and text apart by these.
TEST(Key, EventsBecomeKeysTheScreensTellApart) {
  struct Case {
    const char* name;
    KeyEvent event;
    std::string shown;
    bool extended, command, text, refused, pastedLineEnd;
    int textChar;
  };
  const std::vector<Case> cases = {
      {"typed letter", {'a', 0, false, U'a'}, "char 97 U+0061", false, true, false, false, false, 'a'},
      {"control code", {kKeyCtrlP, 0}, "char 16", false, true, false, false, false, 0},
      {"function-key code", {kKeyF5, 0}, "char 173", false, true, false, false, false, 0},
      {"cursor key", {0, kScanUp}, "scan 72", true, false, false, false, false, 0},
      {"typed cp437 letter", {130, 0, true, U'\u00E9'}, "text 130 U+00E9", false, false, true, false, false, 130},
      {"pasted ascii", {'x', 0, true, U'x'}, "text 120 U+0078", false, false, true, false, false, 'x'},
      {"pasted line end", {13, 0, true}, "text 13", false, false, true, false, true, 0},
      {"refused", {0, 0, true, U'\u4E2D'}, "text 0 U+4E2D", false, false, true, true, false, 0},
      {"an event with neither is refused", {0, 0, false}, "text 0", false, false, true, true, false, 0},
  };
  for (const Case& c : cases) {
    const Key k = Key::FromEvent(c.event);
    EXPECT_FALSE(k.empty()) << c.name;
    EXPECT_EQ(Show(k), c.shown) << c.name;
    EXPECT_EQ(k.IsExtended(), c.extended) << c.name;
    EXPECT_EQ(k.IsCommandChar(), c.command) << c.name;
    EXPECT_EQ(k.IsText(), c.text) << c.name;
    EXPECT_EQ(IsRefusedChar(k), c.refused) << c.name;
    EXPECT_EQ(IsPastedLineEnd(k), c.pastedLineEnd) << c.name;
    EXPECT_EQ(TextChar(k), c.textChar) << c.name;
    EXPECT_EQ(k.unicode(), c.event.unicode) << c.name;
  }
}

// A command character and a text character with the same code are different
// keys: Enter is no pasted line end, typed "a" no pasted "a", and 130 from
// the function-key table is no typed e-acute.
TEST(Key, CommandsAndTextWithOneCodeDiffer) {
  EXPECT_TRUE(IsChar(Key::Char(kKeyEnter), kKeyEnter));
  EXPECT_FALSE(IsChar(Key::Text(13), kKeyEnter));
  EXPECT_NE(Key::Char('a'), Key::Text('a'));
  EXPECT_EQ(TextChar(Key::Char(130)), 0);
  EXPECT_EQ(TextChar(Key::Text(130)), 130);
  EXPECT_FALSE(IsScan(Key::Char(kScanUp), kScanUp));
  EXPECT_TRUE(IsScan(Key::Scan(kScanUp), kScanUp));
  EXPECT_EQ(Key::Scan(kScanUp).scan(), kScanUp);
  EXPECT_EQ(Key::Char('a').scan(), 0);
  EXPECT_EQ(Key::Text('a').code(), 0);
  EXPECT_TRUE(Key().empty());
  EXPECT_EQ(Show(Key()), "none");
}

// The keyboard buffer hands the keys on in order with their code points; a
// function key the table programs becomes its command code, without one.
TEST(Key, TheBufferKeepsCodePointsAndTheTableGivesNone) {
  Keyboard kb;
  kb.SetFunctionKey(2, kKeyF2);
  ASSERT_TRUE(kb.Push(KeyEvent{130, 0, true, U'\u00E9'}));
  ASSERT_TRUE(kb.Push(KeyEvent{0, kScanF1 + 1}));
  ASSERT_TRUE(kb.Push(KeyEvent{0, 0, true, U'\u4E2D'}));
  const Key first = kb.Take(), second = kb.Take(), third = kb.Take();
  EXPECT_EQ(first, Key::Text(130));
  EXPECT_EQ(first.unicode(), U'\u00E9');
  EXPECT_EQ(second, Key::Char(kKeyF2));
  EXPECT_EQ(second.unicode(), 0u);
  EXPECT_TRUE(IsRefusedChar(third));
  EXPECT_EQ(third.unicode(), U'\u4E2D');
  EXPECT_TRUE(kb.Take().empty());
}

}  // namespace
}  // namespace zeb
