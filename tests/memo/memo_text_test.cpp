/*
 * Compares the memo text helpers with literal tables: shifting array elements, splitting a colour
 * attribute, and building the help box and the ruler. The array and attribute tests start each
 * case from fresh inputs and name it on failure, while the other two check chosen positions of the
 * built strings. Box and mark characters are written as CP437 bytes, so a length in bytes is also
 * a width in screen cells.
 */
#include "memo/memo_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeb {
namespace {

std::vector<std::string> Abcde() { return {"a", "b", "c", "d", "e"}; }

TEST(MemoArrays, DeleteAndInsertElement) {
  struct Case {
    const char* name;
    bool insert;
    // first counts from 0, and the range runs from first to first + count, both included. Deleting
    // with first 1 and count 2 moves "b" from index 1 to index 3; "c" and "d" close up and "e"
    // stays.
    int first, count;
    std::vector<std::string> result;
    // What text holds after the call. DeleteElement is not given text, so its rows expect "X"
    // unchanged, as does an insert outside the array.
    std::string handedBack;
  } cases[] = {
      {"delete moves the first to the end of the range", false, 1, 2, {"a", "c", "d", "b", "e"}, "X"},
      {"delete with count 0 changes nothing", false, 2, 0, {"a", "b", "c", "d", "e"}, "X"},
      {"delete range cut to the array", false, 3, 10, {"a", "b", "c", "e", "d"}, "X"},
      {"delete outside the array does nothing", false, 5, 1, {"a", "b", "c", "d", "e"}, "X"},
      {"delete at a negative index does nothing", false, -1, 3, {"a", "b", "c", "d", "e"}, "X"},
      {"insert hands back the range's last element", true, 1, 2, {"a", "X", "b", "c", "e"}, "d"},
      {"insert with count 0 swaps", true, 4, 0, {"a", "b", "c", "d", "X"}, "e"},
      {"insert range cut to the array", true, 3, 9, {"a", "b", "c", "X", "d"}, "e"},
      {"insert outside the array does nothing", true, 7, 1, {"a", "b", "c", "d", "e"}, "X"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a = Abcde();
    std::string text = "X";
    if (c.insert) InsertElement(a, c.first, text, c.count);
    else DeleteElement(a, c.first, c.count);
    EXPECT_EQ(a, c.result) << c.name;
    EXPECT_EQ(text, c.handedBack) << c.name;
  }
}

TEST(MemoArrays, SplitAttribute) {
  struct Case {
    // Bits 0 to 3 give the foreground and bits 4 to 6 the background; bit 7 (blink) adds 16 to the
    // foreground. 0xF4 splits into 4 + 16 = 20 on 7.
    int attr, foreground, background;
  } cases[] = {{7, 7, 0}, {0x1E, 14, 1}, {0x70, 0, 7}, {0x8F, 31, 0}, {0xF4, 20, 7}, {79, 15, 4}, {255, 31, 7}};
  for (const Case& c : cases) {
    int f = -1, b = -1;
    SplitAttribute(c.attr, f, b);
    EXPECT_EQ(f, c.foreground) << c.attr;
    EXPECT_EQ(b, c.background) << c.attr;
  }
}

TEST(MemoHelp, FifteenLinesOf57Characters) {
  std::array<std::string, kHelpLines> text;
  HelpText(text);
  for (const std::string& line : text) EXPECT_EQ(line.size(), 57u) << line;
  EXPECT_EQ(text[0].substr(24, 10), "\xCD\xB5 Help \xC6\xCD");
  EXPECT_EQ(text[0].front(), '\xC9');
  EXPECT_EQ(text[0].back(), '\xBB');
  EXPECT_EQ(text[1], "\xBA Home/End        - Move cursor to start/end of line    \xBA");
  EXPECT_EQ(text[6], "\xBA Shift-Cursor    - Mark block                          \xBA");
  EXPECT_EQ(text[8], "\xC7" + std::string(55, '\xC4') + "\xB6");
  EXPECT_EQ(text[13], "\xBA Use Shift-Ins to paste the block at a new location.   \xBA");
  EXPECT_EQ(text[14], "\xC8" + std::string(12, '\xCD') + "\xB5 Press Escape to exit help \xC6" + std::string(14, '\xCD') +
                          "\xBC");
}

TEST(MemoRuler, DigitsCrossesAndMarginMarks) {
  const std::string r = MakeRuler(65);
  ASSERT_EQ(r.size(), 179u);
  struct Case {
    // A digit stands where position - 1 is a multiple of 10 (the tens modulo 10, so 101 shows 0),
    // a cross at the other multiples of 5. Margin 65 puts its mark on position 66, replacing a
    // cross.
    int position;  // 1-based
    char ch;
  } cases[] = {{1, '0'},      {2, '\x10'},  {3, '\xC2'},  {5, '\xC2'},  {6, '\xC5'},  {7, '\xC2'},
               {10, '\xC2'},  {11, '1'},    {16, '\xC5'}, {21, '2'},    {65, '\xC2'}, {66, '\x11'},
               {67, '\xC2'},  {91, '9'},    {101, '0'},   {111, '1'},   {171, '7'},   {176, '\xC5'},
               {179, '\xC2'}};
  for (const Case& c : cases) EXPECT_EQ(r[static_cast<size_t>(c.position - 1)], c.ch) << c.position;
  // With margin 10 the mark replaces the digit 1 at index 10, and index 65 shows its cross again.
  EXPECT_EQ(MakeRuler(10)[10], '\x11');
  EXPECT_EQ(MakeRuler(10)[65], '\xC5');
}

}  // namespace
}  // namespace zeb
