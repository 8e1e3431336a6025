/*
 * Plays the copy, delete, memo, picture and macro keys of the entry form through a whole shell and
 * checks the screen and the catalog files after them. A test writes the catalog BOOKS, queues keys
 * and checkpoints on the session, then calls RunEntryShell, which plays the queue. The checkpoint
 * lambdas run during that call, so what they capture by reference has to live until it returns.
 * Line n of the form stands on screen row n + 2 with its text from column 16.
 */
#include <gtest/gtest.h>

#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;
namespace keys = test::keys;

// One line ten wide per entry, all with status 2. Numbered(8, 3) gives entry 5 memo 3 and the
// others memo 0.
CatalogFixture Numbered(int count, int memoOf5 = 0) {
  CatalogFixture c{{10}};
  for (int i = 1; i <= count; ++i)
    c.entries.push_back(EntryFixture{2, {"ENTRY " + std::to_string(i)}, 0, 0, i == 5 ? double(memoOf5) : 0});
  return c;
}

// Make entries item 3: Down from item 1 passes over the "-" of item 2.
HeadlessSession& CopyPrompt(HeadlessSession& s) { return s.Press(keys::Alt('M')).Press(keys::Down).Press(keys::Enter); }

// With two entries stored the form is on entry 3 and the prompt offers entry 2. Typing 3, the
// number of the new entry itself, copies entry 2 without an Enter.
TEST(CopyEntry, TypingTheNewNumberCopiesThePreviousEntryAtOnce) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), Numbered(2));
  CopyPrompt(s).Check([&] {
    EXPECT_EQ(s.Text(10, 7, 55), " ENTRY TO COPY:         2  TO CHANGE ENTER NEW NUMBER: ");
  });
  s.Type("3").Check([&] {
    EXPECT_EQ(s.Text(3, 16, 10), "ENTRY 2   ");
    EXPECT_EQ(s.Row(1).substr(60, 17), " ENTRY:         3");
  });
  test::RunEntryShell(s);
}

// Entry 5 is the one with a memo. Its copy, entry 9, must be stored with memo 0 while entry 5
// keeps memo 3, or two entries would share one memo record.
TEST(CopyEntry, ATypedNumberBecomesTheNextSourceAndTheSaveKeepsNoMemo) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), Numbered(8, 3));
  CopyPrompt(s).Type("4").Press(keys::Enter).Check([&] { EXPECT_EQ(s.Text(3, 16, 10), "ENTRY 4   "); });
  CopyPrompt(s).Check([&] { EXPECT_EQ(s.Text(10, 7, 25), " ENTRY TO COPY:         4"); });
  s.Type("5").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 10), "ENTRY 5   ");
    EXPECT_EQ(s.Text(1, 69, 9), "        9");
  });
  s.Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 9);
    EXPECT_EQ(e.lines[1], "ENTRY 5   ");
    EXPECT_EQ(e.memo, 0);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(test::ReadStored(s.dir(), 5).memo, 3);
    EXPECT_EQ(test::StoredCount(s.dir()), 9);
  });
  test::RunEntryShell(s);
}

TEST(CopyEntry, NoPreviousEntry) {
  // With no entries the form is on entry 1 and F3 has nothing to go back to; the other cases type
  // a number below 1 although entries exist.
  struct Case {
    const char* name;
    int entries;
    std::string typed;  // empty: F3 (the previous entry)
  } cases[] = {{"F3 on entry 1", 0, ""}, {"zero typed", 3, "0"}, {"a negative number", 3, "-2"}};
  for (const Case& k : cases) {
    HeadlessSession s;
    test::WriteBooks(s.dir(), Numbered(k.entries));
    if (k.typed.empty()) s.Press(keys::F(3));
    else CopyPrompt(s).Type(k.typed).Press(keys::Enter);
    s.Check([&] {
      EXPECT_EQ(s.Text(10, 8, 27), "There is no previous entry.") << k.name;
      EXPECT_EQ(s.Text(12, 8, 17), " Push any key... ") << k.name;
    });
    // \xB1 is what an unfilled position shows, so ten of them mean that the refused copy left the
    // line untouched.
    s.Press(keys::Enter).Check([&] { EXPECT_EQ(s.Text(3, 16, 10), std::string(10, '\xB1')) << k.name; });
    test::RunEntryShell(s);
  }
}

TEST(CopyLine, TakesTheCursorsLineFromThePreviousEntry) {
  HeadlessSession s;
  CatalogFixture c{{10, 6}};
  c.entries = {EntryFixture{2, {"FIRST", "SECOND"}}};
  test::WriteBooks(s.dir(), c);
  s.Press(keys::Down).Press(keys::AltF3).Check([&] {
    EXPECT_EQ(s.Text(4, 16, 6), "SECOND");
    EXPECT_EQ(s.platform().screen().cursor(-1).row, 3);  // moved on to the next line
  });
  s.Press(keys::F(5)).Check([&] { EXPECT_EQ(test::ReadStored(s.dir(), 2).lines[2], "SECOND"); });
  test::RunEntryShell(s);
}

TEST(ToggleDeleted, F4TwiceDeletesAndUndeletes) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), Numbered(2));
  // F1 leaves the new entry 3 for entry 2. F4 writes the status to disk at once, without F5, and
  // leaves the text as it was.
  s.Press(keys::F(1)).Wait(1).Press(keys::F(4)).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 2).status, 9);
    EXPECT_EQ(s.Text(2, 6, 9), " DELETED ");
    EXPECT_EQ(test::ReadStored(s.dir(), 2).lines[1], "ENTRY 2   ");
  });
  s.Press(keys::F(4)).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 2).status, 2);
    EXPECT_EQ(s.Text(2, 6, 9), std::string(9, '\xCD'));
  });
  test::RunEntryShell(s);
}

// PgDn on a deleted entry opens an existing memo but refuses to start one. Either way the next
// free number stays 3, so no memo record was handed out.
TEST(MemoCommand, ADeletedEntry) {
  struct Case {
    const char* name;
    double memo;
    bool message;
  } cases[] = {{"without a memo", 0, true}, {"with a memo", 2, false}};
  for (const Case& k : cases) {
    HeadlessSession s;
    CatalogFixture c{{10}};
    c.entries = {EntryFixture{9, {"GONE"}, 0, 0, k.memo}};
    test::WriteBooks(s.dir(), c);
    // Record 25 starts with the next free memo number; 4 bytes for it, 10 blanks and 2 zero bytes
    // make up the 16 of a record.
    test::WriteFormatRecord(s.dir(), 25, test::Real4Bytes(3) + std::string(10, ' ') + std::string(2, '\0'));
    s.Press(keys::F(1)).Wait(1).Press(keys::PgDn).Check([&] {
      const bool shown = s.Text(8, 10, 21) == "This entry is deleted";
      EXPECT_EQ(shown, k.message) << k.name;
      if (k.message) {
        EXPECT_EQ(s.Text(10, 10, 34), "Undelete it before writing a memo.");
        EXPECT_EQ(s.Text(12, 10, 17), " Push any key... ");
      }
    });
    s.Press(keys::Esc).Check([&] {
      EXPECT_EQ(s.Text(3, 16, 10), "GONE      ") << k.name;  // the form is back
      const test::StoredEntry e = test::ReadStored(s.dir(), 1);
      EXPECT_EQ(e.memo, k.memo) << k.name;
      EXPECT_EQ(e.status, 9) << k.name;  // reading the memo does not undelete
      EXPECT_EQ(test::NextFreeMemo(s.dir()), 3) << k.name;
    });
    test::RunEntryShell(s);
    EXPECT_EQ(s.dir().Exists("BOOKS.MEM"), true) << k.name;
  }
}

// Erasing turns the stored reference 3 into -3, which still tells where the memo stood. The next
// PgDn takes record 3 back instead of the free number 5, so that number does not move.
TEST(MemoCommand, AnErasedMemosRecordIsReused) {
  HeadlessSession s;
  CatalogFixture c{{10}};
  c.entries = {EntryFixture{2, {"ONE"}, 0, 0, 3}};
  test::WriteBooks(s.dir(), c);
  test::WriteFormatRecord(s.dir(), 25, test::Real4Bytes(5) + std::string(10, ' ') + std::string(2, '\0'));
  // Edit item 8 erases the memo.
  s.Press(keys::F(1)).Wait(1).Press(keys::Alt('E'));
  for (int i = 0; i < 5; ++i) s.Press(keys::Down);
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 1).memo, -3);
    EXPECT_EQ(s.Text(24, 70, 10), std::string(10, '\xCD'));
  });
  s.Press(keys::PgDn).Wait(1).Press(keys::Esc).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 1).memo, 3);
    EXPECT_EQ(test::NextFreeMemo(s.dir()), 5);
    EXPECT_EQ(s.dir().Read("BOOKS.MEM").size(), 3u * 1420);
  });
  test::RunEntryShell(s);
}

// WriteBooks writes no record 25, so the first memo gets number 1. The reference is on disk under
// entry 3 before F5 is pressed, and the save has to keep it.
TEST(MemoCommand, AMemoForANewEntryKeepsItsReferenceThroughTheSave) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), Numbered(2));
  s.Type("NEW").Press(keys::PgDn).Wait(1).Press(keys::Esc).Check([&] {
    EXPECT_EQ(test::ReadStored(s.dir(), 3).memo, 1);
    EXPECT_EQ(test::NextFreeMemo(s.dir()), 2);
    EXPECT_EQ(s.Text(3, 16, 3), "NEW");  // the typing is shown again
  });
  // The form is drawn again with the cursor on its first position.
  s.Press(keys::Right).Press(keys::Right).Press(keys::Right).Type("ER").Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 3);
    EXPECT_EQ(e.lines[1], "NEWER     ");
    EXPECT_EQ(e.memo, 1);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(test::StoredCount(s.dir()), 3);
  });
  test::RunEntryShell(s);
}

// The name runs to the first point or blank and is cut to eight letters. In ABCDEFGHI.PCX the
// point comes at position 10, so ABCDEFGH is left. With ZEB_VIEWER unset the program run is
// ZEBOVL.
TEST(ShowPicture, TheViewerGetsTheNameFromLine21) {
  struct Case {
    const char* name;
    std::string line21;
    std::string viewer;  // ZEB_VIEWER, empty when unset
    std::vector<std::string> run;
  } cases[] = {
      {"a seven-letter stem with an extension", "PICTURE.PCX", "", {"ZEBOVL", "PICTURE"}},
      {"twelve letters", "ABCDEFGHIJKL", "", {"ZEBOVL", "ABCDEFGH"}},
      {"a blank ends the name", "MY PIC.GIF", "", {"ZEBOVL", "MY"}},
      {"a point after position 8", "ABCDEFGHI.PCX", "/opt/view", {"/opt/view", "ABCDEFGH"}},
  };
  for (const Case& k : cases) {
    Environment env;
    if (!k.viewer.empty()) env.Set("ZEB_VIEWER", k.viewer);
    HeadlessSession s(env);
    CatalogFixture c;
    c.widths.assign(21, 0);
    c.widths[0] = 5;
    c.widths[20] = 14;
    EntryFixture e{2, std::vector<std::string>(21)};
    e.lines[20] = k.line21;
    c.entries = {e};
    test::WriteBooks(s.dir(), c);
    s.runner().status = -1;  // a viewer that cannot be started
    s.Press(keys::F(1)).Wait(1).Press(keys::CtrlPgDn).Check([&] {
      // ASSERT leaves the checkpoint when nothing was run, since runs[0] would then read from an
      // empty vector.
      ASSERT_EQ(s.runner().runs.size(), 1u) << k.name;
      EXPECT_EQ(s.runner().runs[0], k.run) << k.name;
      EXPECT_EQ(s.Text(3, 16, 5), "     ") << k.name;  // the form is back
    });
    test::RunEntryShell(s);
  }
}

TEST(ShowPicture, NoLine21) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), Numbered(1));
  s.Press(keys::CtrlPgDn).Check([&] {
    EXPECT_EQ(s.Text(9, 10, 60), "Setting up graphics image... ERROR MESSAGE: Using filename: ");
    EXPECT_EQ(s.Text(11, 10, 55), "There is no line 21 or there is no filename on line 21.");
    EXPECT_EQ(s.Text(12, 10, 57), "Line #21 is used to identify the filename used to specify");
    EXPECT_EQ(s.Text(15, 10, 47), "this catalog format does not include a line 21.");
    // Every text stays inside the window: its left border is whole and the
    // columns before the texts are blank.
    for (int r = 2; r <= 23; ++r) {
      // Row 20 holds none of the texts checked here, so its first column serves as the pattern for
      // the border.
      EXPECT_EQ(s.Text(r, 1, 1), s.Text(20, 1, 1)) << r;
      EXPECT_EQ(s.Text(r, 2, 8), std::string(8, ' ')) << r;
    }
    EXPECT_EQ(s.Text(17, 10, 28), "Push any key to continue... ");
  });
  s.Press(keys::Enter).Check([&] { EXPECT_TRUE(s.runner().runs.empty()); });
  test::RunEntryShell(s);
}

// Builds 30 records of 70 bytes. Text is padded with blanks or cut to 68 and followed by the bytes
// 2 and 0; a slot not named stays all zero. Slots count from 1, so slot 11 starts at byte 700.
std::string MacroFile(const std::vector<std::pair<int, std::string>>& slots) {
  std::string bytes(30 * 70, '\0');
  for (const auto& [slot, text] : slots) {
    std::string rec = text;
    rec.resize(68, ' ');
    rec += std::string("\x02\x00", 2);
    bytes.replace(static_cast<size_t>(slot - 1) * 70, 70, rec);
  }
  return bytes;
}

TEST(ExpandMacro, TypesTheMacroIntoTheLine) {
  HeadlessSession s;
  CatalogFixture c{{5, 8}};
  c.entries = {EntryFixture{2, {"", "ABCDEFGH"}}};
  test::WriteBooks(s.dir(), c);
  s.dir().Write("BOOKS.MCR", MacroFile({{11, "TRANSPORT"}}));
  s.Press(keys::Alt('A')).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 5), "TRANS");
    EXPECT_EQ(s.platform().screen().cursor(-1).row, 4);
    EXPECT_EQ(s.platform().screen().cursor(-1).column, 16);
  });
  // Alt+3 (slot 3, empty) from position 3 of line 2 after copying it.
  s.Press(keys::AltF3).Press(keys::Down).Press(keys::Right).Press(keys::Right).Press(keys::Alt('3')).Check([&] {
    EXPECT_EQ(s.Text(4, 16, 8), "AB      ");
  });
  s.Press(keys::F(5)).Check([&] {
    const test::StoredEntry e = test::ReadStored(s.dir(), 2);
    EXPECT_EQ(e.lines[1], "TRANS");
    EXPECT_EQ(e.lines[2], "AB      ");
  });
  test::RunEntryShell(s);
}

}  // namespace
}  // namespace zeb
