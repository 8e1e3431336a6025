// Where the entry commands' texts stand: one table of screens, each reached
// by a few keys, with the texts it shows and where the cursor waits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entry/entry_fixture.h"
#include "platform/process.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Plays scripted keys into a headless entry session and compares what stands on the screen. Keys
// and checks are queued first, and RunEntryShell then plays them in that order, so whatever a
// check captures by reference must live until the shell returns. The table test writes a fresh
// catalog for each case and compares texts and cursor after its keys. The last test puts its own
// process runner behind the session's and reads the screen at the moment the viewer is called.
struct Shown {
  int row, column;
  std::string text;
};

struct ScreenCase {
  const char* name;
  int entries;
  std::function<void(HeadlessSession&)> keys;
  std::vector<Shown> texts;
  int cursorRow, cursorColumn;
};

const std::string kBlock(80, '\xDB');

TEST(EntryScreens, TextsStandAtTheirPlaces) {
  const ScreenCase cases[] = {
      {"a copy source beyond the entries",
       2,
       [](HeadlessSession& s) {
         // With 2 entries, 2.5 is already beyond the total, so the comparison must not drop the
         // fraction: as 2 the number would pass.
         s.Press(keys::Alt('M')).Press(keys::Down).Press(keys::Enter).Type("2.5").Press(keys::Enter);
       },
       {{10, 7, " ENTRY TO COPY:         2  TO CHANGE ENTER NEW NUMBER: 2.5"},
        {12, 8, "THIS NUMBER IS GREATER THAN THE TOTAL ENTRIES.   "},
        {13, 8, " Push any key... "}},
       13,
       8},
      {"F8 during a load", 2, [](HeadlessSession& s) { s.Press(keys::F(1)).Press(keys::F(8)); },
       {{24, 25, " Push any key... "}}, 24, 25},
      {"the memo screen",
       1,
       [](HeadlessSession& s) { s.Press(keys::PgDn); },
       {{1, 1, kBlock},
        {25, 1, kBlock},
        {2, 1, "\xDB\xDB\xDA\x10"},
        {23, 1, "\xDB\xDB\xC0"},
        {23, 33, "[  ESC - EXIT  ]"},
        {24, 1, kBlock}},
       3,
       4},
      {"edit by number's prompt",
       3,
       [](HeadlessSession& s) { s.Press(keys::Alt('E')).Press(keys::Enter); },
       {{10, 20, "ENTRY NUMBER TO EDIT: "}, {14, 29, "[ ALT-C TO CLEAR ]"}},
       10,
       48},  // the right end of the number's field, columns 42 to 48
      {"edit by number beyond the entries",
       3,
       [](HeadlessSession& s) { s.Press(keys::Alt('E')).Press(keys::Enter).Type("99").Press(keys::Enter); },
       {{9, 15, "The number entered is greater than the"},
        {10, 15, "total number of entries (       3).                    "},
        {11, 15, " Push any key... "}},
       11,
       15},
  };
  for (const ScreenCase& k : cases) {
    HeadlessSession s;
    test::CatalogFixture c{{10}};
    for (int i = 1; i <= k.entries; ++i) c.entries.push_back(test::EntryFixture{2, {"ENTRY " + std::to_string(i)}});
    test::WriteBooks(s.dir(), c);
    k.keys(s);
    s.Check([&] {
      // The length read is that of the expected text, so blanks at its end are compared too and
      // prove that the field behind a message was cleared.
      for (const Shown& t : k.texts)
        EXPECT_EQ(s.Text(t.row, t.column, static_cast<int>(t.text.size())), t.text)
            << k.name << " at " << t.row << "," << t.column;
      const CursorState at = s.platform().screen().cursor(-1);
      EXPECT_EQ(at.row, k.cursorRow) << k.name;
      EXPECT_EQ(at.column, k.cursorColumn) << k.name;
    });
    test::RunEntryShell(s);
  }
}

// What the screen showed while the picture viewer ran.
class ScreenAtRun : public ProcessRunner {
 public:
  explicit ScreenAtRun(HeadlessSession& s) : s_(s) {}
  int CheckArchiver() override { return 0; }
  int RunShell(const std::string&, const std::string&) override { return 0; }
  int RunProgram(const std::vector<std::string>&, const std::string&) override {
    // A second call replaces the rows of the first, so the check sees the latest run.
    rows.clear();
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(s_.Text(r, 1, kScreenColumns));
    return 0;
  }
  // Index 0 holds screen row 1; the list stays empty until a program is run.
  std::vector<std::string> rows;

 private:
  HeadlessSession& s_;
};

TEST(EntryScreens, TheViewerRunsUnderTheSettingUpNote) {
  HeadlessSession s;
  test::CatalogFixture c;
  c.widths.assign(21, 0);
  c.widths[0] = 5;
  c.widths[20] = 12;
  test::EntryFixture e{2, std::vector<std::string>(21)};
  e.lines[20] = "PICTURE.PCX";
  c.entries = {e};
  test::WriteBooks(s.dir(), c);
  ScreenAtRun screen(s);
  s.runner().passTo = &screen;
  s.Press(keys::F(1)).Wait(1).Press(keys::CtrlPgDn).Check([&] {
    // Stops the check here when the viewer was never called, since rows[10] below would then read
    // past an empty list.
    ASSERT_EQ(screen.rows.size(), static_cast<size_t>(kScreenRows));
    // Index 10 is screen row 11, and offset 29 is column 30: the note fills columns 30 to 58.
    EXPECT_EQ(screen.rows[10].substr(29, 29), "Setting up graphics image... ");
    EXPECT_EQ(screen.rows[10].substr(1, 28), std::string(28, ' '));  // inside the window's frame
  });
  test::RunEntryShell(s);
}

}  // namespace
}  // namespace zeb
