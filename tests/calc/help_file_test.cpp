// The help file shipped with the program: its layout, the problem
// explanations, the edition stamp and the menu texts that must fit the
// shell's menu dispatch.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/help.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;

const char* const kDataDir = ZEB_SOURCE_DIR "/data";

std::string HelpBytes() {
  const FileSystem fs(kDataDir, Environment{});
  TextReader in;
  in.Open(fs, kHelpFileName);
  return in.ReadRest();
}

// The lines of the file, split at CR LF; false when a CR or LF stands alone
// or the last line has no end.
bool SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
      lines.push_back(bytes.substr(start, i - start));
      start = i + 2;
      ++i;
    } else if (bytes[i] == '\n') {
      return false;
    }
  }
  return start == bytes.size();
}

TEST(HelpFile, LinesEndInCrLfAndFitTheWindows) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitLines(HelpBytes(), lines));
  ASSERT_GE(lines.size(), 134u);
  for (size_t n = 1; n <= 133; ++n) {
    const std::string& line = lines[n - 1];
    EXPECT_LE(line.size(), 70u) << "line " << n << ": " << line;
    for (char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "line " << n << " holds character " << int(c);
  }
}

TEST(HelpFile, PagesAndProblemExplanationsAreWhereTheProgramReadsThem) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitLines(HelpBytes(), lines));
  ASSERT_GE(lines.size(), 134u);
  // Each help page starts with its heading and fills its 14 lines.
  for (int first : {1, 15, 29, 43, 57, 71, 85})
    for (int n = first; n < first + 14; ++n) EXPECT_FALSE(lines[n - 1].empty()) << "help line " << n;
  // Two lines of explanation for each group of error numbers.
  for (int n = 102; n <= 133; ++n) EXPECT_FALSE(lines[n - 1].empty()) << "problem line " << n;
  EXPECT_EQ(lines[133], "1112");
}

// Reads the file as the title screen does: 133 lines, the stamp, then the
// 128 menu text fields.
class HelpMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    const FileSystem fs(kDataDir, Environment{});
    in.Open(fs, kHelpFileName);
    std::string line;
    for (int n = 1; n <= 133; ++n) ASSERT_TRUE(in.ReadLine(line)) << n;
    FieldReader fields(in);
    ASSERT_EQ(fields.NextNumber(), kHelpEdition);
    LoadMenuTexts(prog, fields);
    rest = in.ReadRest();
  }
  const std::string& Text(int menu, int item) const {
    return prog.state.menuTexts[static_cast<size_t>(item)][static_cast<size_t>(menu)];
  }

  TextReader in;
  HeadlessSession s;
  Program prog{s.platform()};
  std::string rest;
};

TEST_F(HelpMenus, ExactlyTheMenuTextsFollowTheStamp) {
  EXPECT_EQ(rest, "");
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitLines(HelpBytes(), lines));
  EXPECT_EQ(lines.size(), 134u + 128u);  // one field to a line
}

TEST_F(HelpMenus, TitlesAreTheMenuBarsWords) {
  const char* titles[8] = {"Make entries", "Edit", "Search", "Utilities", "Reports", "eXit", "Help", ""};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(Text(m, 0), titles[m]) << m;
}

TEST_F(HelpMenus, EveryDispatchedItemHasAnEntryAndTheOthersAreSeparators) {
  // The items the shell carries out, by menu.
  const std::vector<std::set<int>> actions = {
      {1, 3, 4, 6, 8},
      {1, 3, 4, 6, 7, 8, 10},
      {1, 2, 4, 5, 6, 7, 9, 10, 13, 14},
      {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15},
      {1, 2, 3, 4, 5, 7, 8, 9},
      {1, 3, 4},
      {1, 2, 3, 4, 5, 6, 7},
      {},
  };
  for (int m = 0; m < 8; ++m) {
    const int last = actions[m].empty() ? 0 : *actions[m].rbegin();
    for (int k = 1; k <= 15; ++k) {
      const std::string& t = Text(m, k);
      if (actions[m].count(k)) {
        EXPECT_FALSE(t.empty()) << m << "," << k;
        EXPECT_NE(t, "-") << m << "," << k;
        EXPECT_LE(t.size(), 30u) << m << "," << k << ": " << t;
      } else if (k < last) {
        EXPECT_EQ(t, "-") << m << "," << k;
      } else {
        EXPECT_EQ(t, "") << m << "," << k;
      }
    }
  }
}

TEST_F(HelpMenus, SettingTextsHoldTheirDefaults) {
  struct Case {
    int menu, item;
    const char* text;
  } cases[] = {
      {4, 1, "Send To [ MONITOR  ]"}, {4, 2, "Page Length [ 60]"},       {4, 3, "Dashed Line [OFF]"},
      {4, 4, "Column Headings [OFF]"}, {4, 5, "Lock Top Line [OFF]"},    {4, 9, "Report Format [STANDARD]"},
      {2, 10, "Case [ Sensitive ]"},   {3, 5, "Sort [ OFF ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.menu, c.item), c.text) << c.menu << "," << c.item;
  // The copies the program restores Make entries items 3 and 4 from.
  EXPECT_EQ(prog.state.makeItem3, Text(0, 3));
  EXPECT_EQ(prog.state.makeItem4, Text(0, 4));
  // The main screen sends a catalog without a format to this entry.
  EXPECT_EQ(Text(3, 9), "Setup New Cat. Format");
}

TEST_F(HelpMenus, EntriesOfAMenuStartWithDistinctLetters) {
  for (int m = 0; m < 8; ++m) {
    std::set<char> seen;
    for (int k = 1; k <= 15; ++k) {
      const std::string& t = Text(m, k);
      if (t.empty() || t == "-") continue;
      const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      // Sort's text is built by the program; Setup keeps the name the main
      // screen gives it.
      if (m == 3 && k == 9) continue;
      EXPECT_TRUE(seen.insert(first).second) << "menu " << m << " item " << k << ": " << t;
    }
  }
}

// The copy of the shipped help file built into the program is the file in
// data/, and its menu texts load as the file's do.
TEST_F(HelpMenus, TheBuiltInCopyIsTheShippedFile) {
  EXPECT_EQ(std::string(ShippedHelpFile()), HelpBytes());
  Program builtIn{s.platform()};
  LoadShippedMenuTexts(builtIn);
  EXPECT_EQ(builtIn.state.menuTexts, prog.state.menuTexts);
  EXPECT_EQ(builtIn.state.makeItem3, prog.state.makeItem3);
}

// Each Help menu entry opens the page about what it names: the page's
// heading begins with the entry's first word.
TEST_F(HelpMenus, HelpPagesMatchTheHelpMenu) {
  const std::string bytes = HelpBytes();
  for (int item = 1; item <= 7; ++item) {
    HeadlessSession t;
    t.dir().Write(kHelpFileName, bytes);
    Program p(t.platform());
    std::string word = Text(6, item).substr(0, Text(6, item).find(' '));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t.Check([&] {
      EXPECT_EQ(t.Text(4, 8, static_cast<int>(word.size())), word) << "help item " << item;
      EXPECT_NE(t.Text(17, 8, 10), std::string(10, ' ')) << "help item " << item;
      EXPECT_EQ(t.Text(21, 8, 17), " Push any key... ");
    });
    t.Press(test::keys::Enter);
    EXPECT_TRUE(t.Run([&](Platform&) { ShowHelpPage(p, item); })) << item;
  }
}

}  // namespace
}  // namespace zeb
