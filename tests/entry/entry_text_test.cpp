// Characters typed and pasted into the entry form: every CP437 character is
// text (also those the function-key table gives), characters CP437 lacks go
// in as their nearest form, and neither a burst of typing nor a paste loses
// anything or runs a command.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry_fixture.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::HeadlessSession;
namespace keys = test::keys;

struct TypedCase {
  const char* name;
  std::string utf8;    // as the terminal sends it
  std::string stored;  // CP437, the 20-character line as saved
  int beeps;           // beeps the typing adds
};

TEST(EntryFormText, TypedCharactersAreTextOnScreenAndSaved) {
  const TypedCase cases[] = {
      // 169 to 177: the codes F1 to F9 deliver.
      {"function-key codes", "\xE2\x8C\x90\xC2\xAC\xC2\xBD\xC2\xBC\xC2\xA1\xC2\xAB\xC2\xBB\xE2\x96\x91\xE2\x96\x92",
       "\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1", 0},
      {"Hola after an inverted exclamation", "\xC2\xA1Hola", "\xADHola", 0},
      {"characters from 178 up", "\xE2\x96\x93\xC3\x9F\xC2\xB0\xC2\xB5\xC2\xB1\xE2\x96\xA0\xC3\xBF\xC2\xA0",
       "\xB2\xE1\xF8\xE6\xF1\xFE\x98\xFF", 0},
      {"folded", "\xE2\x80\x9C" "Dvo\xC5\x99\xC3\xA1k\xE2\x80\x9D \xE2\x80\x93 5\xE2\x82\xAC", "\"Dvor\xA0k\" - 5EUR", 0},
      {"unfoldable refused", "a\xE6\x97\xA5" "b\xF0\x9F\x98\x80", "ab", 2},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    test::WriteBooks(s.dir(), CatalogFixture{{20, 5}});
    std::string want = c.stored;
    want.resize(20, ' ');
    int beepsBefore = 0;
    s.Check([&] { beepsBefore = s.backend().beeps; });
    s.TerminalBytes(c.utf8).Check([&] {
      EXPECT_EQ(s.Text(3, 16, static_cast<int>(c.stored.size())), c.stored);
      EXPECT_EQ(s.backend().beeps - beepsBefore, c.beeps);
      EXPECT_EQ(test::StoredCount(s.dir()), 0) << "a typed character saved the entry";
    });
    s.Press(keys::F(5)).Check([&] {
      EXPECT_EQ(test::StoredCount(s.dir()), 1);
      EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], want);
    });
    test::RunEntryShell(s);
  }
}

TEST(EntryFormText, ABurstOfTypingIsNeverCutOff) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{50, 50, 50}});
  std::string lines[3];
  std::string bytes;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 50; ++k) lines[i] += static_cast<char>('a' + (i * 7 + k) % 26);
    bytes += lines[i] + "\r";
  }
  s.TerminalBytes(bytes).Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.lines[i + 1], lines[i]) << "line " << i + 1;
  });
  test::RunEntryShell(s);
}

TEST(EntryFormText, APasteTypesItsLinesAndRunsNoCommand) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{20, 20, 20}});
  // The line ends go to the next line as Enter does; "¡" and "»" stay text
  // (F5 and F7 would save and clear); a tab is a blank.
  s.Paste("\xC2\xA1Hola\r\nSigur R\xC3\xB3s\n\xC2\xBB" "a\tb").Check([&] {
    EXPECT_EQ(s.Text(3, 16, 5), "\xADHola");
    EXPECT_EQ(s.Text(4, 16, 9), "Sigur R\xA2s");
    EXPECT_EQ(s.Text(5, 16, 4), "\xAF" "a b");
    EXPECT_EQ(test::StoredCount(s.dir()), 0);
  });
  s.Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 1);
    EXPECT_EQ(e.lines[1], "\xADHola               ");
    EXPECT_EQ(e.lines[2], "Sigur R\xA2s           ");
    EXPECT_EQ(e.lines[3], "\xAF" "a b                ");
  });
  test::RunEntryShell(s);
}

TEST(EntryFormText, FunctionKeysStillRunTheirCommands) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), CatalogFixture{{20}});
  s.TerminalBytes("abc\x1B[15~").Check([&] {  // F5 as xterm sends it
    EXPECT_EQ(test::StoredCount(s.dir()), 1);
    EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], "abc                 ");
  });
  test::RunEntryShell(s);
}

}  // namespace
}  // namespace zeb
