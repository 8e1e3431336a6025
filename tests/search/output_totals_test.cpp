// The running totals: on the screen, printed, written to the report file,
// reset, and Calculating Totals over the whole catalog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/output_fixture.h"
#include "shell/program.h"

namespace zeb::test {
namespace {

const std::string kCrLf = "\r\n";

// BOOKS with line 1 NAME (width 6) and line 2 AMOUNT (width 10, a value
// line); one entry per amount, with the given statuses (default 2).
void WriteAmounts(const TempDir& dir, const std::vector<std::string>& amounts, const std::vector<double>& statuses = {}) {
  CatalogFixture c;
  c.widths = {6, 10};
  c.codes = {2, 4};
  for (size_t i = 0; i < amounts.size(); ++i)
    c.entries.push_back(EntryFixture{i < statuses.size() ? statuses[i] : 2, {"E" + std::to_string(i + 1), amounts[i]}});
  WriteBooks(dir, c);
  SetLineTitle(dir, 1, "NAME");
  // SetLineTitle writes title and code together and defaults the code to 2, so the 4 has to be
  // repeated here or AMOUNT would stop being a value line. It follows WriteBooks because it
  // replaces a record of BOOKS.SET.
  SetLineTitle(dir, 2, "AMOUNT", 4);
  WriteStandardFormat(dir, 1, {{1, {2, 1, 1}}});
}

// One set of amounts, one per entry, with the total it must give. The printer test and the file
// test share it: the number has the same form in both, and only the text around it differs.
struct TotalsCase {
  std::vector<std::string> amounts;
  std::string screen;   // row 4, columns 69..79
  std::string printed;  // the total as printed
};

// Text without a number adds nothing (10 + 2.5 + abc = 12.50), and a number followed by a unit
// still counts (1000 + 234.5 kg = 1,234.50). The last case overflows: 999999 + 1 gives
// 1,000,000.00, 12 characters against the usual 11, so it is printed in full behind a % while the
// screen shows a message instead.
const std::vector<TotalsCase> kTotals = {
    {{"10", "2.5", "abc"}, "     12.50 ", "      12.50"},
    {{"1000", "234.5 kg"}, "  1,234.50 ", "   1,234.50"},
    {{"-3"}, "     -3.00 ", "      -3.00"},
    {{"999999", "1"}, " # TOO BIG ", "%1,000,000.00"},
};

TEST(OutputTotals, PrintedAtTheEndOfAPrinterRun) {
  for (const TotalsCase& c : kTotals) {
    HeadlessSession s;
    WriteAmounts(s.dir(), c.amounts);
    std::string screen, listed;
    WithOutputProgram(s, {2}, [&](Program& prog) {
      SetLineCounter(prog, 1);
      for (int n = 1; n <= static_cast<int>(c.amounts.size()); ++n) OutputEntries(prog, {n});
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
      screen = s.Text(4, 69, 11);
      listed = s.Text(24, 56, 24);
    });
    std::string expected;
    for (size_t n = 1; n <= c.amounts.size(); ++n) expected += "E" + std::to_string(n) + kCrLf;
    // The printed total carries the 14-character line title, and the count of entries follows it.
    expected += kCrLf + "AMOUNT        " + " TOTAL: " + c.printed + kCrLf +
                " TOTAL PRINTED:        " + std::to_string(c.amounts.size()) + " " + kCrLf + "\f";
    EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")), Visible(expected)) << c.amounts.front();
    EXPECT_EQ(screen, c.screen) << c.amounts.front();
    EXPECT_EQ(listed, " TOTAL LISTED:        " + std::to_string(c.amounts.size()) + " ");
  }
}

TEST(OutputTotals, WrittenAtTheEndOfAFileRun) {
  for (const TotalsCase& c : kTotals) {
    HeadlessSession s;
    WriteAmounts(s.dir(), c.amounts);
    // The key script is queued before the program starts; AskAsciiFileName consumes it and adds
    // .DOC.
    s.Type("SUMS").Press(keys::Enter);
    std::string midRun;
    WithOutputProgram(s, {4}, [&](Program& prog) {
      AskAsciiFileName(prog);
      for (int n = 1; n <= static_cast<int>(c.amounts.size()); ++n) OutputEntries(prog, {n});
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
      // The end of the run leaves everything on the disk.
      midRun = s.dir().Read("SUMS.DOC");
    });
    std::string expected;
    for (size_t n = 1; n <= c.amounts.size(); ++n) expected += " E" + std::to_string(n) + kCrLf;
    // Unlike the printer, the file gets no line title before TOTAL and no form feed, and its empty
    // row holds one space.
    expected += " " + kCrLf + " TOTAL: " + c.printed + kCrLf + " TOTAL PRINTED:        " +
                std::to_string(c.amounts.size()) + " " + kCrLf;
    EXPECT_EQ(Visible(midRun), Visible(expected)) << c.amounts.front();
    // Read again after the program has ended: closing the file must add nothing to what the end of
    // the run wrote.
    EXPECT_EQ(Visible(s.dir().Read("SUMS.DOC")), Visible(expected)) << c.amounts.front();
  }
}

// The printed totals start a new page when the page is full.
TEST(OutputTotals, PrintedTotalsKeepToThePaperLength) {
  HeadlessSession s;
  CatalogFixture c;
  // Three value lines give three totals, enough for the page to fill between them on paper of
  // length 5.
  c.widths = {4, 4, 4};
  c.codes = {4, 4, 4};
  c.entries.push_back(EntryFixture{2, {"1", "2", "3"}});
  WriteBooks(s.dir(), c);
  WriteStandardFormat(s.dir(), 1, {{1, {1, 1, 1}}});
  ReportSettings rs{2};
  rs.paper = 5;
  std::vector<int> counters;
  WithOutputProgram(s, rs, [&](Program& prog) {
    SetLineCounter(prog, 1);
    OutputEntries(prog, {1});      // counter 2
    counters.push_back(prog.State<OutputState>().lineCounter);
    EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());            // 3 (empty line), 4, 5 -> form feed, 1 + 1
    counters.push_back(prog.State<OutputState>().lineCounter);
  });
  // The break falls after the second total as a bare form feed, without the line end that follows
  // one between entries. The count stays on the second page, and a last form feed ends the run.
  const std::string expected = "1" + kCrLf + kCrLf + "LINE 1         TOTAL:        1.00" + kCrLf +
                               "LINE 2         TOTAL:        2.00" + kCrLf + "\f" +
                               "LINE 3         TOTAL:        3.00" + kCrLf + " TOTAL PRINTED:        1 " + kCrLf +
                               "\f";
  EXPECT_EQ(Visible(s.dir().Read("PRINTER.OUT")), Visible(expected));
  EXPECT_EQ(counters, (std::vector<int>{2, 2}));
}

// Monitor, labels and dBase print nothing at the end; the screen shows the
// totals; Quick View shows nothing.
TEST(OutputTotals, EndOfRunByDestination) {
  struct Case {
    int destination;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{1, true}, {7, true}, {6, false}, {5, true}}) {
    HeadlessSession s;
    WriteAmounts(s.dir(), {"7", "8"});
    std::string screen;
    WithOutputProgram(s, {c.destination}, [&](Program& prog) {
      if (c.destination == 5) {
        EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
      }
      for (int n = 1; n <= 2; ++n) {
        (void)LoadEntry(prog, n);
        if (c.destination == 5) {
          EXPECT_EQ(AppendDbaseRecord(prog), CommandOutcome::GoOn());
        }
      }
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
      screen = s.Text(4, 69, 10);
    });
    EXPECT_FALSE(s.dir().Exists("PRINTER.OUT")) << c.destination;
    EXPECT_EQ(screen, c.shown ? "     15.00" : std::string(10, ' ')) << c.destination;
  }
}

TEST(OutputTotals, ResetClearsTotalsCountAndColumn) {
  HeadlessSession s;
  WriteAmounts(s.dir(), {"7", "8"});
  WithOutputProgram(s, {1}, [&](Program& prog) {
    (void)LoadEntry(prog, 1);
    (void)LoadEntry(prog, 2);
    ShowTotals(prog);
    EXPECT_EQ(s.Text(4, 69, 10), "     15.00");
    ResetTotals(prog);
    const RunningTotals& t = prog.State<RunningTotals>();
    // Totals are indexed by line number, so 2 is AMOUNT; it held 7 + 8 = 15 before the reset.
    EXPECT_EQ(t.total[2], 0);
    EXPECT_EQ(t.listed, 0);
    EXPECT_EQ(s.Text(4, 69, 10), std::string(10, ' '));
  });
}

// Ctrl+J: every record counts, deleted and empty ones too; the running
// totals are 0 afterwards.
TEST(OutputTotals, CalculatingTotals) {
  struct Case {
    std::vector<std::string> amounts;
    std::vector<double> statuses;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{"10", "2.5", "abc"}, {}, "     12.50 "},
      {{"10", "5", "1"}, {2, 9, 0}, "     16.00 "},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteAmounts(s.dir(), c.amounts, c.statuses);
    WithOutputProgram(s, {1}, [&](Program& prog) {
      (void)LoadEntry(prog, 1);  // a shown entry adds to the running totals
      ASSERT_TRUE(prog.modules.totals);
      // The calculation must start from zero: were the 10 already added by the shown entry kept,
      // the first case would show 22.50 instead of 12.50.
      prog.modules.totals(prog);
      EXPECT_EQ(s.Text(4, 69, 11), c.shown);
      EXPECT_EQ(s.Text(24, 30, 20), "  TOTALS COMPLETE   ");
      // The running total is already cleared while the screen still shows the calculated sum.
      EXPECT_EQ(prog.State<RunningTotals>().total[2], 0);
      // The record buffer holds the shown entry again.
      EXPECT_EQ(prog.store.LineText(1), "E1    ");
    });
  }
}

TEST(OutputTotals, EscStopsCalculatingTotals) {
  HeadlessSession s;
  WriteAmounts(s.dir(), {"10", "20", "30"});
  s.Press(keys::Esc);
  WithOutputProgram(s, {1}, [&](Program& prog) {
    while (prog.platform.KeyWaiting() != 27) prog.platform.IdleWait();
    CalculatingTotals(prog);
    // A stopped calculation leaves no completion message, no partial sum in the running total and
    // an empty totals column.
    EXPECT_EQ(s.Text(24, 30, 20), std::string(20, ' '));
    EXPECT_EQ(prog.State<RunningTotals>().total[2], 0);
    EXPECT_EQ(s.Text(4, 69, 11), std::string(11, ' '));
  });
}

}  // namespace
}  // namespace zeb::test
