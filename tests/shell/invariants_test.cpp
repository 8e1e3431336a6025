// The asserts of the invariants the shell relies on: they stop a build that
// checks them (the sanitizer build) and are left out of the normal build,
// which behaves as it always has.

#include <gtest/gtest.h>

#include "shell/program.h"

namespace zeb {
namespace {

TEST(MenuActionsDeathTest, ASecondInstallerForOneItemIsAFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Modules m;
  m.menuActions[MenuItem::kSelectCatalog] = [](Program&) {};
  EXPECT_DEBUG_DEATH(m.menuActions[MenuItem::kSelectCatalog] = [](Program&) {}, "one installer");
  EXPECT_EQ(m.menuActions.count(MenuItem::kSelectCatalog), 1u);
}

}  // namespace
}  // namespace zeb
