/*
 * Runs TitleScreen on scripted input and checks the screen, the stored colour setting, the menu
 * texts and the way it returns. The code passed in picks the job: 1007 shows the title, 1005
 * closes the files and clears the screen, and an access code of 500 or less asks for its digits
 * and is replaced by 0 for full or 1 for restricted use. TitleRun writes the files first, and keys
 * and checkpoints are queued ahead of the call. EndProgram and RuntimeFailure leave the module as
 * exceptions, which the tests that expect them catch inside the session's run.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "settings_fixture.h"

namespace zeb {
namespace {

using test::SettingsProgram;
namespace keys = test::keys;

const std::string kSupport = " Support files are either not available or incompatible.";

struct TitleRun {
  SettingsProgram sp;
  test::HeadlessSession& s = sp.s;
  explicit TitleRun(int colourSetting = 3, const std::string& help = test::HelpFile(), int accessCode = 0) {
    if (!help.empty()) s.dir().Write("QUILLSTN.HLP", help);
    test::WriteSettings(s.dir(), {test::NumberRecord(0, colourSetting), test::NameRecord("BOOKS", 2),
                                  test::NumberRecord(accessCode)});
  }
  // Runs the module with a code; `ended` tells whether it ended the program.
  bool Run(int& code, bool* ended = nullptr) {
    const bool returned = s.Run([&](Platform&) {
      try {
        TitleScreen(sp.prog, code);
      } catch (const EndProgram&) {
        // A test that passes no ended does not expect the program to end, so the exception is not
        // swallowed here.
        if (!ended) throw;
        *ended = true;
      }
    });
    // Every step ran, checkpoints included.
    EXPECT_TRUE(s.backend().scriptDone());
    return returned;
  }
  bool Title() {
    int code = 1007;
    return Run(code);
  }
};

TEST(TitleScreen, ChoosesAFirstColourSchemeAndDrawsTheTitle) {
  // A stored 1, 3 or 5 is kept; 0, 6 and -1 are replaced, by 2 on display types 3, 5 and 7 and by
  // 1 on types 1 and 2. The plain colours come only when 1 was chosen in this run: a 1 already
  // stored gives the coloured title even on display type 1.
  struct Case {
    int stored, displayType;
    int storedAfter;
    bool colour;
  } cases[] = {
      {0, 7, 2, true},  {0, 3, 2, true},  {0, 5, 2, true},   {0, 2, 1, false}, {0, 1, 1, false},
      {6, 7, 2, true},  {-1, 1, 1, false}, {1, 1, 1, true},  {3, 1, 3, true},  {5, 2, 5, true},
      {1, 7, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + ", display " + std::to_string(c.displayType));
    TitleRun run(c.stored);
    auto& s = run.s;
    s.backend().displayType = c.displayType;
    const int text = c.colour ? 0x2F : 0x07;       // 15 on 2, or 7 on 0
    const int box = c.colour ? 0x1F : 0x70;        // on blue, or black on grey
    const int bars = c.colour ? 0x28 : 0x08;       // dark grey on the background
    s.Check([&] {
       EXPECT_EQ(test::StoredNumber(s.dir(), 1, 2), c.storedAfter);
       EXPECT_EQ(s.Text(1, 1, 80), std::string(80, ' '));
       EXPECT_EQ(s.Attr(1, 1), text);
       EXPECT_EQ(s.Attr(25, 80), text);
       // The solid part of each bar is two columns wide and runs from row 2 to 24; its shaded edge
       // is the column to the right and starts one row lower, at row 3.
       for (int column : {7, 8, 12, 13, 17, 18}) {
         EXPECT_EQ(s.Text(1, column, 1), " ") << column;
         EXPECT_EQ(s.Text(2, column, 1), "\xDB") << column;
         EXPECT_EQ(s.Text(24, column, 1), "\xDB") << column;
         EXPECT_EQ(s.Text(25, column, 1), " ") << column;
         EXPECT_EQ(s.Attr(2, column), bars) << column;
       }
       for (int column : {9, 14, 19}) {
         EXPECT_EQ(s.Text(2, column, 1), " ") << column;
         EXPECT_EQ(s.Text(3, column, 1), "\xB1") << column;
         EXPECT_EQ(s.Text(24, column, 1), "\xB1") << column;
         EXPECT_EQ(s.Attr(24, column), bars) << column;
       }
       EXPECT_EQ(s.Text(10, 10, 1), " ");
       // The box, rows 4 to 11, columns 15 to 63, with its shadow.
       EXPECT_EQ(s.Attr(4, 15), box);
       EXPECT_EQ(s.Attr(11, 63), box);
       EXPECT_EQ(s.Attr(3, 15), text);
       EXPECT_EQ(s.Attr(4, 14), bars);
       EXPECT_EQ(s.Attr(4, 20), box);
       // The box covers the bars of columns 17 to 19.
       EXPECT_EQ(s.Text(5, 17, 3), "   ");
       EXPECT_EQ(s.Attr(5, 17), box);
       EXPECT_EQ(s.Attr(4, 64), text);
       // The shadow is the box moved one row down and one column right, so it shows in column 64
       // from row 5 and in row 12 from column 16; the cells at (4, 64) and (12, 15) keep the
       // background.
       for (int row = 5; row <= 12; ++row) EXPECT_EQ(s.Attr(row, 64), 0) << row;
       for (int column = 16; column <= 64; ++column) EXPECT_EQ(s.Attr(12, column), 0) << column;
       EXPECT_EQ(s.Attr(12, 15), text);
       EXPECT_EQ(s.Attr(13, 64), text);
       EXPECT_EQ(s.Attr(12, 65), text);
       EXPECT_EQ(s.Text(5, 15, 49), std::string(9, ' ') + "Z E B U L O N" + std::string(27, ' '));
       EXPECT_EQ(s.Text(9, 15, 49), std::string(15, ' ') + "  Version  5.34" + std::string(19, ' '));
       EXPECT_EQ(s.Attr(5, 24), box);
       EXPECT_EQ(s.Attr(9, 32), box);
     })
        .Press(keys::Char('x'));
    EXPECT_TRUE(run.Title());
    EXPECT_EQ(test::StoredNumber(s.dir(), 1, 2), c.storedAfter);
    std::string blank;
    for (int r = 0; r < 25; ++r) blank += std::string(80, ' ') + "\n";
    EXPECT_EQ(s.Screen(), blank);
    EXPECT_EQ(s.Attr(5, 24), 0x07);
    EXPECT_FALSE(run.sp.prog.settings.isOpen());
  }
}

TEST(TitleScreen, LoadsTheMenuTexts) {
  TitleRun run;
  run.s.Press(keys::Enter);
  EXPECT_TRUE(run.Title());
  const MenuTexts& t = run.sp.prog.state.menuTexts;
  // The first index is the item and the second the menu, the order of the file's lines and their
  // fields: t[3][0] is M0-3, which makeItem3 also holds.
  for (size_t k = 0; k < 16; ++k)
    for (size_t m = 0; m < 8; ++m) EXPECT_EQ(t[k][m], "M" + std::to_string(m) + "-" + std::to_string(k));
  EXPECT_EQ(run.sp.prog.state.makeItem3, "M0-3");
}

TEST(TitleScreen, AnotherEditionOfTheHelpFileEndsTheProgram) {
  struct Case {
    const char* what;
    std::string help;
  } cases[] = {
      {"line 134 holds 1111", test::HelpFile("1111")},
      {"line 134 holds text", test::HelpFile("EDITION")},
      {"133 lines only", test::HelpFile("1112", 133)},
      {"20 lines", test::HelpFile("1112", 20)},
      {"an empty file", std::string("\r\n")},
  };
  // An empty help string would mean no file and a RuntimeFailure instead, so the empty file case
  // holds one bare line end.
  for (const Case& c : cases) {
    TitleRun run(3, c.help);
    bool ended = false;
    int code = 1007;
    EXPECT_TRUE(run.Run(code, &ended)) << c.what;
    EXPECT_TRUE(ended) << c.what;
    // The message runs on from row 20, column 30 into the next row.
    EXPECT_EQ(run.s.Text(20, 30, 51) + run.s.Text(21, 1, 5), kSupport) << c.what;
    EXPECT_EQ(run.s.Attr(20, 30), 0x2F) << c.what;
    EXPECT_FALSE(run.sp.prog.settings.isOpen()) << c.what;
    EXPECT_EQ(run.sp.prog.state.endMessage, kSupport.substr(1)) << c.what;
  }
}

TEST(TitleScreen, TheEditionStampMayBeTheFirstFieldOfItsLine) {
  // Blanks around the number do not count: the stamp still reads as 1112.
  std::string help = test::HelpFile(" 1112 ");
  TitleRun run(3, help);
  run.s.Press(keys::Enter);
  EXPECT_TRUE(run.Title());
  EXPECT_EQ(run.sp.prog.state.menuTexts[0][0], "M0-0");
}

TEST(TitleScreen, AMissingHelpFileIsARunTimeFailure) {
  TitleRun run(3, "");
  int error = 0;
  run.s.Run([&](Platform&) {
    try {
      // Run catches EndProgram alone, so the RuntimeFailure passes through it to the handler here.
      run.Title();
    } catch (const RuntimeFailure& f) {
      error = f.error();
    }
  });
  EXPECT_EQ(error, kErrFileNotFound);
}

TEST(TitleScreen, WaitsAbout31SecondsForAKeyOrALeftClick) {
  // 568 ticks at about 18.2 a second make some 31 seconds; 567 leave the title waiting. A right
  // click neither ends the wait nor restarts its count.
  struct Case {
    const char* what;
    std::function<void(test::HeadlessSession&)> script;
    bool returns;
    int ticks;  // after the 64-tick pause
  } cases[] = {
      {"568 ticks", [](test::HeadlessSession& s) { s.Wait(568); }, true, 568},
      {"567 ticks", [](test::HeadlessSession& s) { s.Wait(567); }, false, 567},
      {"a key at once", [](test::HeadlessSession& s) { s.Press(keys::Char('a')); }, true, 0},
      {"a key after 100 ticks", [](test::HeadlessSession& s) { s.Wait(100).Press(keys::Esc); }, true, 100},
      {"a left click", [](test::HeadlessSession& s) { s.Wait(10).Mouse(12, 40, 1); }, true, 10},
      {"a right click", [](test::HeadlessSession& s) { s.Wait(10).Click(12, 40, 2); }, false, 10},
      {"a right click, then the time", [](test::HeadlessSession& s) { s.Click(12, 40, 2).Wait(568); }, true, 568},
  };
  for (const Case& c : cases) {
    TitleRun run;
    c.script(run.s);
    const uint32_t start = run.s.backend().Ticks();
    EXPECT_EQ(run.Title(), c.returns) << c.what;
    // A key at once still takes 64 ticks in all, as it does not cut the pause short.
    EXPECT_EQ(static_cast<int>(run.s.backend().Ticks() - start), 64 + c.ticks) << c.what;
    EXPECT_FALSE(run.s.stuck()) << c.what;
    // The key that ends the title is taken.
    EXPECT_FALSE(run.s.platform().keyboard().HasKey()) << c.what;
  }
}

TEST(TitleScreen, CloseCodeClosesTheFilesAndClearsTheScreen) {
  TitleRun run;
  run.sp.FillScreen();
  run.sp.prog.settings.Open(run.sp.prog.files());
  int code = 1005;
  EXPECT_TRUE(run.Run(code));
  EXPECT_EQ(code, 1005);
  EXPECT_FALSE(run.sp.prog.settings.isOpen());
  EXPECT_EQ(run.s.Row(1), std::string(80, ' '));
  EXPECT_EQ(run.s.Attr(13, 40), 0x07);
}

TEST(AccessCode, PromptAndResult) {
  // Codes from 501 to 999 ask nothing. From 251 to 500 a wrong answer gives 1, restricted mode;
  // from 1 to 250 it ends the program. With 0, or a code out of range, the answer has to read as
  // zero. The answer's value counts, not its text: 12x reads as 12 and abc as 0, while 070 is 70
  // and does not match 7.
  struct Case {
    int stored;
    const char* typed;  // nullptr: no prompt
    int result;         // -1: the program ends
  } cases[] = {
      {501, nullptr, 0}, {999, nullptr, 0}, {600, nullptr, 0},
      {500, "500", 0},   {500, "499", 1},   {300, "123", 1},   {251, "250", 1},  {251, "251", 0},
      {300, "300", 0},   {300, "abc", 1},
      {250, "250", 0},   {250, "249", -1},  {12, "012", 0},    {12, "12x", 0},   {5, "5ab", 0},
      {7, "070", -1},    {100, "999", -1},
      {0, "abc", 0},     {0, "000", 0},     {0, "   ", 0},     {0, "1ab", -1},   {0, "-0.", 0},
      // A damaged settings file: a code outside 0 to 999 is no code stored.
      {-20961, "abc", 0}, {-1, "000", 0},   {-20961, "1ab", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + ", typed " + (c.typed ? c.typed : "(none)"));
    TitleRun run(3, test::HelpFile(), c.stored);
    auto& s = run.s;
    run.sp.FillScreen();
    run.sp.prog.settings.Open(run.sp.prog.files());
    if (c.typed) {
      // The typing is split to show that each key echoes one + after the star and that the third
      // ends the entry without Enter.
      s.Check([&] { EXPECT_EQ(s.Text(10, 1, 2), "*."); })
          .Type(std::string(c.typed, 2))
          .Check([&] { EXPECT_EQ(s.Text(10, 1, 4), "*++."); })
          .Type(std::string(c.typed + 2, 1));
    }
    int code = c.stored;
    bool ended = false;
    const uint32_t start = s.backend().Ticks();
    EXPECT_TRUE(run.Run(code, &ended));
    EXPECT_FALSE(run.sp.prog.settings.isOpen());
    if (c.result < 0) {
      EXPECT_TRUE(ended);
      EXPECT_EQ(s.Text(10, 1, 5), "*+++.");
      EXPECT_EQ(s.Text(12, 10, 20), "Security violation..");
      EXPECT_EQ(s.Text(12, 30, 21), "returning to system. ");
      // 36 ticks, about two seconds, keep the message on view before the program ends.
      EXPECT_EQ(s.backend().Ticks() - start, 36u);
      EXPECT_EQ(run.sp.prog.state.endMessage, "the access code typed at the start was wrong");
    } else {
      EXPECT_FALSE(ended);
      EXPECT_EQ(code, c.result);
      EXPECT_EQ(s.Row(10), std::string(80, ' '));
      EXPECT_EQ(s.Row(12), std::string(80, ' '));
    }
  }
}

TEST(AccessCode, ExtendedKeysEndTheNumber) {
  TitleRun run(3, test::HelpFile(), 1);
  // Up uses one of the three places and stops the number at 1; if the 7 were added, 17 would not
  // match and the program would end.
  run.s.Press(keys::Char('1')).Press(keys::Up).Press(keys::Char('7'));
  int code = 1;
  EXPECT_TRUE(run.Run(code));
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zeb
