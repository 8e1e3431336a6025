// Ending the program with work typed on the entry form and not saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;
namespace keys = test::keys;

constexpr const char* kQuestion = "Save it before the program ends (Y/N)? ";

bool AskedToSave(const HeadlessSession& s) {
  return s.Text(12, 18, 39) == kQuestion && s.Text(10, 18, 30) == "This entry has not been saved.";
}

// BOOKS with two lines and two entries.
CatalogFixture TwoEntries() {
  CatalogFixture c{{10, 6}};
  c.entries = {EntryFixture{2, {"FIRST", "ONE"}}, EntryFixture{2, {"SECOND", "TWO"}}};
  return c;
}

enum class Answer { kYes, kNo, kNone };

struct EndCase {
  const char* name;
  std::vector<KeyEvent> before;  // keys on the form before the program is ended
  bool altX;                     // Alt+X and Enter rather than Esc and Enter
  bool asked;                    // the question is shown
  Answer answer;
  int savedEntry;          // after Y: the entry that holds the typed text
  std::string savedLine1;  // and its line 1
};

std::vector<KeyEvent> Keys(std::string_view typed, std::vector<KeyEvent> first = {}) {
  for (char c : typed) first.push_back(keys::Char(static_cast<uint8_t>(c)));
  return first;
}

TEST(EndWithUnsavedEntry, AsksOnlyWhenTheFormHoldsUnsavedWork) {
  const EndCase cases[] = {
      {"a new entry typed, Y", Keys("NEW"), false, true, Answer::kYes, 3, "NEW       "},
      {"a new entry typed, N", Keys("NEW"), false, true, Answer::kNo, 0, ""},
      {"a new entry typed, Alt+X, Y", Keys("NEW"), true, true, Answer::kYes, 3, "NEW       "},
      {"nothing typed", {}, false, false, Answer::kNone, 0, ""},
      {"only blanks typed on a new entry", Keys("   "), false, false, Answer::kNone, 0, ""},
      {"an entry loaded and left alone", {keys::F(1)}, false, false, Answer::kNone, 0, ""},
      {"an entry changed, Y", Keys("X", {keys::F(1)}), false, true, Answer::kYes, 2, "XECOND    "},
      {"an entry changed, N", Keys("X", {keys::F(1)}), false, true, Answer::kNo, 0, ""},
      // The same character typed over the stored one changes nothing.
      {"an entry typed over with its own text", Keys("SEC", {keys::F(1)}), false, false, Answer::kNone, 0, ""},
      {"a new entry typed and saved", Keys("NEW", {}), false, false, Answer::kNone, 0, ""},
  };
  for (const EndCase& k : cases) {
    SCOPED_TRACE(k.name);
    HeadlessSession s;
    test::WriteBooks(s.dir(), TwoEntries());
    std::vector<KeyEvent> before = k.before;
    if (std::string(k.name) == "a new entry typed and saved") before.push_back(keys::F(5));
    for (const KeyEvent& key : before) s.Press(key);
    s.Wait(1);
    std::string datBefore;
    s.Check([&] { datBefore = s.dir().Read("BOOKS.DAT"); });
    s.Press(k.altX ? keys::Alt('X') : keys::Esc).Press(keys::Enter);
    if (k.asked) {
      s.Check([&] { EXPECT_TRUE(AskedToSave(s)) << s.Screen(); });
      s.Type(k.answer == Answer::kYes ? "y" : "N");
    }
    test::RunEntryShell(s);
    EXPECT_FALSE(s.stuck()) << "the program did not end\n" << s.Screen();
    if (k.answer == Answer::kYes) {
      EXPECT_EQ(test::ReadStored(s.dir(), k.savedEntry).lines[1], k.savedLine1);
      EXPECT_EQ(test::ReadStored(s.dir(), k.savedEntry).status, 2);
      EXPECT_EQ(test::StoredCount(s.dir()), k.savedEntry > 2 ? k.savedEntry : 2);
    } else {
      EXPECT_EQ(s.dir().Read("BOOKS.DAT"), datBefore) << "the entry file changed";
    }
  }
}

TEST(EndWithUnsavedEntry, EscStaysWithTheTypingKept) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoEntries());
  std::string datBefore;
  s.Type("NEW").Check([&] { datBefore = s.dir().Read("BOOKS.DAT"); });
  s.Press(keys::Esc).Press(keys::Enter).Check([&] { EXPECT_TRUE(AskedToSave(s)); });
  // Other keys are passed over; Esc stays.
  s.Type("Q").Check([&] { EXPECT_TRUE(AskedToSave(s)); });
  s.Press(keys::Esc).Check([&] {
    EXPECT_FALSE(AskedToSave(s));
    EXPECT_EQ(s.Text(3, 16, 10), "NEW\xB1\xB1\xB1\xB1\xB1\xB1\xB1");  // the typing is still on the form
    EXPECT_EQ(s.Text(25, 33, 6), "5 Save");                          // the key bar is back
    EXPECT_EQ(s.dir().Read("BOOKS.DAT"), datBefore);
  });
  // The program goes on: the typing goes on and is saved by F5.
  s.Type("ER").Press(keys::F(5)).Check([&] { EXPECT_EQ(test::ReadStored(s.dir(), 3).lines[1], "NEWER     "); });
  s.Press(keys::Esc).Press(keys::Enter);
  test::RunEntryShell(s);
  EXPECT_FALSE(s.stuck()) << s.Screen();
}

TEST(EndWithUnsavedEntry, TheRightButtonStaysAndAClickOnYSaves) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoEntries());
  s.Type("CLICK").Press(keys::Esc).Press(keys::Enter).Check([&] { EXPECT_TRUE(AskedToSave(s)); });
  s.Click(12, 60).Check([&] { EXPECT_TRUE(AskedToSave(s)); });  // beside the letters: still asked
  s.Click(12, 51, 2).Check([&] { EXPECT_FALSE(AskedToSave(s)); });
  s.Press(keys::Esc).Press(keys::Enter).Check([&] { EXPECT_TRUE(AskedToSave(s)); });
  s.Click(12, 51);
  test::RunEntryShell(s);
  EXPECT_FALSE(s.stuck()) << s.Screen();
  EXPECT_EQ(test::ReadStored(s.dir(), 3).lines[1], "CLICK     ");
}

TEST(EndWithUnsavedEntry, RestrictedModeEndsWithoutAsking) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), TwoEntries());
  s.Type("X").Press(keys::Esc).Press(keys::Enter);
  test::RunEntryShell(s, nullptr, [](Modules& m) {
    m.titleScreen = [](Program&, int& code) { code = code == 1007 ? 1007 : 1; };
  });
  EXPECT_FALSE(s.stuck()) << s.Screen();
  EXPECT_EQ(test::StoredCount(s.dir()), 2);
}

}  // namespace
}  // namespace zeb
