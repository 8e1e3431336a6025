/*
 * Drives the error trap and its report with a scripted keyboard and mouse, then looks at the
 * screen cells, the stored catalog name and whether the program ended. ReportRun sets up the files
 * first, since the report reads the help file and may rewrite the settings file. Keys and
 * checkpoints are queued on the session before the run starts; a checkpoint placed ahead of a key
 * sees the report while it waits. A file name error resets the catalog at once, whereas a
 * disk-full error leaves that to F1.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "shell/startup.h"

namespace zeb {
namespace {

using test::SettingsProgram;
namespace keys = test::keys;

const std::string kOffer = " Push F1 to set filename to default. ";
const std::string kPrompt = "Push any key to start over (ESC to exit)... ";
const std::string kReset = "Changing filename... Filename set to default of CATALOG ";

// A program whose screen is full of dots under the error trap's window,
// with a help file, and BOOKS as the current catalog.
struct ReportRun {
  // s refers into sp, so sp has to be declared, and thus constructed, first.
  SettingsProgram sp;
  test::HeadlessSession& s = sp.s;
  explicit ReportRun(const std::string& help = test::HelpFile()) {
    if (!help.empty()) s.dir().Write("QUILLSTN.HLP", help);
    // BOOKS goes into record 2, which Catalog reads back from the disk; a reset is seen there as
    // CATALOG with marker 2.
    test::WriteSettings(s.dir(), {test::NumberRecord(0, 3), test::NameRecord("BOOKS", 2)});
    sp.FillScreen();
    // The settings file is held open on entry so that the tests can see the trap close it.
    sp.prog.settings.Open(sp.prog.files());
  }
  // Runs the error trap; false when it was still waiting at the end.
  bool Trap(int error) {
    const bool returned = s.Run([&](Platform&) { ErrorTrap(sp.prog, error); });
    // Every step ran, checkpoints included.
    EXPECT_TRUE(s.backend().scriptDone());
    return returned;
  }
  std::string Catalog() const { return test::StoredRecord(s.dir(), 2); }
};

std::string Padded(const std::string& text, size_t width) {
  std::string out = text;
  out.resize(width, ' ');
  return out;
}

TEST(ProblemReport, ShowsTheExplanationNumberAndPrompt) {
  struct Case {
    int error;
    int firstLine;  // 0: no explanation
    bool fileNameError;
  } cases[] = {
      {0, 102, false},  {5, 102, false},  {6, 104, false},  {7, 106, false},  {8, 102, false},
      {23, 102, false}, {24, 108, false}, {25, 110, false}, {26, 0, false},   {27, 112, false},
      {52, 114, true},  {53, 114, true},  {54, 114, true},  {55, 114, false}, {57, 108, false},
      {61, 116, false}, {62, 0, false},   {63, 118, false}, {64, 118, true},  {67, 120, false},
      {68, 122, false}, {70, 124, false}, {71, 126, true},  {72, 128, false}, {75, 130, true},
      {76, 132, true},  {77, 0, false},   {99, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("error " + std::to_string(c.error));
    ReportRun run;
    auto& s = run.s;
    s.Check([&] {
       EXPECT_EQ(s.Text(8, 6, 16), "PROBLEM REPORT -");
       EXPECT_EQ(s.Attr(8, 6), 0x07);
       const std::string first = c.firstLine ? "LINE " + std::to_string(c.firstLine) : "";
       const std::string second = c.firstLine ? "LINE " + std::to_string(c.firstLine + 1) : "";
       EXPECT_EQ(s.Text(9, 6, 71), Padded(first, 71));
       EXPECT_EQ(s.Text(10, 7, 70), Padded(second, 70));
       EXPECT_EQ(s.Text(11, 7, 70), Padded(c.fileNameError ? kReset : "", 70));
       EXPECT_EQ(s.Text(12, 7, 70), Padded("Basic Error code: " + std::to_string(c.error), 70));
       EXPECT_EQ(s.Text(13, 7, 70), Padded(kPrompt, 70));
       if (c.fileNameError) {
         // The reset is already made here, so no offer box may cover the dots.
         for (int row = 19; row <= 21; ++row) EXPECT_EQ(s.Text(row, 24, 37), std::string(37, '.')) << row;
       } else {
         EXPECT_EQ(s.Text(19, 24, 37), std::string(37, ' '));
         EXPECT_EQ(s.Text(20, 24, 37), kOffer);
         EXPECT_EQ(s.Text(21, 24, 37), std::string(37, ' '));
         EXPECT_EQ(s.Attr(20, 24), 0x07);
         EXPECT_EQ(s.Text(20, 23, 1), ".");
         EXPECT_EQ(s.Text(20, 61, 1), ".");
       }
       // The files the shell held are closed while the report runs; only
       // the reset opens the settings file again.
       EXPECT_EQ(run.sp.prog.settings.isOpen(), c.fileNameError);
     })
        .Press(keys::Char('x'));
    EXPECT_TRUE(run.Trap(c.error));
    EXPECT_EQ(run.Catalog(), test::NameRecord(c.fileNameError ? "CATALOG" : "BOOKS", 2));
    // The error trap's window is gone again; the offer box stays until the
    // restart draws the main screen.
    EXPECT_EQ(s.Text(8, 3, 75), std::string(75, '.'));
    EXPECT_EQ(s.platform().keyboard().FunctionKey(1), 171);
  }
}

TEST(ProblemReport, F1ResetsTheCatalog) {
  // A disk-full error offers the reset; F1 makes it and returns.
  ReportRun run;
  auto& s = run.s;
  s.Check([&] { EXPECT_EQ(s.Text(11, 7, 70), std::string(70, ' ')); }).Press(keys::F(1));
  int error = 61;
  EXPECT_TRUE(s.Run([&](Platform& p) {
    // ProblemReport is called without the trap, so the test opens the window itself; it is still
    // up after the return, and row 11 can be read there.
    run.sp.prog.windows.OpenWindow(p, kStandardWindow);
    ProblemReport(run.sp.prog, error);
  }));
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_EQ(s.Text(11, 7, 70), Padded(kReset, 70));
  EXPECT_EQ(error, 61);
  EXPECT_EQ(run.Catalog(), test::NameRecord("CATALOG", 2));
}

TEST(ProblemReport, AnyOtherKeyLeavesTheCatalog) {
  for (KeyEvent key : {keys::Enter, keys::Char(' '), keys::F(2), keys::Up}) {
    ReportRun run;
    run.s.Press(key);
    EXPECT_TRUE(run.Trap(61));
    EXPECT_EQ(run.Catalog(), test::NameRecord("BOOKS", 2));
  }
}

TEST(ProblemReport, F1OnAFileNameErrorResetsASecondTime) {
  ReportRun run;
  auto& s = run.s;
  s.Check([&] {
     EXPECT_EQ(run.Catalog(), test::NameRecord("CATALOG", 2));
     // Someone stores another name meanwhile; the second reset undoes it.
     std::string bytes = s.dir().Read("QUILSTON.SET");
     // Record 2 is bytes 42 to 83; replacing exactly 42 bytes leaves the file's length unchanged.
     // The marker 0 also differs from the reset's 2, so the final comparison covers both fields.
     bytes.replace(42, 42, test::NameRecord("BOOKS", 0));
     s.dir().Write("QUILSTON.SET", bytes);
   })
      .Press(keys::F(1));
  EXPECT_TRUE(run.Trap(53));
  EXPECT_EQ(run.Catalog(), test::NameRecord("CATALOG", 2));
}

TEST(ProblemReport, TheResetKeepsTheRestOfTheSettings) {
  ReportRun run;
  // These records replace the fixture's: the name with marker 0 must become CATALOG with marker 2,
  // while the 4 in record 1 and the 321 in record 3 must survive.
  test::WriteSettings(run.s.dir(), {test::NumberRecord(0, 4), test::NameRecord("C:\\LISTS\\BOOKS", 0),
                                    test::NumberRecord(321)});
  run.s.Press(keys::Enter);
  EXPECT_TRUE(run.Trap(76));
  EXPECT_EQ(test::StoredRecord(run.s.dir(), 1), test::NumberRecord(0, 4));
  EXPECT_EQ(run.Catalog(), test::NameRecord("CATALOG", 2));
  EXPECT_EQ(test::StoredRecord(run.s.dir(), 3), test::NumberRecord(321));
}

TEST(ProblemReport, EscOrTheRightButtonEndsTheProgram) {
  // What counts is the button held when the key arrives: the right one makes a plain key or F1 end
  // the program, the left one turns Esc into a restart, and an earlier click changes nothing.
  struct Case {
    const char* what;
    std::function<void(test::HeadlessSession&)> script;
    bool ends;
  } cases[] = {
      {"Esc", [](test::HeadlessSession& s) { s.Press(keys::Esc); }, true},
      {"a key with the right button held", [](test::HeadlessSession& s) { s.Mouse(10, 10, 2).Press(keys::Char('x')); },
       true},
      {"F1 with the right button held", [](test::HeadlessSession& s) { s.Mouse(10, 10, 2).Press(keys::F(1)); }, true},
      {"Esc with the left button held", [](test::HeadlessSession& s) { s.Mouse(10, 10, 1).Press(keys::Esc); },
       false},
      {"Esc after a right click", [](test::HeadlessSession& s) { s.Click(10, 10, 2).Press(keys::Esc); }, true},
      {"a key after a right click", [](test::HeadlessSession& s) { s.Click(10, 10, 2).Press(keys::Char('x')); },
       false},
  };
  for (const Case& c : cases) {
    ReportRun run;
    c.script(run.s);
    bool ended = false;
    EXPECT_TRUE(run.s.Run([&](Platform&) {
      try {
        // EndProgram is caught inside the run, so Run returns true for both endings and ended
        // tells them apart. F1 with the right button held must not reset: the catalog stays BOOKS.
        ErrorTrap(run.sp.prog, 61);
      } catch (const EndProgram&) {
        ended = true;
      }
    })) << c.what;
    EXPECT_TRUE(run.s.backend().scriptDone()) << c.what;
    EXPECT_EQ(ended, c.ends) << c.what;
    if (ended) {
      EXPECT_FALSE(run.sp.prog.settings.isOpen()) << c.what;
    }
    EXPECT_EQ(run.Catalog(), test::NameRecord("BOOKS", 2)) << c.what;
  }
}

TEST(ProblemReport, AClickAloneDoesNotEndTheWait) {
  ReportRun run;
  auto& s = run.s;
  // The script runs out without a key, so Trap returns false.
  s.Click(12, 10).Click(20, 30).Wait(5).Check([&] { EXPECT_EQ(s.Text(13, 7, 44), kPrompt); });
  EXPECT_FALSE(run.Trap(61));  // still waiting for a key
  EXPECT_FALSE(s.stuck());
}

TEST(ProblemReport, AShortOrMissingHelpFileStillGivesTheReport) {
  struct Case {
    const char* what;
    std::string help;
    int error;
    std::string first, second;
  } cases[] = {
      {"20 lines", test::HelpFile("1112", 20), 53, "", ""},
      {"114 lines", test::HelpFile("1112", 114), 53, "LINE 114", ""},
      {"no help file", "", 53, "", ""},
      {"no help file, no explanation", "", 26, "", ""},
      {"empty help file", std::string(), 61, "", ""},
  };
  for (const Case& c : cases) {
    ReportRun run(c.help);
    auto& s = run.s;
    // ReportRun takes an empty string as no file at all, so the zero-length file is written here.
    if (std::string(c.what) == "empty help file") s.dir().Write("QUILLSTN.HLP", "");
    s.Check([&] {
       EXPECT_EQ(s.Text(8, 6, 16), "PROBLEM REPORT -") << c.what;
       EXPECT_EQ(s.Text(9, 6, 71), Padded(c.first, 71)) << c.what;
       EXPECT_EQ(s.Text(10, 7, 70), Padded(c.second, 70)) << c.what;
       EXPECT_EQ(s.Text(12, 7, 70), Padded("Basic Error code: " + std::to_string(c.error), 70)) << c.what;
       EXPECT_EQ(s.Text(13, 7, 44), kPrompt) << c.what;
     })
        .Press(keys::Char('x'));
    EXPECT_TRUE(run.Trap(c.error)) << c.what;
  }
}

TEST(ProblemReport, LongExplanationLinesStayInsideTheWindow) {
  std::string help = test::HelpFile();
  const std::string line114 = "LINE 114";
  const std::string longLine(100, 'A');
  help.replace(help.find(line114 + "\r\n"), line114.size(), longLine);
  ReportRun run(help);
  auto& s = run.s;
  s.Check([&] {
     // Columns 6 to 76 take 71 of the 100 letters; the rest is dropped, neither overwriting the
     // frame nor wrapping into row 10.
     EXPECT_EQ(s.Text(9, 6, 71), std::string(71, 'A'));
     EXPECT_EQ(s.Text(9, 77, 1), "\xBA");  // the window's frame
     EXPECT_EQ(s.Text(10, 7, 8), "LINE 115");
   })
      .Press(keys::Char('x'));
  EXPECT_TRUE(run.Trap(53));
}

TEST(ProblemReport, AnUnusableSettingsFileDoesNotClaimTheReset) {
  ReportRun run;
  auto& s = run.s;
  run.sp.prog.settings.Close();
  s.dir().Write("QUILSTON.SET", "");
  std::remove(s.dir().Host("QUILSTON.SET").c_str());
  s.dir().MakeDir("QUILSTON.SET");  // cannot be opened as a file
  s.Check([&] {
     // The second half of the message appears only after a successful reset, and the number shown
     // stays that of the first error, 53.
     EXPECT_EQ(s.Text(11, 7, 70), Padded("Changing filename... ", 70));
     EXPECT_EQ(s.Text(12, 7, 20), "Basic Error code: 53");
     EXPECT_EQ(s.Text(13, 7, 44), kPrompt);
   })
      .Press(keys::Char('x'));
  EXPECT_TRUE(run.Trap(53));
}

}  // namespace
}  // namespace zeb
