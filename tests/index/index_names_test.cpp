/*
 * Checks the pure naming rules of the indexes with tables of inputs and expected results: key
 * length from line width, file name from catalog name and line, and which catalog names are
 * refused.
 */
#include <gtest/gtest.h>

#include "index/index.h"

namespace zeb {
namespace {

// A half that falls between two numbers goes to the even one: 53 gives 26.5 and so 26, 55 gives
// 27.5 and so 28.
TEST(KeyLength, FollowsTheWidthUpTo25ThenHalfRoundedToEvenAtLeast25) {
  const struct {
    int width, keyLength;
  } cases[] = {{1, 1}, {10, 10}, {25, 25}, {26, 25}, {49, 25}, {50, 25}, {51, 26},
               {52, 26}, {53, 26}, {55, 28}, {57, 28}, {63, 32}, {64, 32}};
  for (const auto& c : cases) EXPECT_EQ(KeyLengthFor(c.width), c.keyLength) << "width " << c.width;
}

// Six characters of bare name plus two digits: CATALOG is cut to CATALO, BOOKS is filled to
// BOOKSX. Drive and directory do not count.
TEST(IndexNames, PadTheBareNameWithXAndEndInTheLineNumber) {
  const struct {
    const char* stem;
    int line;
    const char* name;
  } cases[] = {
      {"CATALOG", 1, "CATALO01"},        {"CATALOG", 21, "CATALO21"},
      {"C:\\DATA\\AB", 1, "C:\\DATA\\ABXXXX01"}, {"BOOKS", 9, "BOOKSX09"},
      {"ABCDEFGH", 12, "ABCDEF12"},      {"A:X", 3, "A:XXXXXX03"},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexFileName(c.stem, c.line), c.name) << c.stem << " line " << c.line;
}

TEST(IndexNames, OnlyDigitsOneToNineOfTheBareNameAreRefused) {
  const struct {
    const char* stem;
    bool refused;
  } cases[] = {{"BOOKS", false}, {"BOOK1", true},  {"BOOK0", false}, {"C:\\DATA2\\AB", false},
               {"C:\\DATA\\A9B", true}, {"D:CAT5", true}, {"X0X0", false}};
  for (const auto& c : cases) EXPECT_EQ(NameHasDigit(c.stem), c.refused) << c.stem;
}

TEST(IndexNames, StemIsTheCatalogNameWithoutItsExtension) {
  EXPECT_EQ(StemOfCatalogName("C:\\DATA\\AB.DAT"), "C:\\DATA\\AB");
  EXPECT_EQ(BareName("C:\\DATA\\AB"), "AB");
  EXPECT_EQ(BareName("B:CAT"), "CAT");
}

}  // namespace
}  // namespace zeb
