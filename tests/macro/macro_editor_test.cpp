#include <gtest/gtest.h>

#include "macro/macro_fixture.h"
#include "macro/macros.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
using test::MacroFile;
using test::MacroRecord;
using test::NameRecord;
using test::WriteSettings;
namespace keys = test::keys;

constexpr int kNoteAttr = 0x70;  // background 0 on text 7

void UseCatalog(HeadlessSession& s, const std::string& name, int marker = 2) {
  WriteSettings(s.dir(), {"", NameRecord(name, marker)});
}

// Runs the editor to its end: it must leave by itself once the script has
// given its last key.
void RunEditor(HeadlessSession& s) {
  const bool returned = s.Run([&](Platform& p) {
    Program prog(p);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    MacroEditor(prog, 7, 0);
  });
  EXPECT_TRUE(returned) << "the editor was still waiting for input";
}

// The saved record of slot i.
std::string SavedRecord(HeadlessSession& s, const std::string& file, int slot) {
  const std::string bytes = s.dir().Read(file);
  if (bytes.size() < 70u * slot) return "";
  return bytes.substr(70u * (slot - 1), 70);
}

TEST(MacroEditor, ShowsPageOneWithTheFirstSlotSelected) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  std::vector<std::string> records(16, MacroRecord("", 0));
  records[0] = MacroRecord("Hello", 2);
  records[15] = MacroRecord("Page two", 2);
  s.dir().Write("BOOKS.MCR", MacroFile(records));
  s.Check([&] {
    EXPECT_EQ(s.Text(5, 35, 14), " MACRO EDITOR ");
    EXPECT_EQ(s.Attr(5, 1), 89);
    EXPECT_EQ(s.Attr(21, 79), 89);
    EXPECT_EQ(s.Text(24, 60, 18), " ESC - Exit Macro ");
    EXPECT_EQ(s.Attr(24, 60), kNoteAttr);
    EXPECT_EQ(s.Text(6, 3, 12), "ALT-1  Hello");
    EXPECT_EQ(s.Attr(6, 3), 7);
    EXPECT_EQ(s.Attr(6, 10), 112);
    EXPECT_EQ(s.Attr(6, 77), 112);  // the whole 68-character field
    EXPECT_EQ(s.Attr(6, 78), 7);
    EXPECT_EQ(s.Text(7, 3, 8), "ALT-2   ");
    EXPECT_EQ(s.Attr(7, 10), 7);
    EXPECT_EQ(s.Text(16, 3, 5), "ALT-A");
    EXPECT_EQ(s.Text(20, 3, 5), "ALT-F");
  });
  s.Press(keys::Esc);
  RunEditor(s);
}

// In a UTF-8 catalog the macros hold UTF-8: shown as their characters and
// edited a character at a time, within the record's 68 bytes.
TEST(MacroEditor, AUtf8CatalogsMacrosAreShownAndEditedAsCharacters) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  std::vector<std::string> records(2, MacroRecord("", 0));
  records[0] = MacroRecord("S\u00F8ren \u6751\u4E0A", 2);  // Søren and a CJK name: 13 bytes, 10 cells
  s.dir().Write("BOOKS.MCR", MacroFile(records));
  int cursorColumn = 0;
  s.Check([&] {
    EXPECT_NE(s.Row(6).find("ALT-1  S\u00F8ren \u6751\u4E0A" + std::string(59, ' ') + "\u2551"), std::string::npos)
        << s.Row(6);
    EXPECT_EQ(s.Attr(6, 77), 112);  // the field's 68 cells
    EXPECT_EQ(s.Attr(6, 78), 7);
  });
  s.Press(keys::End).Check([&] { cursorColumn = s.platform().screen().cursor(-1).column; });
  s.Paste("\u00E9").Press(keys::Left).Press(keys::Left).Press(keys::Del).Press(keys::Esc);
  const bool returned = s.Run([&](Platform& p) {
    Program prog(p);
    prog.format.Charset = TextCharset::kUtf8;
    MacroEditor(prog, 7, 0);
  });
  ASSERT_TRUE(returned);
  EXPECT_EQ(cursorColumn, 20);  // after ten cells
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("S\u00F8ren \u6751\u00E9", 2));
}

TEST(MacroEditor, DownAndUpCrossBetweenThePages) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  std::vector<std::string> records(16, MacroRecord("", 0));
  records[14] = MacroRecord("Fifteen", 2);
  records[15] = MacroRecord("Sixteen", 2);
  s.dir().Write("BOOKS.MCR", MacroFile(records));
  for (int i = 0; i < 14; ++i) s.Press(keys::Down);
  s.Check([&] {
    EXPECT_EQ(s.Text(20, 3, 14), "ALT-F  Fifteen");
    EXPECT_EQ(s.Attr(20, 10), 112);
  });
  s.Press(keys::Down);  // from row 20 of page 1
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 3, 14), "ALT-G  Sixteen");
    EXPECT_EQ(s.Attr(6, 10), 112);
    EXPECT_EQ(s.Text(7, 3, 5), "ALT-H");
    EXPECT_EQ(s.Text(20, 3, 5), "ALT-Z");
    EXPECT_EQ(s.Attr(20, 10), 7);
  });
  s.Press(keys::Up);  // from slot 16
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 3, 5), "ALT-1");
    EXPECT_EQ(s.Attr(6, 10), 7);
    EXPECT_EQ(s.Text(20, 3, 14), "ALT-F  Fifteen");
    EXPECT_EQ(s.Attr(20, 10), 112);
  });
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(MacroEditor, FirstAndLastSlotsWrapAround) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Press(keys::Up);  // slot 1 -> slot 30
  s.Check([&] {
    EXPECT_EQ(s.Text(20, 3, 5), "ALT-Z");
    EXPECT_EQ(s.Attr(20, 10), 112);
  });
  s.Type("last").Press(keys::Tab);  // slot 30 -> slot 1
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 3, 5), "ALT-1");
    EXPECT_EQ(s.Attr(6, 10), 112);
  });
  s.Type("first").Press(keys::ShiftTab).Press(keys::Esc);
  RunEditor(s);
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("first", 2));
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 30), MacroRecord("last", 2));
}

TEST(MacroEditor, EscSavesAllThirtySlots) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  std::vector<std::string> records(22, MacroRecord("", 0));
  records[19] = MacroRecord("keep me", 2);
  records[20] = MacroRecord("drop me", 5);  // not a macro: shown and saved blank
  records[21] = MacroRecord("untouched", 2);
  s.dir().Write("BOOKS.MCR", MacroFile(records));
  s.Type("Bookshop").Press(keys::Enter).Type("Fiction");
  for (int i = 0; i < 18; ++i) s.Press(keys::Down);  // to slot 20
  s.Check([&] { EXPECT_EQ(s.Text(10, 3, 14), "ALT-K  keep me"); });
  s.Press(keys::End).Type("!");  // the cursor goes after the text, not after 68 characters
  s.Press(keys::Esc);
  RunEditor(s);
  const std::string bytes = s.dir().Read("BOOKS.MCR");
  ASSERT_EQ(bytes.size(), 30u * 70u);
  std::vector<std::string> expected(31, MacroRecord("", 2));
  expected[1] = MacroRecord("Bookshop", 2);
  expected[2] = MacroRecord("Fiction", 2);
  expected[20] = MacroRecord("keep me!", 2);
  expected[22] = MacroRecord("untouched", 2);
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(bytes.substr(70u * (i - 1), 70), expected[i]) << "slot " << i;
  // Every record carries marker 2 (02 00), blank ones included.
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(bytes[70u * i - 2], '\x02') << i;
    EXPECT_EQ(bytes[70u * i - 1], '\x00') << i;
  }
}

TEST(MacroEditor, ClicksSelectPageAndLeave) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Click(10, 20);  // row 10 of page 1: slot 5
  s.Check([&] { EXPECT_EQ(s.Attr(10, 10), 112); EXPECT_EQ(s.Attr(6, 10), 7); });
  s.Type("five").Press(keys::Enter);
  s.Click(3, 20);  // above row 6: as Up from row 6, page 2's last slot
  s.Check([&] {
    EXPECT_EQ(s.Text(20, 3, 5), "ALT-Z");
    EXPECT_EQ(s.Attr(20, 10), 112);
  });
  s.Type("zed").Press(keys::Enter);  // slot 30 -> slot 1
  s.Click(22, 10);  // below row 20: as Down from row 20, page 2's first slot
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 3, 5), "ALT-G");
    EXPECT_EQ(s.Attr(6, 10), 112);
  });
  // Row 24 left of column 60: also below row 20, back to page 1. (The
  // pointer moves there first: a press that arrives while the program idles
  // would otherwise have its release taken by the editor's next look before
  // the editor reads the buttons.)
  s.Mouse(24, 59, 0).Click(24, 59);
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 3, 5), "ALT-1");
    EXPECT_EQ(s.Attr(6, 10), 112);
  });
  s.Type("one").Press(keys::Tab);
  s.Type("typed, not confirmed");
  s.Click(24, 61);  // the note: saves and leaves; the click keeps what was typed
  RunEditor(s);
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("one", 2));
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 2), MacroRecord("typed, not confirmed", 2));
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 5), MacroRecord("five", 2));
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 30), MacroRecord("zed", 2));
  EXPECT_EQ(s.Text(24, 60, 19), std::string(19, ' '));
}

// A click that ends the edit of a slot keeps what was typed there, whether
// it leaves the editor or selects another slot.
TEST(MacroEditor, ClickKeepsWhatWasTyped) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Type("abc").Click(12, 40);  // slot 7 is selected; slot 1 keeps "abc"
  s.Check([&] {
    EXPECT_EQ(s.Text(6, 10, 3), "abc");
    EXPECT_EQ(s.Attr(12, 10), 112);
  });
  s.Type("mm").Click(24, 61);  // ALT-7, then the note
  RunEditor(s);
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("abc", 2));
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 7), MacroRecord("mm", 2));
}

TEST(MacroEditor, RightButtonSavesAndLeaves) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Type("kept").Click(12, 40, 2);
  RunEditor(s);
  EXPECT_FALSE(s.stuck());
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("kept", 2));
}

TEST(MacroEditor, CatalogNameFromTheSettingsFile) {
  struct Case {
    const char* name;
    int marker;
    const char* file;
  } cases[] = {
      {"BOOKS", 2, "BOOKS.MCR"},
      {"BOOKS", 0, "CATALOG.MCR"},     // no name stored
      {"MY BOOKS", 2, "CATALOG.MCR"},  // a blank in the name
      {"", 2, "CATALOG.MCR"},          // empty
      {"LISTS\\BOOKS", 2, "LISTS/BOOKS.MCR"},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    s.dir().MakeDir("LISTS");
    UseCatalog(s, c.name, c.marker);
    s.Press(keys::Esc);
    RunEditor(s);
    ASSERT_TRUE(s.dir().Exists(c.file)) << c.name << " " << c.marker;
    EXPECT_EQ(s.dir().Read(c.file).size(), 30u * 70u) << c.name;
  }
}

TEST(MacroEditor, LeavingRestoresTheScreenAndErasesTheNote) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Press(keys::Esc);
  s.Run([&](Platform& p) {
    Program prog(p);
    TextScreen& scr = p.screen();
    scr.SetCursor(-1, 10, 5);
    PrintAttr(p, "under the window", 0x1E, -1);
    MacroEditor(prog, 15, 1);
  });
  EXPECT_EQ(s.Text(10, 5, 16), "under the window");
  EXPECT_EQ(s.Attr(10, 5), 0x1E);
  EXPECT_EQ(s.Text(5, 35, 14), std::string(14, ' '));
  EXPECT_EQ(s.Text(24, 60, 19), std::string(19, ' '));
  EXPECT_EQ(s.Attr(24, 60), 0x71);  // background 1 on text 15
}

TEST(MacroModules, UtilitiesItemEditsThenReloads) {
  HeadlessSession s;
  UseCatalog(s, "BOOKS");
  s.Type("hello").Press(keys::Esc);
  s.Run([&](Platform& p) {
    Modules m;
    InstallMacroModules(m);
    ASSERT_TRUE(m.loadMacros);
    ASSERT_EQ(m.menuActions.count(MenuItem::kMacroEditor), 1u);
    Program prog(p, m);
    test::FillTestMenus(prog);
    prog.state.MacroFileName = "BOOKS.MCR";
    EXPECT_EQ(prog.modules.menuActions[MenuItemOf(3, 10)](prog), CommandOutcome::GoOn());
    EXPECT_EQ(Macros(prog).text[1], "hello" + std::string(63, ' '));
    EXPECT_EQ(Macros(prog).text[2], std::string(68, ' '));
  });
  EXPECT_EQ(SavedRecord(s, "BOOKS.MCR", 1), MacroRecord("hello", 2));
}

}  // namespace
}  // namespace zeb
