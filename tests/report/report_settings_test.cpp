// Destinations, the paper length, the toggles and the menu texts that show
// the report settings.
#include <gtest/gtest.h>

#include "app/router.h"
#include "report/report.h"
#include "report/report_fixture.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb {
namespace {

using test::HeadlessSession;
using test::Int16At;
namespace keys = test::keys;

void WriteBooks(HeadlessSession& s) {
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  test::WriteCatalog(s.dir(), "BOOKS", {10, 0, 5, 20}, {"TITLE", "UNUSED", "PRICE", "AUTHOR"}, {2, 2, 4, 2});
}

// Runs `body` on a program with the catalog BOOKS open.
void WithCatalog(HeadlessSession& s, const std::function<void(Program&)>& body) {
  // Run plays the keys and checks that a test queued beforehand, so queue them before calling
  // this. The program lives only inside the call, so a body must copy its results to variables of
  // the test.
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    test::DefineFunctionKeys(p);
    test::OpenCatalog(prog, "BOOKS");
    body(prog);
  });
}

// Records have 16 bytes and count from 1, so record 24 starts at byte 368. A file that ends before
// the record is complete gives an empty string, which Int16At turns into -99999.
std::string SetRecord(HeadlessSession& s, int r) {
  const std::string bytes = s.dir().Read("BOOKS.SET");
  const size_t at = static_cast<size_t>((r - 1) * 16);
  return bytes.size() >= at + 16 ? bytes.substr(at, 16) : std::string();
}

// Tab steps through the seven destinations and wraps at both ends: Shift+Tab from 1 gives 7, and
// Tab from there gives 1. Esc accepts the marked destination just as Enter does; it doesn't
// cancel.
TEST(DestinationSelector, KeysChooseTheDestination) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    int expected;
  } cases[] = {
      {"Esc at once is Monitor", {keys::Esc}, 1},
      {"Enter at once is Monitor", {keys::Enter}, 1},
      {"Shift+Tab from Monitor is Labels", {keys::ShiftTab, keys::Enter}, 7},
      {"Tab from Labels is Monitor", {keys::ShiftTab, keys::Tab, keys::Enter}, 1},
      {"three Tabs is ASCII file", {keys::Tab, keys::Tab, keys::Tab, keys::Esc}, 4},
      {"four Tabs is dBase", {keys::Tab, keys::Tab, keys::Tab, keys::Tab, keys::Enter}, 5},
      {"other keys change nothing", {keys::Char('x'), keys::Down, keys::Tab, keys::Enter}, 2},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteBooks(s);
    for (const KeyEvent& k : c.keys) s.Press(k);
    // 0 is not among the expected numbers, so a selector that gives no result can't pass.
    int chosen = 0;
    WithCatalog(s, [&](Program& prog) {
      prog.state.Destination = Destination::kPrinterSingle;  // the selection starts at Monitor whatever is current
      chosen = DestinationNumber(DestinationSelector(prog));
    });
    EXPECT_EQ(chosen, c.expected) << c.name;
  }
}

TEST(DestinationSelector, ScreenAndMarks) {
  HeadlessSession s;
  WriteBooks(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(8, 10, 50), "[X] Monitor                         [ ] DBase File");
    EXPECT_EQ(s.Text(9, 10, 50), "[ ] Printer - Continuous Paper      [ ] Quick View");
    EXPECT_EQ(s.Text(10, 10, 46), "[ ] Printer - Single Sht. Feed      [ ] Labels");
    EXPECT_EQ(s.Text(11, 10, 25), "[ ] ASCII (document) file");
    EXPECT_EQ(s.Text(13, 15, 50), "Push TAB to change setting.  Push ENTER when done.");
  });
  // The right-hand brackets open at column 46, so their marks are at column 47. Each step must
  // erase the old mark as well as set the new one: Monitor to Labels, then Labels to Quick View.
  s.Press(keys::ShiftTab).Check([&] {
    EXPECT_EQ(s.Text(8, 11, 1), " ");
    EXPECT_EQ(s.Text(10, 47, 1), "X");
  });
  s.Press(keys::ShiftTab).Check([&] {
    EXPECT_EQ(s.Text(10, 47, 1), " ");
    EXPECT_EQ(s.Text(9, 47, 1), "X");
  });
  s.Press(keys::Enter);
  WithCatalog(s, [&](Program& prog) { EXPECT_EQ(DestinationSelector(prog), Destination::kQuickView); });
}

// The limits fit x = (column - 1) * 8: column 38 gives 296 and column 45 gives 352. Column 40
// gives 312, between the two groups, and row 11 has no entry on the right. Such clicks end the
// selector with Monitor, which is still marked.
TEST(DestinationSelector, MouseClicks) {
  struct Case {
    int row, column, expected;
  } cases[] = {
      {8, 10, 1},  {9, 20, 2},  {10, 38, 3}, {11, 2, 4},   // x below 300: columns up to 38
      {8, 45, 5},  {9, 60, 6},  {10, 70, 7},               // x above 350: column 45 on
      {11, 50, 1}, {8, 40, 1},  {3, 10, 1},                // elsewhere: ends with the selection
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteBooks(s);
    s.Check([] {}).Click(c.row, c.column);
    int chosen = 0;
    WithCatalog(s, [&](Program& prog) { chosen = DestinationNumber(DestinationSelector(prog)); });
    EXPECT_EQ(chosen, c.expected) << c.row << "," << c.column;
  }
}

// The typed number is brought into 1 to 999: 1500 becomes 999, and 0, -5 or nothing typed becomes
// 1. Esc keeps the 60 in memory and writes nothing; the file then ends before record 24 is
// complete, hence -99999. The number is in bytes 14-15 of the record.
TEST(PaperLength, DialogStoresTheNumberInRecord24) {
  struct Case {
    const char* typed;
    bool esc;
    int memory, stored;
  } cases[] = {
      {"1500", false, 999, 999}, {"2", false, 2, 2},     {"0", false, 1, 1},
      {"", false, 1, 1},         {"66", true, 60, -99999},    {"500", false, 500, 500},
      {"-5", false, 1, 1},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteBooks(s);
    s.Check([&] {
      EXPECT_EQ(s.Text(9, 30, 20), "[ SET PAPER LENGTH ]");
      EXPECT_EQ(s.Text(11, 10, 33), "Paper length is set to  60 lines.");
      EXPECT_EQ(s.Text(13, 10, 38), "Enter any length from 1 to 999 lines: ");
    });
    s.Type(c.typed).Press(c.esc ? keys::Esc : keys::Enter);
    int length = 0;
    WithCatalog(s, [&](Program& prog) {
      PaperLengthDialog(prog);
      length = prog.format.PaperLength;
    });
    EXPECT_EQ(length, c.memory) << c.typed;
    const std::string r24 = SetRecord(s, 24);
    EXPECT_EQ(Int16At(r24, 14), c.stored) << c.typed;
  }
}

// The 2 is stored in record 24, yet loading the settings gives 60 in its place. The short length
// therefore applies only while the catalog stays open.
TEST(PaperLength, ShortPagesLastUntilTheCatalogIsReopened) {
  HeadlessSession s;
  WriteBooks(s);
  s.Type("2").Press(keys::Enter);
  WithCatalog(s, [&](Program& prog) {
    PaperLengthDialog(prog);
    EXPECT_EQ(prog.format.PaperLength, 2);
    prog.format.CloseFormatFile();
    test::OpenCatalog(prog, "BOOKS");
    EXPECT_EQ(prog.format.PaperLength, 60);
  });
}

TEST(Toggles, WriteTheirFieldsAndLeaveTheOthers) {
  HeadlessSession s;
  WriteBooks(s);
  // Record 23 with Column Headings ON, Dashed Line ON and stray text bytes.
  std::string set = s.dir().Read("BOOKS.SET");
  // Filled up to 28 whole records, 448 bytes, so that records 23, 27 and 28 exist before the first
  // toggle.
  set.resize(28 * 16, '\0');
  // 2 + 12 + 2 bytes make one record: Column Headings, the text, Dashed Line. The text is not
  // blank, so a toggle that rewrites it shows up.
  std::string r23 = test::Int16Bytes(1) + "abcdefghijkl" + test::Int16Bytes(1);
  set.replace(22 * 16, 16, r23);
  s.dir().Write("BOOKS.SET", set);
  WithCatalog(s, [&](Program& prog) {
    ASSERT_TRUE(prog.format.DashedLine);
    ASSERT_TRUE(prog.format.ColumnHeadings);
    // SetRecord reads the file from the directory while the program still has it open, so each
    // toggle must get its change into the file at once and not leave it until the close.
    ToggleDashedLine(prog);
    EXPECT_FALSE(prog.format.DashedLine);
    // Dashed Line: only the code field changes.
    EXPECT_EQ(SetRecord(s, 23), test::Int16Bytes(1) + "abcdefghijkl" + test::Int16Bytes(0));
    ToggleColumnHeadings(prog);
    EXPECT_FALSE(prog.format.ColumnHeadings);
    // Column Headings: bytes 0-1, and blanks after them; Dashed Line kept.
    EXPECT_EQ(SetRecord(s, 23), test::Int16Bytes(0) + std::string(12, ' ') + test::Int16Bytes(0));
    ToggleDashedLine(prog);
    ToggleColumnHeadings(prog);
    EXPECT_EQ(SetRecord(s, 23), test::Int16Bytes(1) + std::string(12, ' ') + test::Int16Bytes(1));
    ToggleLockTopLine(prog);
    EXPECT_TRUE(prog.format.LockTopLine);
    EXPECT_EQ(Int16At(SetRecord(s, 27), 14), 1);
    ToggleLockTopLine(prog);
    EXPECT_EQ(Int16At(SetRecord(s, 27), 14), 0);
    ToggleCase(prog);
    EXPECT_EQ(prog.format.Case, 1);
    EXPECT_EQ(Int16At(SetRecord(s, 28), 14), 1);
    ToggleCase(prog);
    EXPECT_EQ(prog.format.Case, 0);
    EXPECT_EQ(Int16At(SetRecord(s, 28), 14), 0);
    // Reopening reads what was written.
    ToggleLockTopLine(prog);
    prog.format.CloseFormatFile();
    test::OpenCatalog(prog, "BOOKS");
    EXPECT_TRUE(prog.format.LockTopLine);
    EXPECT_TRUE(prog.format.DashedLine);
    EXPECT_TRUE(prog.format.ColumnHeadings);
  });
}

// The number in Page Length has one blank before it whatever its size, so that text changes width.
// The Send To texts are all padded to 20 characters and the two Case texts to the same width.
TEST(MenuTexts, BuiltFromTheSettings) {
  EXPECT_EQ(PageLengthText(60), "Page Length [ 60]");
  EXPECT_EQ(PageLengthText(2), "Page Length [ 2]");
  EXPECT_EQ(PageLengthText(999), "Page Length [ 999]");
  EXPECT_EQ(CaseText(0), "Case [ Sensitive ]");
  EXPECT_EQ(CaseText(1), "Case [Insensitive]");
  const char* sendTo[] = {"Send To [ MONITOR  ]", "Send To [PRINTER -C]", "Send To [PRINTER -S]",
                          "Send To [ASCII File]", "Send To [dBase File]", "Send To [QUICK VIEW]",
                          "Send To [ LABELS   ]"};
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(SendToText(DestinationOf(d)), sendTo[d - 1]) << d;

  HeadlessSession s;
  WriteBooks(s);
  WithCatalog(s, [&](Program& prog) {
    // The settings are assigned directly here, without the toggles, so the texts change only
    // through RebuildReportTexts.
    prog.state.Destination = Destination::kAscii;
    prog.format.PaperLength = 66;
    prog.format.DashedLine = true;
    prog.format.LockTopLine = true;
    prog.format.Case = 1;
    prog.state.ReportFormatName = "LABELS";
    RebuildReportTexts(prog);
    // The first index is the item and the second the menu: t[5][4] is item 5 of Reports, and
    // t[10][2] is item 10 of Search.
    const auto& t = prog.state.menuTexts;
    EXPECT_EQ(t[1][4], "Send To [ASCII File]");
    EXPECT_EQ(t[2][4], "Page Length [ 66]");
    EXPECT_EQ(t[3][4], "Dashed Line [ON]");
    EXPECT_EQ(t[4][4], "Column Headings [OFF]");
    EXPECT_EQ(t[5][4], "Lock Top Line [ON]");
    EXPECT_EQ(t[9][4], "Report Format [LABELS]");
    EXPECT_EQ(t[10][2], "Case [Insensitive]");
    EXPECT_EQ(t[6][4], "-");  // texts not built from settings stay
    EXPECT_EQ(t[7][4], "Report editor");
  });
}

// The whole shell with the module installed.
void RunShell(HeadlessSession& s) {
  s.Run([&](Platform& p) {
    // Both installers must fill m before it is moved into the program.
    Modules m;
    InstallReportModules(m);
    InstallMenuTexts(m);
    Program prog(p, std::move(m));
    test::FillTestMenus(prog);
    ProgramStart(prog, "");
  });
}

// Item n of the open menu is on row n + 2, so four Downs from item 1 reach item 5 on row 7. The
// second Enter has no Down before it: it switches the setting off again only if the menu reopened
// on the same item.
TEST(ReportsMenu, LockTopLineReopensTheMenuOnTheItem) {
  HeadlessSession s;
  WriteBooks(s);
  // Reports is menu 4: its box starts at column 40, entries at column 42.
  s.Press(keys::Alt('R'));
  for (int k = 0; k < 4; ++k) s.Press(keys::Down);
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(7, 42, 18), "Lock Top Line [ON]");
    EXPECT_EQ(s.Attr(7, 42), 79);  // the selected entry
    EXPECT_NE(s.Attr(3, 42), 79);
  });
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(7, 42, 19), "Lock Top Line [OFF]");
    EXPECT_EQ(s.Attr(7, 42), 79);
  });
  s.Press(keys::Esc);
  RunShell(s);
  // A 0 here, and not -99999, shows that the setting was written and not just left at its default.
  EXPECT_EQ(Int16At(SetRecord(s, 27), 14), 0);
}

// Send To is the first item, so Enter right after Alt+R opens the selector. One Tab moves from
// Monitor to the continuous printer, and the choice must appear both in the menu and in the label
// on row 24.
TEST(ReportsMenu, SendToSetsTheDestinationAndItsLabel) {
  HeadlessSession s;
  WriteBooks(s);
  s.Press(keys::Alt('R')).Press(keys::Enter);  // Send To
  // Home keeps the highlight on item 1; it also lets the selector's pause
  // pass before the screen is read.
  s.Press(keys::Tab).Press(keys::Enter).Press(keys::Home).Check([&] {
    EXPECT_EQ(s.Text(3, 42, 20), "Send To [PRINTER -C]");
    EXPECT_EQ(s.Attr(3, 42), 79);
  });
  s.Press(keys::Esc).Check([&] { EXPECT_EQ(s.Text(24, 35, 12), "[PRINTER -C]"); });
  RunShell(s);
}

// A click that ends the selector, held a little while: its release ends
// that click and chooses nothing in the Reports menu that opens again.
TEST(ReportsMenu, TheReleaseOfTheSelectorsClickChoosesNoItem) {
  // When the menu reopens, the first two positions lie over its items 8 and 7 (row minus 2), so a
  // release taken as a click would choose one of them. The third lies left of the menu's box.
  struct Case {
    int row, column;
    const char* label;
  } cases[] = {{10, 50, "Send To [ LABELS   ]"}, {9, 50, "Send To [QUICK VIEW]"}, {9, 20, "Send To [PRINTER -C]"}};
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteBooks(s);
    s.Press(keys::Alt('R')).Press(keys::Enter);  // Send To
    s.Check([] {}).Mouse(c.row, c.column, 1).Wait(3).Mouse(c.row, c.column, 0);
    s.Press(keys::Home).Check([&] {
      EXPECT_EQ(s.Text(3, 42, 20), c.label);
      EXPECT_EQ(s.Attr(3, 42), 79) << c.label;
      // The selected entry is still Send To, and no report format screen has opened over it.
      EXPECT_EQ(s.Screen().find("REPORT FORMAT"), std::string::npos) << c.label;
    });
    s.Press(keys::Esc);
    RunShell(s);
    EXPECT_TRUE(s.backend().scriptDone()) << c.label;
  }
}

TEST(SearchMenu, CaseToggleReopensOnItem10) {
  // The separators at items 3 and 8 are skipped, so the seven Downs from item 1 stop at 2, 4, 5,
  // 6, 7, 9 and 10.
  HeadlessSession s;
  WriteBooks(s);
  s.Press(keys::Alt('S'));
  // Search entries: Listing, Alpha listing, -, Search, Indexed, Find deleted,
  // Global, -, Start, Case ...: Down eight times reaches item 10.
  for (int k = 0; k < 7; ++k) s.Press(keys::Down);
  s.Press(keys::Enter).Check([&] {
    EXPECT_NE(s.Screen().find("Case [Insensitive]"), std::string::npos);
  });
  s.Press(keys::Esc);
  RunShell(s);
  EXPECT_EQ(Int16At(SetRecord(s, 28), 14), 1);
}

}  // namespace
}  // namespace zeb
