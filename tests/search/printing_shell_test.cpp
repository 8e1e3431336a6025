// Printing from the whole program: Ctrl+P, a report and labels through a
// printer program that fails (the problem report shows its first line of
// error when the job ends, and nothing of it reaches the terminal), through
// one that succeeds (the bytes of the printer file), and to a PDF whose
// pages are those of the paper.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/modules.h"
#include "search/output_fixture.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/printing.h"

namespace zeb::test {
namespace {

const std::string kFailedLine = "lp: Error - No default destination.";

std::string ShippedHelpFile() {
  std::ifstream in(std::string(ZEB_SOURCE_DIR) + "/data/QUILLSTN.HLP", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Environment PrinterEnv(const std::string& setting) {
  Environment env;
  env.Set("PATH", "/usr/bin:/bin");
  env.Set("ZEB_CHARSET", "cp437");
  if (!setting.empty()) env.Set("ZEB_PRINTER", setting);
  return env;
}

// Every module the program installs; the title screen and its access code
// left out.
void RunProgram(HeadlessSession& s, Program** program) {
  s.Run([&](Platform& p) {
    Modules m;
    InstallModules(m);
    m.titleScreen = nullptr;
    Program prog(p, std::move(m));
    FillTestMenus(prog);
    *program = &prog;
    ProgramStart(prog, "");
    *program = nullptr;
  });
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " script steps left";
}

// `count` entries ITEM01 ... with an amount; one report row: NAME, AMOUNT.
void WriteItems(HeadlessSession& s, int count) {
  CatalogFixture c;
  c.widths = {8, 6, 5};
  c.codes = {2, 2, 4};
  for (int n = 1; n <= count; ++n)
    c.entries.push_back(EntryFixture{2, {"ITEM" + std::string(n < 10 ? "0" : "") + std::to_string(n), "C", std::to_string(n)}});
  WriteBooks(s.dir(), c);
  SetLineTitle(s.dir(), 1, "NAME");
  SetLineTitle(s.dir(), 2, "CODE");
  SetLineTitle(s.dir(), 3, "AMOUNT", 4);
  WriteStandardFormat(s.dir(), 1, {{1, {8, 1, 1}}, {3, {5, 1, 10}}});
  s.dir().Write("QUILLSTN.HLP", ShippedHelpFile());
}

// A global search for "ITEM" to the destination, with the paper length;
// printers get the title "STOCK".
void SearchTo(HeadlessSession& s, Program** prog, int destination, int paper = 60) {
  s.Check([prog, destination, paper] {
    (*prog)->state.Destination = DestinationOf(destination);
    (*prog)->format.PaperLength = paper;
  });
  s.Press(keys::Alt('S')).Type("G").Press(keys::Enter);
  s.Type("ITEM").Press(keys::Enter);
  if (destination == 2 || destination == 3) s.Type("STOCK").Press(keys::Enter);
}

void ExpectPrinterProblem(HeadlessSession& s) {
  EXPECT_EQ(s.Text(8, 6, 16), "PROBLEM REPORT -");
  EXPECT_EQ(s.Text(9, 6, 38), "The printer or device reports a fault.");
  EXPECT_EQ(s.Text(11, 7, static_cast<int>(kFailedLine.size())), kFailedLine);
  EXPECT_EQ(s.Text(12, 7, 20), "Basic Error code: 25");
}

// Whether the text shows anywhere on the screen.
bool OnScreen(HeadlessSession& s, const std::string& text) { return s.Screen().find(text) != std::string::npos; }

TEST(PrintingShell, AFailingPrinterProgramReachesTheProblemReportWhenTheJobEnds) {
  struct Case {
    const char* name;
    int destination;  // 0: Ctrl+P on the entry form
  };
  for (const Case c : {Case{"Ctrl+P", 0}, Case{"report", 2}, Case{"labels", 7}}) {
    TempDir bin;
    const std::string lp =
        WritePrinterProgram(bin, "lp", "cat >/dev/null\necho '" + kFailedLine + "' >&2\nexit 1");
    HeadlessSession s(PrinterEnv("|" + lp));
    WriteItems(s, 3);
    Program* prog = nullptr;
    if (c.destination == 0) {
      s.Press(keys::F(1)).Press(keys::Ctrl('p'));
    } else {
      SearchTo(s, &prog, c.destination);
    }
    s.Check([&] {
      ExpectPrinterProblem(s);
      EXPECT_EQ(s.Text(20, 24, 37), " Push F1 to set filename to default. ") << c.name;
    });
    // Any key starts over; the screen holds nothing the program wrote.
    s.Press(keys::Enter).Check([&] {
      EXPECT_FALSE(OnScreen(s, "PROBLEM REPORT")) << c.name;
      EXPECT_FALSE(OnScreen(s, "lp:")) << c.name;
      EXPECT_EQ(prog->state.problemWords, "") << c.name;
    });
    StderrCatcher caught;
    RunProgram(s, &prog);
    EXPECT_EQ(caught.Taken(), "") << c.name;
  }
}

// What the printer file gets, a program that succeeds gets byte for byte.
TEST(PrintingShell, ASucceedingPrinterProgramGetsThePrinterFilesBytes) {
  for (const int destination : {2, 7}) {
    std::string viaFile;
    {
      HeadlessSession s(PrinterEnv(""));
      WriteItems(s, 12);
      Program* prog = nullptr;
      SearchTo(s, &prog, destination, 8);
      s.Press(keys::Enter);
      RunProgram(s, &prog);
      viaFile = s.dir().Read("PRINTER.OUT");
    }
    TempDir bin;
    const std::string lp = WritePrinterProgram(bin, "lp", "cat > \"$1\"\necho 'request id is lp-1'");
    HeadlessSession s(PrinterEnv("|" + lp + " " + bin.Host("got")));
    WriteItems(s, 12);
    Program* prog = nullptr;
    SearchTo(s, &prog, destination, 8);
    s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH "); });
    s.Press(keys::Enter);
    StderrCatcher caught;
    RunProgram(s, &prog);
    EXPECT_EQ(caught.Taken(), "");
    EXPECT_FALSE(viaFile.empty());
    EXPECT_EQ(Visible(bin.Read("got")), Visible(viaFile)) << "destination " << destination;
  }
}

// The non-empty lines of a text, blanks runs made one blank and the ends
// trimmed.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool blank = false;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
    blank = false;
  };
  for (char c : text) {
    if (c == '\n') {
      flush();
    } else if (c == ' ' || c == '\r') {
      blank = !line.empty();
    } else {
      if (blank) line += ' ';
      blank = false;
      line += c;
    }
  }
  flush();
  return lines;
}

// Pages split at form feeds, the empty ones at the end left out.
std::vector<std::string> SplitPages(const std::string& text) {
  std::vector<std::string> pages;
  size_t at = 0;
  while (at <= text.size()) {
    size_t ff = text.find('\f', at);
    if (ff == std::string::npos) ff = text.size();
    pages.push_back(text.substr(at, ff - at));
    at = ff + 1;
  }
  while (!pages.empty() && Words(pages.back()).empty()) pages.pop_back();
  return pages;
}

// A report with page breaks comes out as the printer file's pages; labels,
// which never feed a form, one page per paper length.
TEST(PrintingShell, ReportsAndLabelsAsPdfPages) {
  struct Case {
    const char* name;
    int destination, entries, paper;
    int pages;
  };
  for (const Case c : {Case{"report", 2, 30, 12, 4}, Case{"labels", 7, 25, 10, 3}}) {
    std::string viaFile;
    {
      HeadlessSession s(PrinterEnv(""));
      WriteItems(s, c.entries);
      Program* prog = nullptr;
      SearchTo(s, &prog, c.destination, c.paper);
      s.Press(keys::Enter);
      RunProgram(s, &prog);
      viaFile = s.dir().Read("PRINTER.OUT");
    }
    TempDir out;
    HeadlessSession s(PrinterEnv(out.Host("STOCK.PDF")));
    WriteItems(s, c.entries);
    Program* prog = nullptr;
    SearchTo(s, &prog, c.destination, c.paper);
    s.Press(keys::Enter);
    RunProgram(s, &prog);
    EXPECT_EQ(PdfPages(out.Host("STOCK.PDF")), c.pages) << c.name;
    std::vector<std::string> want;
    if (c.destination == 7) {
      // Labels: the lines of the file, a page to every paper length.
      const std::vector<std::string> lines = Words(viaFile);
      for (size_t i = 0; i < lines.size(); i += static_cast<size_t>(c.paper)) {
        std::string page;
        for (size_t j = i; j < lines.size() && j < i + static_cast<size_t>(c.paper); ++j) page += lines[j] + "\n";
        want.push_back(page);
      }
    } else {
      want = SplitPages(viaFile);
    }
    const std::vector<std::string> got = SplitPages(PdfText(out.Host("STOCK.PDF")));
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Words(got[i]), Words(want[i])) << c.name << " page " << i + 1;
  }
}

}  // namespace
}  // namespace zeb::test
