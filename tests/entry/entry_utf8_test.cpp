// The entry form of a UTF-8 catalog: typed and pasted text of many scripts
// is shown as its characters, saved as its UTF-8 bytes (the line width in
// bytes), reloaded and saved again unchanged; Backspace, Del and insert
// change whole characters, and a character that does not fit is refused.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "entry/entry_fixture.h"
#include "platform/keyparser.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::HeadlessSession;
namespace keys = test::keys;

const std::string kUtf8Record39 = std::string("UTF-8") + std::string(9, ' ') + std::string("\x08\x00", 2);

const char* const kNames[] = {
    "S\xC3\xB8ren Kierkegaard",                     // Søren Kierkegaard
    "Stanis\xC5\x82" "aw",                          // Stanisław
    "\xC3\x87i\xC4\x9F" "dem Y\xC4\xB1lmaz",        // Çiğdem Yılmaz
    "Ng\xC5\xA9g\xC4\xA9",                          // Ngũgĩ
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Ελληνικά
    "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD0\xBE\xD0\xB5\xD0\xB2\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",  // Достоевский
    "\xE6\x9D\x91\xE4\xB8\x8A\xE6\x98\xA5\xE6\xA8\xB9",  // 村上春樹
    "\xF0\x9F\x98\x80",                                  // 😀
};
constexpr int kWidth = 30;

std::string Padded(std::string s, int width = kWidth) {
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

// The keys a terminal's bytes make when the keyboard delivers characters
// CP437 lacks as themselves, as it does for a field that holds Unicode.
void KeysOf(HeadlessSession& s, const std::string& bytes, bool paste = false) {
  KeyParser parser;
  parser.SetKeepUnicode(true);
  std::vector<InputEvent> events;
  parser.Feed(paste ? "\x1B[200~" + bytes + "\x1B[201~" : bytes, 0, events);
  parser.Tick(KeyParser::kEscTimeoutMs, events);
  for (const InputEvent& e : events)
    if (const auto* k = std::get_if<KeyEvent>(&e)) s.Press(*k);
}

void WriteUtf8Books(HeadlessSession& s, const std::vector<int>& widths) {
  test::WriteBooks(s.dir(), CatalogFixture{widths});
  test::WriteFormatRecord(s.dir(), 39, kUtf8Record39);
}

TEST(EntryFormUtf8, TypedAndPastedNamesAreSavedReloadedAndSavedAgainUnchanged) {
  for (const bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "pasted" : "typed");
    HeadlessSession s;
    WriteUtf8Books(s, std::vector<int>(8, kWidth));
    std::string all;
    for (const char* name : kNames) all += std::string(name) + "\r";
    KeysOf(s, all, paste);
    s.Check([&] {
      for (int i = 0; i < 8; ++i)
        EXPECT_NE(s.Row(3 + i).find(kNames[i]), std::string::npos) << "row " << 3 + i << ": " << s.Row(3 + i);
    });
    int beeps = 0;
    s.Check([&] { beeps = s.backend().beeps; });
    s.Press(keys::F(5)).Check([&] {
      EXPECT_EQ(s.backend().beeps, beeps);
      ASSERT_EQ(test::StoredCount(s.dir()), 1);
      const test::StoredEntry e = test::ReadStored(s.dir(), 1);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(e.lines[static_cast<size_t>(i + 1)], Padded(kNames[i])) << "line " << i + 1;
    });
    // The entry before (F1) loads it: its characters show, and F5 in Edit
    // writes the same bytes.
    s.Press(keys::F(1)).Check([&] {
      for (int i = 0; i < 8; ++i)
        EXPECT_NE(s.Row(3 + i).find(kNames[i]), std::string::npos) << "row " << 3 + i << ": " << s.Row(3 + i);
    });
    s.Press(keys::F(5)).Check([&] {
      const test::StoredEntry e = test::ReadStored(s.dir(), 1);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(e.lines[static_cast<size_t>(i + 1)], Padded(kNames[i])) << "line " << i + 1;
    });
    test::RunEntryShell(s);
  }
}

struct EditCase {
  const char* name;
  std::string utf8;  // as the terminal sends it, after the text "ab" is typed
  std::string stored;
  int beeps;
};

TEST(EntryFormUtf8, EditingChangesWholeCharacters) {
  // A 6-byte line: "ø" and "ł" take two bytes, "村" three, "😀" four.
  const EditCase cases[] = {
      {"backspace takes a whole character", "\xC3\xB8\x7F" "c", "abc", 0},
      {"del at a wide character", "\xE6\x9D\x91x\x1B[D\x1B[D\x1B[3~", "abx", 0},
      {"a character that does not fit is refused", "\xC5\x82\xF0\x9F\x98\x80", "ab\xC5\x82", 1},
      {"overwrite replaces a character by a longer one", "\xC3\xB8\x1B[D\xE6\x9D\x91", "ab\xE6\x9D\x91", 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession s;
    WriteUtf8Books(s, {6});
    int beeps = 0;
    s.Check([&] { beeps = s.backend().beeps; });
    KeysOf(s, "ab" + c.utf8);
    s.Press(keys::F(5)).Check([&] {
      EXPECT_EQ(s.backend().beeps - beeps, c.beeps);
      ASSERT_EQ(test::StoredCount(s.dir()), 1);
      EXPECT_EQ(test::ReadStored(s.dir(), 1).lines[1], Padded(c.stored, 6));
    });
    test::RunEntryShell(s);
  }
}

}  // namespace
}  // namespace zeb
