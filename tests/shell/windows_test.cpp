/*
 * Drives scoped windows over a stack that saves the screen beneath them, reading the same text
 * cells before and after. A standard window takes two levels of the stack, and closing it gives
 * both back and redraws what was covered. A window left by an exception or a restart is not closed
 * that way, so the stack has to be emptied separately.
 */
#include "shell/windows.h"

#include <gtest/gtest.h>

#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

TEST(ScopedWindow, ClosesAtTheEndOfItsScopeOrWhenClosed) {
  HeadlessSession s;
  Program prog(s.platform());
  PrintAt(s.platform(), 9, 10, "under the window", 7);
  {
    ScopedWindow window(s.platform(), prog.windows, kStandardWindow);
    EXPECT_EQ(prog.windows.depth(), 2);  // the window and its shadow
    EXPECT_NE(s.Text(9, 10, 16), "under the window");
  }
  EXPECT_EQ(prog.windows.depth(), 0);
  EXPECT_EQ(s.Text(9, 10, 16), "under the window");

  // The destructor still runs at the end of the test, when Close has already emptied the stack.
  ScopedWindow early(s.platform(), prog.windows, kStandardWindow);
  early.Close();
  EXPECT_FALSE(early.open());
  EXPECT_EQ(prog.windows.depth(), 0);
  early.Close();  // a second close restores nothing more
  EXPECT_EQ(prog.windows.depth(), 0);
}

TEST(ScopedWindow, LeftByAnExceptionStaysDrawnUntilTheStackIsReset) {
  HeadlessSession s;
  Program prog(s.platform());
  PrintAt(s.platform(), 9, 10, "under the window", 7);
  struct Thrown {};
  try {
    ScopedWindow window(s.platform(), prog.windows, kStandardWindow);
    throw Thrown{};
  } catch (const Thrown&) {
  }
  EXPECT_EQ(prog.windows.depth(), 2);
  EXPECT_NE(s.Text(9, 10, 16), "under the window");
  // Reset drops the saved screen parts without drawing them, so the CloseWindow below finds an
  // empty stack and the box stays visible.
  prog.windows.Reset();
  EXPECT_EQ(prog.windows.depth(), 0);
  prog.windows.CloseWindow(s.platform());  // nothing left to restore
  EXPECT_NE(s.Text(9, 10, 16), "under the window");
}

TEST(ScopedWindow, ARestartWithAWindowOpenLeavesTheStackEmpty) {
  HeadlessSession s;
  int depthAfterRestart = -1;
  Program* running = nullptr;
  Modules modules;
  int depthBeforeRestart = -1;
  modules.routeKey = [&](Program& prog, const Key& key) -> std::optional<CommandOutcome> {
    if (test::KeyBytes(key) != "x") return std::nullopt;
    // Opened straight on the stack without a ScopedWindow, so nothing in this handler closes it
    // before the restart.
    prog.windows.OpenWindow(prog.platform, kStandardWindow);
    depthBeforeRestart = prog.windows.depth();
    return CommandOutcome::Restart(kStageE);
  };
  s.Type("x").Check([&] { depthAfterRestart = running->windows.depth(); });
  s.Run([&](Platform& p) {
    Program prog(p, std::move(modules));
    // Set before ProgramStart, because the Check step queued above reads the depth through this
    // pointer.
    running = &prog;
    test::FillTestMenus(prog);
    ProgramStart(prog, "");
  });
  EXPECT_GT(depthBeforeRestart, 0);
  EXPECT_EQ(depthAfterRestart, 0);
}

}  // namespace
}  // namespace zeb
