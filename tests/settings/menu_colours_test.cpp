/*
 * Runs FillMenuColours for display types 1 to 7, with and without a mouse, and compares the
 * entries it leaves in the program state; a second test checks which module slots
 * InstallSettingsModules fills.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace zeb {
namespace {

TEST(FillMenuColours, ByDisplayType) {
  using Table = std::array<int, 8>;  // entries 2 to 9
  const Table colour = {48, 52, 48, 56, 79, 76, 30, 13};
  const Table other = {112, 2, 10, 4, 112, 80, 7, 13};
  Table colourType5 = colour;
  // Index 7 is entry 9, the one place where type 5 differs: 7 instead of 13.
  colourType5[7] = 7;
  struct Case {
    int type;
    Table entries;
  } cases[] = {{1, other}, {2, other}, {3, colour}, {4, other}, {5, colourType5}, {6, other}, {7, colour}};
  for (const Case& c : cases) {
    for (bool mouse : {true, false}) {
      test::SettingsProgram sp;
      sp.s.backend().displayType = c.type;
      sp.prog.state.MousePresent = mouse ? -1 : 0;
      // The -7 is in neither table, so an entry from 1 to 10 that FillMenuColours fails to write
      // shows up as a mismatch.
      sp.prog.state.MenuColours.fill(-7);
      FillMenuColours(sp.prog);
      const auto& mc = sp.prog.state.MenuColours;
      EXPECT_EQ(mc[1], c.type);
      for (size_t i = 0; i < 8; ++i) EXPECT_EQ(mc[i + 2], c.entries[i]) << "type " << c.type << " entry " << i + 2;
      EXPECT_EQ(mc[10], mouse ? -1 : 0) << c.type;
    }
  }
}

TEST(InstallSettingsModules, SetsTheFourModules) {
  Modules m;
  InstallSettingsModules(m);
  EXPECT_TRUE(m.colourSettings);
  EXPECT_TRUE(m.problemReport);
  EXPECT_TRUE(m.titleScreen);
  EXPECT_TRUE(m.fillMenuColours);
  EXPECT_FALSE(m.calculator);
}

}  // namespace
}  // namespace zeb
