// Printed and written report blocks: the exact bytes of PRINTER.OUT and of
// the .DOC file for small catalogs and report formats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/output_fixture.h"
#include "shell/program.h"

namespace zeb::test {
namespace {

const std::string kCrLf = "\r\n";

// BOOKS with lines 1..3 of widths 8, 6, 5 titled NAME, CODE, AMOUNT
// (AMOUNT a value line) and the given entries.
void WriteSmallCatalog(const TempDir& dir, const std::vector<std::vector<std::string>>& entries) {
  CatalogFixture c;
  c.widths = {8, 6, 5};
  c.codes = {2, 2, 4};
  for (const auto& lines : entries) c.entries.push_back(EntryFixture{2, lines});
  WriteBooks(dir, c);
  SetLineTitle(dir, 1, "NAME");
  SetLineTitle(dir, 2, "CODE");
  SetLineTitle(dir, 3, "AMOUNT", 4);
}

std::string Printed(HeadlessSession& s) {
  return s.dir().Exists("PRINTER.OUT") ? s.dir().Read("PRINTER.OUT") : std::string();
}

// Items at their columns: the first item at report column 1 prints at
// column 1, later items one column right of their report column; the ASCII
// file starts every item one column further right.
TEST(OutputBlock, ItemsAtTheirColumnsOnPrinterAndInFile) {
  struct Case {
    int destination;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {2, "ABCDE     XYZ" + kCrLf + kCrLf},
      {7, "ABCDE     XYZ" + kCrLf + kCrLf},
      {4, " ABCDE     XYZ" + kCrLf + kCrLf},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteSmallCatalog(s.dir(), {{"ABCDEFGH", "XYZUVW", "1"}});
    WriteStandardFormat(s.dir(), 2, {{1, {5, 1, 1}}, {2, {3, 1, 10}}});
    if (c.destination == 4) s.Type("OUT").Press(keys::Enter);
    WithOutputProgram(s, {c.destination}, [&](Program& prog) {
      if (c.destination == 4) AskAsciiFileName(prog);
      OutputEntries(prog, {1});
    });
    const std::string got = c.destination == 4 ? s.dir().Read("OUT.DOC") : Printed(s);
    EXPECT_EQ(Visible(got), Visible(c.expected)) << "destination " << c.destination;
  }
}

// Rows and items of one entry block, with the dashed line and titles.
// A format with no item placed on its rows (a new catalog's, one whose
// items lie beyond its rows) prints the standard layout: each line with a
// width on its own row with its title, in line order; the entry number is
// not printed. Line 2 of width 0 is left out.
TEST(OutputBlock, NoItemPlacedPrintsTheStandardLayout) {
  struct Case {
    const char* name;
    int destination;
    bool dashed;
    int rows;
    std::map<int, FmtItem> items;
    std::string expected;
  };
  const std::string block = "NAME          : ABCDEFGH" + kCrLf + "AMOUNT        : 1    " + kCrLf;
  const std::string fileBlock = " NAME          : ABCDEFGH" + kCrLf + " AMOUNT        : 1    " + kCrLf;
  const std::vector<Case> cases = {
      {"printer", 2, false, 1, {}, block},
      {"labels", 7, false, 1, {}, block},
      {"ASCII file", 4, false, 1, {}, fileBlock},
      {"beyond the rows", 2, false, 2, {{1, {5, 3, 1}}, {22, {4, 5, 1}}}, block},
      {"dashed line", 2, true, 1, {}, std::string(60, '-') + "ENTRY:          1" + kCrLf + block},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat;
    cat.widths = {8, 0, 5};
    cat.codes = {2, 2, 4};
    cat.entries.push_back(EntryFixture{2, {"ABCDEFGH", "", "1"}});
    WriteBooks(s.dir(), cat);
    SetLineTitle(s.dir(), 1, "NAME");
    SetLineTitle(s.dir(), 3, "AMOUNT", 4);
    WriteStandardFormat(s.dir(), c.rows, c.items);
    if (c.destination == 4) s.Type("OUT").Press(keys::Enter);
    ReportSettings rs{c.destination};
    rs.dashed = c.dashed;
    WithOutputProgram(s, rs, [&](Program& prog) {
      if (c.destination == 4) AskAsciiFileName(prog);
      OutputEntries(prog, {1});
      // The editor's format is left as it was loaded.
      EXPECT_EQ(CurrentReportFormat(prog).rows, c.rows) << c.name;
      EXPECT_FALSE(CurrentReportFormat(prog).includeTitles) << c.name;
    });
    const std::string got = c.destination == 4 ? s.dir().Read("OUT.DOC") : Printed(s);
    EXPECT_EQ(Visible(got), Visible(c.expected)) << c.name;
  }
}

TEST(OutputBlock, DashedLineTitlesEntryNumberAndEmptyRows) {
  struct Case {
    const char* name;
    int destination;
    bool dashed;
    bool titles;
    std::map<int, FmtItem> items;
    int rows;
    std::string expected;
  };
  const std::string dashes(60, '-');
  const std::vector<Case> cases = {
      {"dashed printer", 2, true, false, {{1, {8, 2, 1}}}, 2,
       dashes + "ENTRY:          2" + kCrLf + kCrLf + "BETA    " + kCrLf},
      {"dashed file", 4, true, false, {{1, {8, 1, 1}}}, 1,
       dashes + "ENTRY          2--" + kCrLf + " BETA    " + kCrLf},
      {"entry number item", 2, false, false, {{22, {5, 1, 1}}, {2, {6, 1, 7}}}, 1,
       " 2   " + std::string(2, ' ') + "B2    " + kCrLf},
      {"entry number not written to the file", 4, false, false, {{22, {5, 1, 1}}, {2, {6, 1, 7}}}, 1,
       std::string(7, ' ') + "B2    " + kCrLf},
      // With titles each value follows its 14-character title and ": ";
      // the entry number keeps its 20 columns (1..20), so CODE, placed at
      // column 22, prints at 23 as every later item does.
      {"titles", 2, false, true, {{22, {20, 1, 1}}, {2, {22, 1, 22}}}, 1,
       "ENTRY NUMBER  :  2  " + std::string(2, ' ') + "CODE          : B2    " + kCrLf},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteSmallCatalog(s.dir(), {{"ALPHA", "A1", "5"}, {"BETA", "B2", "7"}});
    WriteStandardFormat(s.dir(), c.rows, c.items, c.titles);
    if (c.destination == 4) s.Type("OUT").Press(keys::Enter);
    ReportSettings rs{c.destination};
    rs.dashed = c.dashed;
    WithOutputProgram(s, rs, [&](Program& prog) {
      if (c.destination == 4) AskAsciiFileName(prog);
      OutputEntries(prog, {2});
    });
    const std::string got = c.destination == 4 ? s.dir().Read("OUT.DOC") : Printed(s);
    EXPECT_EQ(Visible(got), Visible(c.expected)) << c.name;
  }
}

// Lock Top Line: SMITH, SMITH, JONES. The first entry gets an empty line
// before it; the second's first row is dropped (the printer backs up over
// the row and the next row goes on the same line); the third starts a new
// group with an empty line.
TEST(OutputBlock, LockTopLineGroupsEqualTopValues) {
  struct Case {
    int destination;
    int column;  // report column of the top item
    std::string expected;
  };
  const std::vector<Case> cases = {
      {2, 1,
       kCrLf + "SMITH  A1" + kCrLf + std::string(1, '\b') + kCrLf + "JONES  C3" + kCrLf},
      {4, 1,
       " " + kCrLf + " SMITH  A1" + kCrLf + " " + kCrLf + " JONES  C3" + kCrLf},
      // A top item further right keeps its column after the empty line.
      {2, 3,
       kCrLf + "  SMITH  A1" + kCrLf + std::string(3, '\b') + kCrLf + "  JONES  C3" + kCrLf},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteSmallCatalog(s.dir(), {{"SMITH", "A1"}, {"SMITH", "B2"}, {"JONES", "C3"}});
    WriteStandardFormat(s.dir(), 1, {{1, {5, 1, c.column}}, {2, {2, 1, c.column + 6}}});
    if (c.destination == 4) s.Type("OUT").Press(keys::Enter);
    ReportSettings rs{c.destination};
    rs.lock = true;
    int counter = 0;
    WithOutputProgram(s, rs, [&](Program& prog) {
      if (c.destination == 4) AskAsciiFileName(prog);
      SetLineCounter(prog, 1);
      OutputEntries(prog, {1, 2, 3});
      counter = prog.State<OutputState>().lineCounter;
    });
    const std::string got = c.destination == 4 ? s.dir().Read("OUT.DOC") : Printed(s);
    EXPECT_EQ(Visible(got), Visible(c.expected)) << "destination " << c.destination << " column " << c.column;
    // Printer: 1 + (1 + 1) + (1 - 1) + (1 + 1) lines.
    if (c.destination == 2) {
      EXPECT_EQ(counter, 5);
    }
  }
}

// Paper length 20, 3 report rows: the page is full when the line counter
// reaches 16 (after the fifth entry from 1); continuous paper gets a form
// feed and a line end, single sheets a form feed and a pause, labels
// nothing.
TEST(OutputPages, PageBreakWhenThePageIsFull) {
  struct Case {
    int destination;
    std::string pageEnd;
  };
  const std::vector<Case> cases = {{2, "\f" + kCrLf}, {3, "\f"}, {7, ""}};
  for (const Case& c : cases) {
    HeadlessSession s;
    std::vector<std::vector<std::string>> entries;
    for (int i = 1; i <= 6; ++i) entries.push_back({"N" + std::to_string(i)});
    WriteSmallCatalog(s.dir(), entries);
    WriteStandardFormat(s.dir(), 3, {{1, {2, 2, 1}}});
    if (c.destination == 3) {
      s.Check([&] {
        EXPECT_NE(s.Row(10).find("Put a new sheet of paper in the printer."), std::string::npos);
        EXPECT_NE(s.Row(12).find(" Push any key... "), std::string::npos);
      });
      s.Press(keys::Enter);
    }
    ReportSettings rs{c.destination};
    rs.paper = 20;
    std::vector<int> counters;
    WithOutputProgram(s, rs, [&](Program& prog) {
      SetLineCounter(prog, 1);
      for (int n = 1; n <= 6; ++n) {
        OutputEntries(prog, {n});
        counters.push_back(prog.State<OutputState>().lineCounter);
      }
    });
    std::string block;
    std::string expected;
    for (int i = 1; i <= 6; ++i) {
      expected += kCrLf + "N" + std::to_string(i) + kCrLf + kCrLf;
      if (i == 5) expected += c.pageEnd;
    }
    EXPECT_EQ(Visible(Printed(s)), Visible(expected)) << "destination " << c.destination;
    const int afterBreak = c.destination == 2 ? 0 : 1;
    EXPECT_EQ(counters, (std::vector<int>{4, 7, 10, 13, afterBreak, afterBreak + 3})) << "destination " << c.destination;
    EXPECT_TRUE(s.backend().scriptDone());
  }
}

// Labels: 6 rows per entry, no form feeds, and the end of the run prints
// nothing (no totals).
TEST(OutputPages, LabelsPrintExactlyTheirRows) {
  HeadlessSession s;
  std::vector<std::vector<std::string>> entries;
  for (int i = 1; i <= 12; ++i) entries.push_back({"L" + std::to_string(i), "", "3"});
  WriteSmallCatalog(s.dir(), entries);
  WriteStandardFormat(s.dir(), 6, {{1, {3, 2, 1}}});
  ReportSettings rs{7};
  rs.paper = 10;
  WithOutputProgram(s, rs, [&](Program& prog) {
    for (int n = 1; n <= 12; ++n) OutputEntries(prog, {n});
    EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
  });
  std::string expected;
  for (int i = 1; i <= 12; ++i) {
    std::string name = "L" + std::to_string(i);
    name.resize(3, ' ');
    expected += kCrLf + name + kCrLf + kCrLf + kCrLf + kCrLf + kCrLf;
  }
  EXPECT_EQ(Visible(Printed(s)), Visible(expected));
}

// Column headings after a page break on continuous paper; a paper length
// too short for the headings and an entry still ends (every page holds the
// headings and one entry).
TEST(OutputPages, ColumnHeadingsOnEveryPage) {
  struct Case {
    int paper;
    int entries;
    int formFeeds;
  };
  for (const Case& c : std::vector<Case>{{8, 3, 1}, {1, 3, 3}}) {
    HeadlessSession s;
    WriteSmallCatalog(s.dir(), {{"ALPHA", "A1"}, {"BETA", "B2"}, {"GAMMA", "C3"}});
    WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}, {2, {2, 1, 8}}});
    ReportSettings rs{2};
    rs.paper = c.paper;
    rs.headings = true;
    WithOutputProgram(s, rs, [&](Program& prog) {
      SetLineCounter(prog, 1);
      ColumnHeadings(prog);
      for (int n = 1; n <= c.entries; ++n) OutputEntries(prog, {n});
    });
    const std::string headings = "NAME    CO" + kCrLf + kCrLf;
    std::string expected = headings;
    for (int n = 1; n <= c.entries; ++n) {
      const std::vector<std::string> rows = {"ALPHA   A1", "BETA    B2", "GAMMA   C3"};
      expected += rows[static_cast<size_t>(n - 1)] + kCrLf;
      // Paper 8: the counter runs 1, 3 (headings), 4, 5, 6 -> break after the third.
      if (c.paper == 1 || n == 3) expected += "\f" + kCrLf + headings;
    }
    EXPECT_EQ(Visible(Printed(s)), Visible(expected)) << "paper " << c.paper;
  }
}

// The heading of a search report: a typed title, or the criteria heading
// for an empty title; on the printer and in the file.
TEST(OutputHeading, TitleOrCriteria) {
  struct Case {
    int destination;
    std::string title;
    bool headings;
    std::string expected;
    int counter;
  };
  const std::string criteria = "NAME          : SMI" + kCrLf + "CODE          : " + kCrLf +
                               "AMOUNT        : " + kCrLf;
  const std::vector<Case> cases = {
      {2, "MY BOOKS", false, "MY BOOKS" + kCrLf + kCrLf, 2},
      {2, "MY BOOKS", true, "MY BOOKS" + kCrLf + kCrLf + "NAME    CO" + kCrLf + kCrLf, 2 + 1 + 1},
      {2, "", false,
       "LISTING ENTRIES MATCHING THE FOLLOWING:" + kCrLf + kCrLf + criteria + kCrLf + kCrLf + kCrLf + kCrLf + kCrLf,
       2 + 3 + 4},
      {4, "MY BOOKS", false, "MY BOOKS" + kCrLf + " " + kCrLf, -1},
      {4, "MY BOOKS", true, "MY BOOKS" + kCrLf + " " + kCrLf + " NAME    CO" + kCrLf + " " + kCrLf, -1},
      {4, "", false,
       "LISTING ENTRIES MATCHING THE FOLLOWING:" + kCrLf + " " + kCrLf + criteria + kCrLf + kCrLf, -1},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteSmallCatalog(s.dir(), {{"SMITH", "A1"}});
    WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}, {2, {2, 1, 8}}});
    if (c.destination == 4) s.Type("REP").Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(25, 1, 14), " ENTER TITLE: "); });
    s.Type(c.title).Press(keys::Enter);
    ReportSettings rs{c.destination};
    rs.headings = c.headings;
    int counter = -1;
    WithOutputProgram(s, rs, [&](Program& prog) {
      LineCriteria crit;
      crit[1] = "SMI";
      EXPECT_EQ(SearchHeading(prog, crit), CommandOutcome::GoOn());
      if (c.destination == 2) counter = prog.State<OutputState>().lineCounter;
    });
    const std::string got = c.destination == 4 ? s.dir().Read("REP.DOC") : Printed(s);
    EXPECT_EQ(Visible(got), Visible(c.expected)) << c.destination << " '" << c.title << "'";
    EXPECT_EQ(counter, c.counter) << c.destination << " '" << c.title << "'";
    EXPECT_TRUE(s.backend().scriptDone());
  }
}

// Esc at the title prompt abandons the run: Monitor, restart at stage A.
TEST(OutputHeading, EscAtTheTitleAbandonsTheRun) {
  HeadlessSession s;
  WriteSmallCatalog(s.dir(), {{"SMITH", "A1"}});
  WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}});
  s.Type("AB").Press(keys::Esc);
  int stage = 0;
  Destination destination = Destination::kPrinterSingle;
  WithOutputProgram(s, {3}, [&](Program& prog) {
    const CommandOutcome done = SearchHeading(prog, LineCriteria{});
    if (done.Restarts()) stage = done.RestartStage();
    destination = prog.state.Destination;
  });
  EXPECT_EQ(stage, kStageA);
  EXPECT_EQ(destination, Destination::kMonitor);
  EXPECT_EQ(Printed(s), "");
}

// The report file name: ".DOC" is added; names with "." or too long for
// 8.3 are asked again; an empty name gives REPORT.DOC; a drive is allowed.
TEST(OutputHeading, ReportFileNames) {
  struct Case {
    std::vector<std::string> typed;  // the names typed, the last one accepted
    std::string file;                // on drive C (the session directory) or A
    bool driveA;
  };
  const std::vector<Case> cases = {
      {{"SALES"}, "SALES.DOC", false},
      {{""}, "REPORT.DOC", false},
      {{"SALESREPORT", "SALES"}, "SALES.DOC", false},  // 15 characters: asked again
      {{"A.B", "AB"}, "AB.DOC", false},
      {{"BAD*NAME", "GOOD"}, "GOOD.DOC", false},
      {{"A:SALES"}, "SALES.DOC", true},                // 11 characters: accepted
      {{"A:SALESREP"}, "SALESREP.DOC", true},          // 14, the most with a drive
      {{"A:SALESREPO", "A:SALES"}, "SALES.DOC", true},  // 15: asked again
  };
  for (const Case& c : cases) {
    TempDir floppy;
    Environment env;
    env.Set("ZEB_DRIVE_A", floppy.path());
    HeadlessSession s(env);
    WriteSmallCatalog(s.dir(), {{"SMITH", "A1"}});
    WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}});
    int asked = 0;
    for (const std::string& t : c.typed) {
      s.Check([&] {
        EXPECT_EQ(s.Text(10, 14, 15), "Enter file name");
        EXPECT_EQ(s.Text(11, 14, 17), "for this report: ");
        ++asked;
      });
      s.Type(t).Press(keys::Enter);
    }
    WithOutputProgram(s, {4}, [&](Program& prog) {
      AskAsciiFileName(prog);
      WriteEntry(prog);
    });
    EXPECT_EQ(asked, static_cast<int>(c.typed.size())) << c.typed.front();
    const TempDir& where = c.driveA ? floppy : s.dir();
    EXPECT_TRUE(where.Exists(c.file)) << c.typed.front();
    EXPECT_TRUE(s.backend().scriptDone()) << c.typed.front();
  }
}

// A new report file replaces the previous one and closes the file before.
TEST(OutputHeading, EachReportOpensItsFileAfresh) {
  HeadlessSession s;
  WriteSmallCatalog(s.dir(), {{"FIRST", "A1"}, {"SECOND", "B2"}});
  WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}});
  s.dir().Write("REP.DOC", "old contents that must go");
  s.Type("REP").Press(keys::Enter).Type("OTHER").Press(keys::Enter);
  std::string firstAfterSecondOpened;
  WithOutputProgram(s, {4}, [&](Program& prog) {
    AskAsciiFileName(prog);
    OutputEntries(prog, {1});
    AskAsciiFileName(prog);
    firstAfterSecondOpened = s.dir().Read("REP.DOC");
    OutputEntries(prog, {2});
  });
  EXPECT_EQ(firstAfterSecondOpened, " FIRST " + kCrLf);
  EXPECT_EQ(s.dir().Read("OTHER.DOC"), " SECOND" + kCrLf);
}

// Ctrl+P prints the shown entry whatever the destination.
TEST(OutputPrintOne, CtrlPPrintsTheShownEntry) {
  HeadlessSession s;
  WriteSmallCatalog(s.dir(), {{"FIRST", "A1"}, {"SECOND", "B2"}});
  WriteStandardFormat(s.dir(), 1, {{1, {6, 1, 1}}, {22, {3, 1, 8}}});
  WithOutputProgram(s, {1}, [&](Program& prog) {
    (void)LoadEntry(prog, 2);
    ASSERT_TRUE(prog.modules.printEntry);
    prog.modules.printEntry(prog);
  });
  EXPECT_EQ(Visible(Printed(s)), Visible("SECOND   2 " + kCrLf));
}

}  // namespace
}  // namespace zeb::test
