// The DOS shell: the note on display page 1 while the command interpreter runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/process.h"
#include "shell/help.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

// Looks at the screen while the command interpreter runs.
class ScreenWhileRunning : public ProcessRunner {
 public:
  int CheckArchiver() override { return 0; }
  // DosShell calls this while page 1 is still shown, so the screen is copied here: by the time
  // DosShell returns, page 0 is back and page 1 is blank again.
  int RunShell(const std::string&, const std::string&) override {
    ++shells;
    const TextScreen& screen = platform->screen();
    visualPage = screen.visualPage();
    activePage = screen.activePage();
    for (int row = 1; row <= 4; ++row) {
      rows.push_back(screen.CellsText(1, row, 1, kScreenColumns));
    }
    noteAttr = screen.Get(1, 2, 1).attr;
    cursor = screen.cursor(1);
    return 0;
  }
  int RunProgram(const std::vector<std::string>&, const std::string&) override { return 0; }

  // Not owned. It is set after the Platform is built, because the Platform's constructor already
  // takes the runner; RunShell follows it, so it must be set before DosShell runs.
  Platform* platform = nullptr;
  // The -1 values match nothing the test expects, so a field that RunShell did not fill fails its
  // check.
  int shells = 0, visualPage = -1, activePage = -1, noteAttr = -1;
  std::vector<std::string> rows;  // rows 1 to 4 of the page shown
  CursorState cursor{};
};

TEST(DosShell, ShowsTheNoteOnPageOneWithTheCursorTwoRowsBelow) {
  test::TempDir dir;
  auto runner = std::make_unique<ScreenWhileRunning>();
  // The reference is taken before the runner is moved away; moving a unique_ptr leaves the object
  // where it is, so the records can still be read through it afterwards.
  ScreenWhileRunning& look = *runner;
  Platform p(std::make_unique<HeadlessBackend>(), std::move(runner), Environment{}, dir.path());
  look.platform = &p;
  Program prog(p);
  DosShell(prog);
  ASSERT_EQ(look.shells, 1);
  EXPECT_EQ(look.visualPage, 1);
  EXPECT_EQ(look.activePage, 1);
  const std::string blank(kScreenColumns, ' ');
  const std::string note = "Type EXIT to return to the program.";
  const std::string expected[] = {blank, note + std::string(kScreenColumns - note.size(), ' '), blank, blank};
  ASSERT_EQ(look.rows.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(look.rows[i], expected[i]) << "row " << i + 1;
  EXPECT_EQ(look.noteAttr, 7);
  EXPECT_EQ(look.cursor.row, 4);
  EXPECT_EQ(look.cursor.column, 1);
  // Back on page 0, with page 1 blank again.
  EXPECT_EQ(p.screen().visualPage(), 0);
  EXPECT_EQ(p.screen().activePage(), 0);
  EXPECT_EQ(p.screen().RowText(1, 2), blank);
}

}  // namespace
}  // namespace zeb
