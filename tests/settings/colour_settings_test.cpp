/*
 * Runs the colour settings screen by itself, without the shell, on a scripted keyboard and mouse,
 * and checks what it stores and draws. A ColourRun writes the settings records when it is built; a
 * test then queues its steps on `run.sp.s`, calls Run, and reads the stored numbers back from the
 * file. Steps have to be queued before Run, while checks on the screen belong in Check callbacks
 * that run between them. The stored colour is the scheme number plus 1.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "shell/editors.h"

namespace zeb {
namespace {

using test::SettingsProgram;
namespace keys = test::keys;

// The function keys as the shell's start-up set-up defines them.
void ShellFunctionKeys(Platform& p) {
  // The screen is started here without the shell's set-up, so the codes have to be defined first.
  // F1 to F9 arrive as 169 to 177, and F10 as 27, the code of Esc.
  for (int n = 1; n <= 7; ++n) p.keyboard().SetFunctionKey(n, 168 + n);
  p.keyboard().SetFunctionKey(8, 176);
  p.keyboard().SetFunctionKey(9, 177);
  p.keyboard().SetFunctionKey(10, 27);
}

// One start of the screen on its own settings files. The accessors read the file and not the
// program's memory, so they can be used in a Check during the run as well as after it.
struct ColourRun {
  SettingsProgram sp;
  explicit ColourRun(int colourSetting, int beep = 0) {
    // Record 1 keeps 9 in its first number, to show that only the second
    // number changes.
    std::vector<std::string> records(29);
    // Index n holds record n + 1: the colour is the second number of record 1 and the beep the
    // first number of record 29. Record 2 and the 7 beside the beep are there to be found
    // unchanged.
    records[0] = test::NumberRecord(9, colourSetting);
    records[1] = test::NameRecord("BOOKS", 2);
    records[28] = test::NumberRecord(beep, 7);
    test::WriteSettings(sp.s.dir(), records);
    ShellFunctionKeys(sp.s.platform());
  }
  // Returns true when the screen was left by a step of the script, and false when the script ran
  // out while it was still waiting.
  bool Run() {
    const bool returned = sp.s.Run([&](Platform&) { ColourSettings(sp.prog); });
    // Every step ran, checkpoints included.
    EXPECT_TRUE(sp.s.backend().scriptDone());
    return returned;
  }
  int Colour() const { return test::StoredNumber(sp.s.dir(), 1, 2); }
  int Beep() const { return test::StoredNumber(sp.s.dir(), 29, 1); }
};

// Keys 0 to 4 store 1 to 5. Any other key tried here, Enter and Up included, stores 1, which is
// scheme 0. The run starts from 3, a value no case expects, so a key that stored nothing would
// show.
TEST(ColourSettings, AKeyChoosesBySchemeNumber) {
  struct Case {
    KeyEvent key;
    int stored;
  } cases[] = {
      {keys::Char('3'), 4}, {keys::Char('0'), 1}, {keys::Char('1'), 2}, {keys::Char('4'), 5},
      {keys::Char('7'), 1}, {keys::Char('5'), 1}, {keys::Char('9'), 1}, {keys::Char('x'), 1},
      {keys::Enter, 1},     {keys::Up, 1},
  };
  for (const Case& c : cases) {
    ColourRun run(3);
    run.sp.s.Press(c.key);
    EXPECT_TRUE(run.Run()) << int(c.key.ch) << "/" << int(c.key.scan);
    EXPECT_EQ(run.Colour(), c.stored) << int(c.key.ch) << "/" << int(c.key.scan);
    EXPECT_EQ(test::StoredNumber(run.sp.s.dir(), 1, 1), 9);
    EXPECT_EQ(run.Beep(), 0);
    EXPECT_EQ(test::StoredRecord(run.sp.s.dir(), 2), test::NameRecord("BOOKS", 2));
  }
}

TEST(ColourSettings, EscAndTheRightButtonLeaveUnchanged) {
  for (bool esc : {true, false}) {
    ColourRun run(3, 1);
    // The mouse gets a press without a release: the screen is gone by then, and a step left
    // unplayed would fail the scriptDone check in Run.
    if (esc) run.sp.s.Press(keys::Esc);
    else run.sp.s.Mouse(10, 10, 2);  // the screen leaves on the press
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Colour(), 3);
    EXPECT_EQ(run.Beep(), 1);
  }
}

TEST(ColourSettings, AClickChoosesByRow) {
  // Each scheme has a band of four rows from row 2 on: row 9 gives (9 - 2) / 4 = 1, stored as 2.
  // Rows 22 and 23 and the middle of row 25 count as the last scheme. Rows 10 and 13 expect 3
  // because they are scheme 2, while columns 69 and 80 of row 25 are the exit label, which leaves
  // the setting alone.
  struct Case {
    int row, column;
    int stored;  // 3 when nothing is chosen
  } cases[] = {
      {2, 1, 1},   {5, 80, 1},  {6, 40, 2},  {9, 1, 2},   {10, 5, 3},  {13, 5, 3}, {14, 5, 4},
      {17, 5, 4},  {18, 5, 5},  {22, 5, 5},  {23, 30, 5}, {25, 27, 5}, {25, 40, 5}, {25, 68, 5},
      {25, 69, 3}, {25, 80, 3},
  };
  for (const Case& c : cases) {
    ColourRun run(3);
    run.sp.s.Mouse(c.row, c.column, 1);  // the screen leaves on the press
    EXPECT_TRUE(run.Run()) << c.row << "," << c.column;
    EXPECT_EQ(run.Colour(), c.stored) << c.row << "," << c.column;
    EXPECT_EQ(run.Beep(), 0) << c.row << "," << c.column;
  }
}

TEST(ColourSettings, ClicksOnTheTopRowAndRow24AreIgnored) {
  for (int row : {1, 24}) {
    ColourRun run(3);
    // The key at the end closes the screen, so that Run returns true. Scheme 2 is stored as 3, the
    // value the run began with.
    run.sp.s.Click(row, 10).Check([&] { EXPECT_EQ(run.Colour(), 3); }).Press(keys::Char('2'));
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Colour(), 3 /* scheme 2 */) << row;
  }
}

TEST(ColourSettings, F1TogglesTheBeepAndRedraws) {
  ColourRun run(2, 1);
  auto& s = run.sp.s;
  Platform& p = s.platform();
  // Overwrites the start of a band and of the bottom row, so that the checks after F1 pass only if
  // both were drawn again. It is called from within Check because the screen has to be up first.
  auto scribble = [&] {
    p.screen().SetCursor(-1, 3, 1);
    PrintAttr(p, "XXXX", 0x4F, -1);
    p.screen().SetCursor(-1, 25, 1);
    PrintAttr(p, "XXXX", 0x4F, -1);
  };
  s.Check([&] {
     EXPECT_EQ(s.Text(25, 1, 24), "F1 - TOGGLE BEEP [ ON  ]");
     scribble();
   })
      .Press(keys::F(1))
      .Check([&] {
        EXPECT_EQ(run.Beep(), 0);
        EXPECT_EQ(s.Text(25, 1, 24), "F1 - TOGGLE BEEP [ OFF ]");
        EXPECT_EQ(s.Text(3, 1, 16), "COLOR SETTING 0 ");
        EXPECT_EQ(s.Attr(3, 1), 0x07);
        scribble();
      })
      .Press(keys::F(1))
      .Check([&] {
        EXPECT_EQ(run.Beep(), 1);
        EXPECT_EQ(s.Text(25, 1, 24), "F1 - TOGGLE BEEP [ ON  ]");
        EXPECT_EQ(s.Text(3, 1, 16), "COLOR SETTING 0 ");
      })
      .Press(keys::Esc);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Beep(), 1);
  EXPECT_EQ(run.Colour(), 2);
  // Only the flag of record 29 changes.
  EXPECT_EQ(test::StoredNumber(s.dir(), 29, 2), 7);
}

TEST(ColourSettings, AStoredBeepOtherThanOneIsOffAndF1TurnsItOn) {
  // A toggle that computed 1 - stored would turn 5 into -4. The screen takes whatever is not 1 as
  // off, and the first F1 writes 1.
  for (int stored : {5, 0, -1, 2}) {
    ColourRun run(2, stored);
    auto& s = run.sp.s;
    s.Check([&] { EXPECT_EQ(s.Text(25, 1, 24), "F1 - TOGGLE BEEP [ OFF ]") << stored; })
        .Press(keys::F(1))
        .Check([&] { EXPECT_EQ(s.Text(25, 1, 24), "F1 - TOGGLE BEEP [ ON  ]") << stored; })
        .Press(keys::Esc);
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Beep(), 1) << stored;
  }
}

TEST(ColourSettings, AClickOnTheBeepLabelToggles) {
  // The first and last columns that toggle. The label has 24 characters, so its area reaches two
  // columns further; column 27 already chooses a scheme.
  for (int column : {1, 26}) {
    ColourRun run(2, 0);
    run.sp.s.Click(25, column).Check([&] { EXPECT_EQ(run.Beep(), 1) << column; }).Press(keys::Esc);
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Beep(), 1) << column;
    EXPECT_EQ(run.Colour(), 2) << column;
  }
}

TEST(ColourSettings, AHeldButtonChoosesNothingUntilPressedAgain) {
  ColourRun run(3);
  auto& s = run.sp.s;
  // The button is down before the screen starts (the click that opened it).
  s.platform().mouse().OnEvent(MouseEvent{3, 10, 1});
  // While the button stays down on row 3, nothing is chosen, although a fresh press there would
  // store 1. Only after the release does the press on row 7 count, storing 2 for scheme 1.
  s.Wait(3).Check([&] { EXPECT_EQ(run.Colour(), 3); }).Mouse(3, 10, 0).Mouse(7, 10, 1);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Colour(), 2);
}

TEST(ColourSettings, TheBandsShowEachSchemesColours) {
  // text, background, accent, line, memo flag of schemes 0 to 4.
  static constexpr int kScheme[5][5] = {
      {7, 0, 7, 7, 7}, {15, 1, 14, 2, 3}, {15, 6, 14, 2, 3}, {15, 2, 0, 14, 3}, {1, 3, 0, 14, 5},
  };
  ColourRun run(1);
  auto& s = run.sp.s;
  s.Check([&] {
     // The ramp fills columns 17 to 61: an arrow, 40 shaded cells, an arrow and three blanks. "
     // PROMPT " follows in 62 to 69, then two blanks, the memo area in 72 to 79 and one blank.
     const std::string ramp = "\x11" + std::string(40, '\xB1') + "\x10   ";
     for (int n = 0; n < 5; ++n) {
       const int r = 2 + 4 * n;
       // An attribute is background * 16 + foreground. For scheme 1 the text is 1 * 16 + 15 = 31,
       // and the prompt below is (15 % 8) * 16 + 1 = 113.
       const int text = kScheme[n][1] * 16 + kScheme[n][0];
       const int accent = kScheme[n][1] * 16 + kScheme[n][2];
       // The background of an attribute has 8 colours: light grey for white.
       const int prompt = (kScheme[n][0] % 8) * 16 + kScheme[n][1];
       const int line = kScheme[n][1] * 16 + kScheme[n][3];
       const int memo = kScheme[n][4] * 16 + kScheme[n][0];
       SCOPED_TRACE("scheme " + std::to_string(n));
       EXPECT_EQ(s.Text(r + 1, 1, 80), "COLOR SETTING " + std::to_string(n) + " " + ramp + " PROMPT " +
                                            std::string(2 + 8 + 1, ' '));
       for (int row : {r, r + 3}) {
         EXPECT_EQ(s.Text(row, 1, 80), std::string(80, ' '));
         EXPECT_EQ(s.Attr(row, 1), text);
         EXPECT_EQ(s.Attr(row, 80), text);
       }
       EXPECT_EQ(s.Attr(r + 1, 1), text);
       EXPECT_EQ(s.Attr(r + 1, 16), text);
       EXPECT_EQ(s.Attr(r + 1, 17), accent);
       EXPECT_EQ(s.Attr(r + 1, 18), text);
       EXPECT_EQ(s.Attr(r + 1, 57), text);
       for (int c = 58; c <= 61; ++c) EXPECT_EQ(s.Attr(r + 1, c), accent) << c;
       for (int c = 62; c <= 69; ++c) EXPECT_EQ(s.Attr(r + 1, c), prompt) << c;
       EXPECT_EQ(s.Attr(r + 1, 70), text);
       EXPECT_EQ(s.Attr(r + 1, 71), text);
       // Across the memo area only the background is compared, the high four bits; the full
       // attribute is checked at its first column.
       for (int c = 72; c <= 79; ++c) EXPECT_EQ(s.Attr(r + 1, c) >> 4, kScheme[n][4]) << c;
       EXPECT_EQ(s.Attr(r + 1, 72), memo);
       EXPECT_EQ(s.Attr(r + 1, 80), text);
       EXPECT_EQ(s.Text(r + 2, 1, 80), std::string(80, '\xCD'));
       EXPECT_EQ(s.Attr(r + 2, 1), line);
       EXPECT_EQ(s.Attr(r + 2, 80), line);
     }
     EXPECT_EQ(s.Row(1), std::string(80, ' '));
     EXPECT_EQ(s.Attr(1, 1), 0x07);
     EXPECT_EQ(s.Row(22), std::string(80, ' '));
     EXPECT_EQ(s.Row(23), std::string(14, ' ') + "Push a number to select one of the above: " + std::string(24, ' '));
     EXPECT_EQ(s.Attr(23, 15), 0x07);
     EXPECT_EQ(s.Row(24), std::string(80, ' '));
     // The three parts make 24 + 44 + 12 = 80 columns, which puts the exit label at column 69,
     // where a click begins to mean exit. Its last blank, column 80, is no longer in reverse.
     EXPECT_EQ(s.Text(25, 1, 80), "F1 - TOGGLE BEEP [ OFF ]" + std::string(44, ' ') + "ESC - Exit  ");
     EXPECT_EQ(s.Attr(25, 1), 0x70);
     EXPECT_EQ(s.Attr(25, 24), 0x70);
     EXPECT_EQ(s.Attr(25, 25), 0x07);
     EXPECT_EQ(s.Attr(25, 69), 0x70);
     EXPECT_EQ(s.Attr(25, 79), 0x70);
     EXPECT_EQ(s.Attr(25, 80), 0x07);
     EXPECT_TRUE(s.platform().mouse().visible());
   })
      .Press(keys::Esc);
  EXPECT_TRUE(run.Run());
  // Leaving hides the pointer and puts it on the top row.
  EXPECT_FALSE(s.platform().mouse().visible());
  int x, y, buttons;
  s.platform().mouse().Status(x, y, buttons);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 0);
}

TEST(ColourSettings, WaitsWithoutSpinning) {
  ColourRun run(3);
  // With no steps queued the screen has nothing to react to. It must go on waiting without being
  // reported as stuck, and store nothing.
  EXPECT_FALSE(run.Run());  // still waiting when the script ran out
  EXPECT_FALSE(run.sp.s.stuck());
  EXPECT_EQ(run.Colour(), 3);
}

}  // namespace
}  // namespace zeb
