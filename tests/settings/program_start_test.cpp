// The settings modules as the program start and the shell's main loop run
// them.
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "shell/startup.h"

namespace zeb {
namespace {

namespace keys = test::keys;

struct StartRun {
  test::SettingsProgram sp;
  test::HeadlessSession& s = sp.s;
  // `help` is written as QUILLSTN.HLP unless it is empty: then no help
  // file can be found.
  explicit StartRun(const std::string& help = test::HelpFile(), int colourSetting = 0, int accessCode = 600) {
    if (!help.empty()) s.dir().Write("QUILLSTN.HLP", help);
    test::WriteSettings(s.dir(), {test::NumberRecord(0, colourSetting), test::NameRecord("BOOKS", 2),
                                  test::NumberRecord(accessCode)});
  }
  // Runs the program; true when it ended, false when it was still waiting.
  bool Start() {
    const bool ended = s.Run([&](Platform&) { ProgramStart(sp.prog, ""); });
    // Every step ran, checkpoints included.
    EXPECT_TRUE(s.backend().scriptDone());
    return ended;
  }
};

TEST(ProgramStartWithSettings, TitleThenMainScreen) {
  StartRun run;
  auto& s = run.s;
  s.Check([&] { EXPECT_EQ(s.Text(5, 24, 13), "Z E B U L O N"); })
      .Press(keys::Enter)
      .Check([&] {
        const ShellState& st = run.sp.prog.state;
        EXPECT_EQ(st.Restricted, 0);
        EXPECT_EQ(st.MenuColours[1], 7);
        EXPECT_EQ(st.MenuColours[3], 52);
        EXPECT_EQ(st.MenuColours[10], -1);
        EXPECT_EQ(st.menuTexts[0][0], "M0-0");
        // Scheme 1, stored by the title screen: white on blue.
        EXPECT_EQ(test::StoredNumber(s.dir(), 1, 2), 2);
        EXPECT_EQ(st.colours.text, 15);
        EXPECT_EQ(st.colours.background, 1);
      });
  EXPECT_FALSE(run.Start());
}

TEST(ProgramStartWithSettings, ColourSettingsThenTheShellInTheNewColours) {
  StartRun run(test::HelpFile(), 2);
  auto& s = run.s;
  s.Press(keys::Enter)
      .Check([&] { EXPECT_EQ(run.sp.prog.state.colours.background, 1); })
      .Press(keys::Ctrl('a'))
      .Check([&] { EXPECT_EQ(s.Text(23, 15, 42), "Push a number to select one of the above: "); })
      .Press(keys::Char('3'))
      .Check([&] {
        // Scheme 3: white on green with a black accent.
        EXPECT_EQ(test::StoredNumber(s.dir(), 1, 2), 4);
        const Colours& c = run.sp.prog.state.colours;
        EXPECT_EQ(c.text, 15);
        EXPECT_EQ(c.background, 2);
        EXPECT_EQ(c.accent, 0);
      });
  EXPECT_FALSE(run.Start());
}

TEST(ProgramStartWithSettings, AWrongEditionEndsTheProgram) {
  StartRun run(test::HelpFile("1111"));
  EXPECT_TRUE(run.Start());
  EXPECT_EQ(run.s.Text(20, 30, 20), " Support files are e");
}

TEST(ProgramStartWithSettings, AccessCodeGivesRestrictedMode) {
  StartRun run(test::HelpFile(), 2, 300);
  auto& s = run.s;
  s.Press(keys::Enter).Type("999").Check([&] { EXPECT_EQ(run.sp.prog.state.Restricted, 1); });
  EXPECT_FALSE(run.Start());
}

TEST(ProgramStartWithSettings, AFailureAfterTheTitleIsReported) {
  // A catalog that cannot be opened: its name is a directory.
  StartRun run;
  auto& s = run.s;
  s.dir().MakeDir("BOOKS.SET");
  s.dir().MakeDir("BOOKS.DAT");
  s.Press(keys::Enter)
      .Check([&] {
        EXPECT_EQ(s.Text(8, 6, 16), "PROBLEM REPORT -");
        EXPECT_EQ(s.Text(13, 7, 44), "Push any key to start over (ESC to exit)... ");
      })
      .Press(keys::Esc);
  EXPECT_TRUE(run.Start());
}

// Without a help file anywhere the title screen cannot load the menu texts:
// the problem report comes once, then the program runs with the menu texts
// built into it, so its menus work and the eXit menu ends it.
TEST(ProgramStartWithSettings, NoHelpFileGivesOneProblemReportThenWorkingMenus) {
  StartRun run("", 0, 300);
  auto& s = run.s;
  s.Wait(70)  // the title's pause
      .Check([&] {
        EXPECT_EQ(s.Text(8, 6, 16), "PROBLEM REPORT -");
        EXPECT_EQ(s.Text(12, 7, 20), "Basic Error code: 53");
      })
      .Press(keys::Enter)
      // The access code is still asked for: a wrong answer gives restricted mode.
      .Type("999")
      .Check([&] {
        const ShellState& st = run.sp.prog.state;
        EXPECT_EQ(st.Restricted, 1);
        EXPECT_EQ(st.menuTexts[0][0], "Make entries");
        EXPECT_EQ(st.menuTexts[1][5], "End the program");
        EXPECT_NE(s.Row(1).find("Make entries"), std::string::npos) << s.Row(1);
        EXPECT_NE(s.Row(8).find("PROBLEM REPORT"), 0u);
      })
      .Press(keys::Alt('x'))
      .Check([&] {
        std::string screen;
        for (int r = 1; r <= 25; ++r) screen += s.Row(r);
        EXPECT_NE(screen.find("End the program"), std::string::npos);
      })
      .Press(keys::Enter);
  EXPECT_TRUE(run.Start());
}

}  // namespace
}  // namespace zeb
