// Report format names: choosing (FL mode 192) and deleting (FL mode 292).

#include <gtest/gtest.h>

#include "files/files.h"
#include "files/fl_fixture.h"
#include "files/transfer_fixture.h"
#include "lowlevel/lowlevel.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Passed to RunFl as its preparation step, so these values are in place before FileUtility starts.
// FormatFileName is the file the chosen name goes into, and ReportFormatName is shown on screen as
// the current name.
void Prepare(Program& prog) {
  prog.state.FormatFileName = "CAT.SET";
  prog.state.CatalogStem = "CAT";
  prog.state.ReportFormatName = "STANDARD";
}

// Leaves two format files for the list and a catalog whose CAT.SET ends after record 21, at 21 x
// 16 = 336 bytes. Record 22 therefore exists only once a name has been stored.
void WriteFormats(HeadlessSession& s) {
  s.dir().Write("LABELS.FMT", std::string(12 * 23, '\0'));
  s.dir().Write("STANDARD.FMT", std::string(12 * 23, '\0'));
  test::WriteCatalogFiles(s.dir(), "CAT", {10}, {"NAME"}, {2}, {});
}

// Keys and checks are queued first and played while RunFl runs, in the order written. Enter takes
// the first item, LABELS, without moving the highlight.
TEST(ReportFormatName, ChoosingFromTheListStoresRecordTwentyTwo) {
  HeadlessSession s;
  WriteFormats(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(3, 3, 43), "The current report format name is: STANDARD");
    EXPECT_EQ(s.Text(4, 3, 45), "Push ESC to exit or to enter new format name.");
    EXPECT_EQ(s.Text(7, 5, 22), "\xBA LABELS              ");
    EXPECT_EQ(s.Text(8, 5, 22), "\xBA STANDARD            ");
    EXPECT_EQ(s.Attr(1, 1), 116);  // the window's frame
  });
  s.Press(keys::Enter);
  const test::FlResult r = test::RunFl(s, kModeChooseReportFormat, Prepare);
  EXPECT_EQ(r.windowDepth, 0);  // every way out closes the window
  EXPECT_EQ(r.mode, kModeChooseReportFormat);
  EXPECT_EQ(r.reportFormatName, "LABELS");
  EXPECT_EQ(test::SetTitle(s.dir(), "CAT.SET", 22), "LABELS        ");
  EXPECT_EQ(test::SetCode(s.dir(), "CAT.SET", 22), 2);
  EXPECT_EQ(test::SetTitle(s.dir(), "CAT.SET", 1), "NAME          ");  // nothing else written
  // Storing record 22 adds 16 bytes to the 336 already there, which makes 352.
  EXPECT_EQ(s.dir().Read("CAT.SET").size(), 22u * 16);
}

// Each case leaves the list with Esc and types a name at the prompt. Ten letters are stored whole
// in record 22 but the current name keeps the first eight, and an empty answer stores the current
// name again. A refused name writes nothing.
TEST(ReportFormatName, TypedNames) {
  struct Case {
    const char* typed;
    bool valid;
    const char* stored;   // record 22's title
    const char* current;  // the current name afterwards
  } cases[] = {
      {"MY.FMT", false, "", "STANDARD"},
      {"MY FMT", false, "", "STANDARD"},
      {"..\\X", false, "", "STANDARD"},
      {"C:X", false, "", "STANDARD"},
      {"A*", false, "", "STANDARD"},
      {"ABCDEFGHIJ", true, "ABCDEFGHIJ    ", "ABCDEFGH"},
      {"", true, "STANDARD      ", "STANDARD"},
      {"NEWONE", true, "NEWONE        ", "NEWONE"},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFormats(s);
    s.Press(keys::Esc).Wait(1);
    s.Check([&] { EXPECT_EQ(s.Text(20, 7, 44), "Enter new report format name (ESC to exit): "); });
    s.Type(c.typed).Press(keys::Enter);
    if (!c.valid) {
      s.Check([&] {
        EXPECT_EQ(s.Text(3, 3, 60), " This is not a valid report name.  Report names can not have") << c.typed;
        EXPECT_EQ(s.Text(5, 3, 59), " punctuation such as \\, :, or periods.  Push any key...    ");
        EXPECT_EQ(s.Text(24, 1, 19), "SAVING NEW NAME... ");
      });
      // This Enter only answers the message. The first Esc below then leaves the list and the
      // second leaves the name prompt, so the run ends without a choice.
      s.Press(keys::Enter);  // the screen starts again
      s.Check([&] { EXPECT_EQ(s.Text(3, 3, 35), "The current report format name is: "); });
      s.Press(keys::Esc).Press(keys::Esc);
    }
    const test::FlResult r = test::RunFl(s, kModeChooseReportFormat, Prepare);
    EXPECT_EQ(r.windowDepth, 0);  // every way out closes the window
    EXPECT_EQ(r.reportFormatName, c.current) << c.typed;
    if (c.valid) {
      EXPECT_EQ(r.mode, kModeChooseReportFormat);
      EXPECT_EQ(test::SetTitle(s.dir(), "CAT.SET", 22), c.stored) << c.typed;
    } else {
      EXPECT_EQ(r.mode, kReportFormatNotChosen);
      EXPECT_EQ(s.dir().Read("CAT.SET").size(), 21u * 16) << c.typed;  // record 22 never written
    }
  }
}

// Ten letters pass, so the cut to eight is not this function's work. It refuses an empty name,
// although the prompt takes an empty answer as keeping the current one.
TEST(ReportFormatName, NameCheck) {
  EXPECT_TRUE(IsValidReportFormatName("LABELS"));
  EXPECT_TRUE(IsValidReportFormatName("ABCDEFGHIJ"));
  for (const char* bad : {"", "MY.FMT", "A\\B", "C:", "A B", "A?", "A|B", "A\x07"}) EXPECT_FALSE(IsValidReportFormatName(bad)) << bad;
}

// No .FMT file exists, so the prompt is up without an Esc to leave a list.
TEST(ReportFormatName, WithoutFormatFilesTheNameIsTyped) {
  HeadlessSession s;
  test::WriteCatalogFiles(s.dir(), "CAT", {10}, {"NAME"}, {2}, {});
  s.Check([&] { EXPECT_EQ(s.Text(20, 7, 44), "Enter new report format name (ESC to exit): "); });
  s.Type("FIRST").Press(keys::Enter);
  const test::FlResult r = test::RunFl(s, kModeChooseReportFormat, Prepare);
  EXPECT_EQ(r.windowDepth, 0);  // every way out closes the window
  EXPECT_EQ(r.reportFormatName, "FIRST");
  EXPECT_EQ(test::SetTitle(s.dir(), "CAT.SET", 22), "FIRST         ");
}

// Checks that the shell's own open format file does not go on serving what it read before the
// choice. CAT.SET ends at record 21 when the first read is made, so the name found by the second
// read must be the one stored in between.
TEST(ReportFormatName, TheShellsOpenFormatFileReadsTheNewName) {
  HeadlessSession s;
  WriteFormats(s);
  s.Press(keys::Down).Press(keys::Enter);
  std::string seen, held;
  s.Run([&](Platform& p) {
    Program prog(p);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    prog.state.MenuColours = {0, 7, 48, 52, 48, 56, 79, 76, 30, 13, -1};
    Prepare(prog);
    prog.format.OpenFormatFile(p.files(), "CAT");
    prog.format.ReadFormatRecord(22);  // the read-ahead now holds record 22 as it was
    int mode = kModeChooseReportFormat, lineColour = 7;
    FileUtility(prog, mode, prog.state.MenuColours, prog.state.ReportFormatName, lineColour,
                prog.state.FormatFileName);
    prog.format.ReadFormatRecord(22);
    seen = prog.format.Record().Text();
    held = prog.format.ReportFormatName;
  });
  EXPECT_EQ(seen, "STANDARD      ");
  EXPECT_EQ(held, "STANDARD      ");
}

// STANDARD is second in the list and also the current format, so the cases show that deleting the
// current format's file changes neither the name in memory nor CAT.SET.
TEST(ReportFormatDelete, ConfirmingDeletesTheFileAndKeepsTheCurrentName) {
  struct Case {
    const char* what;
    std::function<void(HeadlessSession&)> answer;
    bool deleted;
  } cases[] = {
      {"Y", [](HeadlessSession& s) { s.Type("Y"); }, true},
      {"y", [](HeadlessSession& s) { s.Type("y"); }, true},
      {"click on Y", [](HeadlessSession& s) { s.Click(22, 33); }, true},
      {"N", [](HeadlessSession& s) { s.Type("N"); }, false},
      {"Enter", [](HeadlessSession& s) { s.Press(keys::Enter); }, false},
      {"click elsewhere", [](HeadlessSession& s) { s.Click(22, 34); }, false},
      {"right button", [](HeadlessSession& s) { s.Click(22, 33, 2); }, false},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFormats(s);
    const std::string set = s.dir().Read("CAT.SET");
    s.Check([&] {
      EXPECT_EQ(s.Text(3, 3, 61), "DELETE A REPORT FORMAT.  The current format name is: STANDARD");
      EXPECT_EQ(s.Text(4, 3, 17), "Push ESC to exit.");
    });
    s.Press(keys::Down).Press(keys::Enter);
    s.Check([&] {
      // The question starts in column 5 and its Y is the 29th character, so the Y stands in column
      // 33. A click there confirms, while one in column 34 hits the slash and does not.
      EXPECT_EQ(s.Text(22, 5, 34), "OK to delete file STANDARD (Y/N)? ");
      EXPECT_EQ(s.Text(24, 2, 78), std::string(78, '\xCD'));
    });
    c.answer(s);
    if (c.deleted) s.Check([&] { EXPECT_EQ(s.Text(23, 5, 21), "Deleting STANDARD.FMT"); });
    const test::FlResult r = test::RunFl(s, kModeDeleteReportFormat, Prepare);
    EXPECT_EQ(r.windowDepth, 0);  // every way out closes the window
    EXPECT_EQ(s.dir().Exists("STANDARD.FMT"), !c.deleted) << c.what;
    EXPECT_TRUE(s.dir().Exists("LABELS.FMT"));
    EXPECT_EQ(r.reportFormatName, "STANDARD") << c.what;
    EXPECT_EQ(s.dir().Read("CAT.SET"), set) << c.what;
  }
}

// Two ways to end without a choice: Esc on the list, and a directory with no .FMT file, where a
// message waits for a key.
TEST(ReportFormatDelete, EscAndAnEmptyDirectoryDeleteNothing) {
  {
    HeadlessSession s;
    WriteFormats(s);
    s.Press(keys::Esc);
    EXPECT_EQ(test::RunFl(s, kModeDeleteReportFormat, Prepare).windowDepth, 0);
    EXPECT_TRUE(s.dir().Exists("STANDARD.FMT"));
    EXPECT_TRUE(s.dir().Exists("LABELS.FMT"));
  }
  {
    HeadlessSession s;
    s.Check([&] { EXPECT_EQ(s.Text(6, 5, 29), "No report format files found."); });
    s.Press(keys::Enter);
    const test::FlResult r = test::RunFl(s, kModeDeleteReportFormat, Prepare);
    EXPECT_EQ(r.windowDepth, 0);  // every way out closes the window
    EXPECT_EQ(r.mode, kModeDeleteReportFormat);
  }
}

}  // namespace
}  // namespace zeb
