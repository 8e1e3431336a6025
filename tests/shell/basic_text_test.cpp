/*
 * Checks BASIC-style formatting and number conversion against tables of inputs and exact results.
 * Picture strings lay numbers and texts into fixed columns; the last test covers reading a number
 * out of free text and writing one back.
 */
#include "shell/basic_text.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

TEST(Pictures, Numbers) {
  struct Case {
    const char* picture;
    double value;
    const char* text;
  } cases[] = {
      {"##########.##", 2, "         2.00"},
      {"##########.##", 12.345, "        12.35"},
      {"###########.##", -5, "         -5.00"},
      {" ENTRY: ########,", 1, " ENTRY:         1"},
      {" ENTRY: ########,", 1234567, " ENTRY: 1,234,567"},
      {" SEARCHING ########,", 6, " SEARCHING         6"},
      {"###", 1234, "%1234"},
      {"#.##", 0.5, "0.50"},
      {".##", 0.5, ".50"},
      {"##", -0.4, " 0"},
      {"Total: ###", 7, "Total:   7"},
      {"no digits", 5, "no digits"},
      {"##,###", 1234, " 1,234"},
  };
  // A value too wide for its field keeps all its digits behind a "%", as 1234 in "###" shows. A
  // value that rounds to zero loses its minus sign.
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

TEST(Pictures, TextFields) {
  EXPECT_EQ(FormatText("[\\        \\]", "PRINTER -C"), "[PRINTER -C]");
  EXPECT_EQ(FormatText("[\\        \\]", "AB"), "[AB        ]");
  EXPECT_EQ(FormatText("F1 - TOGGLE BEEP [ \\ \\ ]", "ON"), "F1 - TOGGLE BEEP [ ON  ]");
  // Two backslashes with nothing between make a field of two columns, so longer text is cut to
  // "LO".
  EXPECT_EQ(FormatText("[\\\\]", "LONGER"), "[LO]");
}

TEST(Numbers, ReadAndWrite) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"", 0}, {"  25", 25}, {"12.50 and a word", 12.5}, {"-3", -3}, {"1 2 3", 123},
               {"abc", 0}, {"1e3", 1000}, {"7x", 7}, {".5", 0.5}, {"+4", 4}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(BasicVal(c.text), c.value) << c.text;
  // A number that is not negative gets a blank in the sign's place.
  EXPECT_EQ(BasicStr(60), " 60");
  EXPECT_EQ(BasicStr(-25), "-25");
  EXPECT_EQ(BasicStr(0), " 0");
  EXPECT_EQ(BasicStr(12.5), " 12.5");
  EXPECT_EQ(BasicStr(0.25), " .25");
}

}  // namespace
}  // namespace zeb
