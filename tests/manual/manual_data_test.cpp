// The shipped ORDER.FRM and ZEB.DOC: plain ASCII text with CR LF line ends,
// lines that fit the printer line, and a manual long enough for the fixed
// stretches and short enough to be printed whole; printed as they stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "manual/manual_printer.h"
#include "support/session.h"

namespace zeb {
namespace {

std::string ReadShipped(const std::string& name) {
  std::ifstream in(std::string(ZEB_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a CR LF text; fails the test on a lone CR or LF, a character
// outside printable ASCII (form feeds allowed) or a line wider than 80.
std::vector<std::string> CheckedLines(const std::string& name) {
  const std::string text = ReadShipped(name);
  std::vector<std::string> lines;
  EXPECT_FALSE(text.empty()) << name;
  EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << name << " ends with CR LF";
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << name << ": text after the last line end";
      break;
    }
    std::string line = text.substr(start, end - start);
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE((u >= 32 && u < 127) || u == 12) << name << " line " << lines.size() + 1 << ": code " << int(u);
    }
    EXPECT_LE(line.size(), static_cast<size_t>(kPrinterLineWidth)) << name << " line " << lines.size() + 1;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

TEST(ShippedManual, OrderFormFitsTheEightyLinesPrinted) {
  const auto lines = CheckedLines("ORDER.FRM");
  EXPECT_GE(lines.size(), 20u);
  EXPECT_LE(lines.size(), static_cast<size_t>(kOrderFormMaxLines));
}

TEST(ShippedManual, ManualHoldsTheFixedStretchesAndEndsWithinTheLastOne) {
  const auto lines = CheckedLines("ZEB.DOC");
  EXPECT_GE(lines.size(), static_cast<size_t>(kManualFixedLines));
  EXPECT_LE(lines.size(), static_cast<size_t>(kManualFixedLines + kManualLastStretchLines));
}

TEST(ShippedManual, IsPrintedWholeAndUnchangedWithoutAnError) {
  test::HeadlessSession s;
  s.dir().Write("ORDER.FRM", ReadShipped("ORDER.FRM"));
  s.dir().Write("ZEB.DOC", ReadShipped("ZEB.DOC"));
  s.Press(test::keys::Enter);
  EXPECT_TRUE(s.Run([](Platform& p) { RunManualPrinter(p); }));
  EXPECT_EQ(s.dir().Read("PRINTER.OUT"), ReadShipped("ORDER.FRM") + "\f" + ReadShipped("ZEB.DOC"));
  EXPECT_EQ(s.Text(25, 1, 28), "Manual printing is complete.");
}

// The introduction tells how many 66-line pages the manual takes; the
// number stays close to the shipped file's real length.
TEST(ShippedManual, IntroductionStatesAboutTheShippedPageCount) {
  const auto lines = CheckedLines("ZEB.DOC");
  const int pages = static_cast<int>((lines.size() + 65) / 66);
  test::HeadlessSession s;
  s.dir().Write("ORDER.FRM", ReadShipped("ORDER.FRM"));
  s.dir().Write("ZEB.DOC", ReadShipped("ZEB.DOC"));
  s.Press(test::keys::Esc);
  std::string intro;
  EXPECT_TRUE(s.Run([&](Platform& p) {
    RunManualPrinter(p);
  }));
  for (int r = 7; r <= 9; ++r) intro += s.Text(r, 1, 80) + " ";
  const size_t at = intro.find("about ");
  ASSERT_NE(at, std::string::npos) << intro;
  const int stated = std::stoi(intro.substr(at + 6));
  EXPECT_NE(intro.find("pages", at), std::string::npos) << intro;
  EXPECT_LE(std::abs(stated - pages), 5) << "stated " << stated << ", shipped " << pages;
}

}  // namespace
}  // namespace zeb
