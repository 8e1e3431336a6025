// ZEBMANUL's printing through a printer program and to a PDF: a program
// that fails when the job ends is told on the error screen and on the
// terminal, never written over the screen; the shipped manual as a PDF.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "manual/manual_printer.h"
#include "support/printing.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

const std::string kFailedLine = "lp: Error - No default destination.";

std::string ShippedFile(const char* name) {
  std::ifstream in(std::string(ZEB_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lines(int count) {
  std::string out;
  for (int n = 1; n <= count; ++n) out += "LINE " + std::to_string(n) + "\r\n";
  return out;
}

Environment PrinterEnv(const std::string& setting) {
  Environment env;
  env.Set("PATH", "/usr/bin:/bin");
  env.Set("ZEB_PRINTER", setting);
  return env;
}

// The program takes the whole job and fails as it ends (as lp does with no
// queue): the error screen shows its words; any key ends the program, whose
// last words say the manual did not reach the printer, and why.
TEST(ManualPrinting, APrinterProgramThatFailsAsTheJobEndsIsTold) {
  for (const KeyEvent key : {keys::Enter, keys::Esc}) {
    test::TempDir bin;
    const std::string program =
        test::WritePrinterProgram(bin, "lp", "cat >/dev/null\necho '" + kFailedLine + "' >&2\nexit 1");
    HeadlessSession s(PrinterEnv("|" + program));
    s.dir().Write("ORDER.FRM", Lines(3));
    s.dir().Write("ZEB.DOC", Lines(3600));
    // The key comes once the printing is over and the error screen waits
    // (every pause of the manual is past).
    s.Press(keys::Enter).Wait(20000).Press(key);
    std::string lastWords;
    test::StderrCatcher caught;
    EXPECT_TRUE(s.Run([&](Platform& p) { lastWords = RunManualPrinter(p); }));
    EXPECT_EQ(caught.Taken(), "");
    // The program ended at the error screen, which the key left as it was.
    EXPECT_EQ(s.Text(1, 1, 3), " 25");
    EXPECT_EQ(s.Text(17, 1, static_cast<int>(kFailedLine.size())), kFailedLine);
    const std::string prompt = "Push any key to continue or ESC to exit... ";
    EXPECT_EQ(s.Text(15, 1, static_cast<int>(prompt.size())), prompt);
    const std::string first = key.ch == 27 ? "Printing of the manual was stopped." : "The manual was not printed.";
    EXPECT_EQ(lastWords, first + "\nThe printer failed: " + kFailedLine);
    EXPECT_NE(s.Text(25, 1, 28), "Manual printing is complete.");
  }
}

// Esc during the printing cuts the job short; a program that then fails is
// still told.
TEST(ManualPrinting, AFailureAfterEscIsToldOnTheTerminal) {
  test::TempDir bin;
  const std::string program = test::WritePrinterProgram(bin, "lp", "cat >/dev/null\necho 'queue paused' >&2\nexit 1");
  HeadlessSession s(PrinterEnv("|" + program));
  s.dir().Write("ORDER.FRM", Lines(3));
  s.dir().Write("ZEB.DOC", Lines(3600));
  s.Press(keys::Enter).Check([] {}).Press(keys::Esc);
  std::string lastWords;
  EXPECT_TRUE(s.Run([&](Platform& p) { lastWords = RunManualPrinter(p); }));
  EXPECT_EQ(lastWords, "Printing of the manual was stopped.\nThe printer failed: queue paused");
}

TEST(ManualPrinting, ASucceedingProgramGetsWhatThePrinterFileGets) {
  test::TempDir bin;
  const std::string program = test::WritePrinterProgram(bin, "lp", "cat > \"$1\"");
  HeadlessSession s(PrinterEnv("|" + program + " " + bin.Host("got")));
  s.dir().Write("ORDER.FRM", Lines(3));
  s.dir().Write("ZEB.DOC", Lines(3600));
  s.Press(keys::Enter);
  std::string lastWords;
  EXPECT_TRUE(s.Run([&](Platform& p) { lastWords = RunManualPrinter(p); }));
  EXPECT_EQ(bin.Read("got"), Lines(3) + "\f" + Lines(3600));
  EXPECT_EQ(lastWords.substr(0, 28), "Manual printing is complete.");
}

// The shipped order form and manual as a PDF: the order form on its own
// page (the form feed), then the manual at 66 lines a page, its lines
// longer than 80 characters continued on the next line.
TEST(ManualPrinting, TheShippedManualAsAPdf) {
  test::TempDir out;
  HeadlessSession s(PrinterEnv(out.Host("manual.pdf")));
  const std::string order = ShippedFile("ORDER.FRM");
  const std::string manual = ShippedFile("ZEB.DOC");
  ASSERT_FALSE(order.empty());
  s.dir().Write("ORDER.FRM", order);
  s.dir().Write("ZEB.DOC", manual);
  int printerLines = 0, manualLines = 0;
  for (size_t at = 0; at < manual.size();) {
    size_t end = manual.find("\r\n", at);
    if (end == std::string::npos) end = manual.size();
    const size_t length = end - at;
    printerLines += length == 0 ? 1 : static_cast<int>((length + kPrinterLineWidth - 1) / kPrinterLineWidth);
    ++manualLines;
    at = end + 2;
  }
  ASSERT_LE(manualLines, kManualFixedLines + kManualLastStretchLines);
  s.Press(keys::Enter);
  std::string lastWords;
  EXPECT_TRUE(s.Run([&](Platform& p) { lastWords = RunManualPrinter(p); }));
  EXPECT_EQ(lastWords, "Manual printing is complete.\nThe printer output went to " + out.Host("manual.pdf") + ".");
  const int manualPages = (printerLines + 65) / 66;
  EXPECT_EQ(test::PdfPages(out.Host("manual.pdf")), 1 + manualPages);
  const std::string text = test::PdfText(out.Host("manual.pdf"));
  // The order form's first line with text opens the document; the
  // manual's opens the second page.
  auto firstText = [](const std::string& t, size_t from) {
    size_t at = t.find_first_not_of(" \r\n", from);
    return t.substr(at, t.find('\n', at) - at);
  };
  auto firstLine = [](const std::string& file) {
    size_t at = file.find_first_not_of(" \r\n");
    std::string line = file.substr(at, file.find("\r\n", at) - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  std::string gotOrder = firstText(text, 0);
  while (!gotOrder.empty() && gotOrder.back() == ' ') gotOrder.pop_back();
  EXPECT_EQ(gotOrder, firstLine(order));
  std::string gotManual = firstText(text, text.find('\f') + 1);
  while (!gotManual.empty() && gotManual.back() == ' ') gotManual.pop_back();
  EXPECT_EQ(gotManual, firstLine(manual));
}

}  // namespace
}  // namespace zeb
