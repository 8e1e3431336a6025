// Choosing, naming and deleting catalogs (FL modes 0 and 10).

#include <gtest/gtest.h>

#include "files/files.h"
#include "files/fl_fixture.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Checks how a catalog is listed, named and deleted, from plain functions for paths and names up
// to complete runs of the file utility. The screen tests write files and settings into the
// session's directory, queue keys and checks, and let RunFileUtility play them; the stored name
// and the remaining files are examined afterwards. A refused name leads through a message back to
// the list or prompt, so those scripts need extra keys to get out. The constant has an explicit
// length because its first byte is zero, where a plain literal would end.
const std::string kThree("\x00\x00\x40\x82", 4);  // Real4 3

// The directory goes up to the last backslash, or to the colon when there is none. A bare name
// gets the current drive, here C, while a path from the root stays without a drive.
TEST(CatalogList, DirectoryOfTheStoredName) {
  struct Case {
    const char* stored;
    const char* directory;
  } cases[] = {
      {"C:\\LISTS\\BOOKS", "C:\\LISTS\\"},
      {"CATALOG", "C:"},
      {"A:BOOKS", "A:"},
      {"\\BOOKS", "\\"},
      {"", "C:"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListingDirectory(c.stored, 'C'), c.directory) << c.stored;
}

// The number starts at column 15 whatever the length of the name: 5 + 9 blanks for BOOKS, 8 + 6
// for ABCDEFGH. It is aligned to the left, so a long number is not cut.
TEST(CatalogList, DisplayLine) {
  EXPECT_EQ(CatalogDisplayLine("BOOKS", 54), "BOOKS         54");
  EXPECT_EQ(CatalogDisplayLine("ABCDEFGH", 1234567), "ABCDEFGH      1234567");
}

// The last part may have 9 characters, counted with its extension: MYCAT.DAT just fits and becomes
// MYCAT. The whole path may have 36, as 3 + 9 + 9 + 8 + 7 in the longest valid case. Digits 1 to 9
// are refused anywhere in the path, 0 is not.
TEST(CatalogName, ValidationOrder) {
  struct Case {
    const char* typed;
    NameCheck result;
    const char* name;
  } cases[] = {
      {"MYCAT.DAT", NameCheck::kValid, "MYCAT"},
      {"MYCATS.DAT", NameCheck::kInvalid, "MYCATS.DAT"},  // 10 characters before the cut
      {"CAT0", NameCheck::kValid, "CAT0"},
      {"CAT1", NameCheck::kDigits, "CAT1"},
      {"CAT9", NameCheck::kDigits, "CAT9"},
      {"C:\\DATA2\\BOOKS", NameCheck::kDigits, "C:\\DATA2\\BOOKS"},
      {"ABCDEFGHI", NameCheck::kValid, "ABCDEFGHI"},
      {"ABCDEFGHIJ", NameCheck::kInvalid, "ABCDEFGHIJ"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC\\ABCDEFG", NameCheck::kValid, "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC\\ABCDEFG"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC\\ABCDEFGH", NameCheck::kInvalid, "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC\\ABCDEFGH"},
      {"BO*KS", NameCheck::kInvalid, "BO*KS"},
      {"MY BOOKS", NameCheck::kInvalid, "MY BOOKS"},
      {"C:\\..\\X", NameCheck::kInvalid, "C:\\"},
      {".DAT", NameCheck::kInvalid, ""},
  };
  for (const Case& c : cases) {
    // With true, digits are refused. The name is compared for refused input too: it is cut at the
    // first dot, so C:\..\X leaves C:\, but a name that fails by its length comes back uncut.
    const CheckedName checked = CheckCatalogName(c.typed, true, ".MCR");
    EXPECT_EQ(checked.result, c.result) << c.typed;
    EXPECT_EQ(checked.name, c.name) << c.typed;
  }
  // Deleting does not refuse digits.
  EXPECT_EQ(CheckCatalogName("CAT1", false, ".DAT").result, NameCheck::kValid);
}

TEST(ChooseCatalog, StoredPathListsItsDirectory) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("C:\\LISTS\\BOOKS", 2)});
  s.dir().MakeDir("LISTS");
  // The list shows the size of the file in bytes, so 54 and 108 here are the numbers expected
  // beside the names.
  s.dir().Write("LISTS/BOOKS.DAT", std::string(54, '\0'));
  s.dir().Write("LISTS/MUSIC.DAT", std::string(108, '\0'));
  // Lies outside the stored path and must not be listed; the count of 2 below would be 3 with it.
  s.dir().Write("OTHER.DAT", std::string(54, '\0'));
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 1, 46), "    The current drive and path is - C:\\LISTS\\ ");
    EXPECT_EQ(s.Text(2, 1, 27), "    2 catalog files found. ");
    EXPECT_EQ(s.Text(3, 5, 49), "Use the cursor keys or mouse to select a catalog.");
    EXPECT_EQ(s.Text(4, 5, 61), "To exit or to enter new drive, path or catalog name push ESC.");
    EXPECT_EQ(s.Text(7, 22, 28), "\xBA BOOKS         54         \xBA");
    EXPECT_EQ(s.Text(8, 22, 28), "\xBA MUSIC         108        \xBA");
  });
  s.Press(keys::Down).Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  // The choice is stored with the directory of the list in front of it, so the next start finds
  // the same place.
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:\\LISTS\\MUSIC");
  EXPECT_EQ(test::StoredCatalogMarker(s.dir()), 2);
}

// No settings are written, so the session starts from the default name. That has no path, and the
// directory is shown as the drive alone.
TEST(ChooseCatalog, DefaultNameListsTheCurrentDirectoryAsDrive) {
  HeadlessSession s;
  s.dir().Write("CATALOG.DAT", std::string(54, '\0'));
  s.Check([&] { EXPECT_EQ(s.Text(1, 5, 35), "The current drive and path is - C: "); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeChooseCatalog);
  // Drive and name are joined without a backslash, which keeps the name relative to the drive's
  // current directory.
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "C:CATALOG");
}

TEST(ChooseCatalog, TypedNames) {
  struct Case {
    const char* typed;
    const char* stored;   // "" when nothing is stored
    const char* message;  // text shown before the listing starts again
  } cases[] = {
      {"MYCAT.DAT", "MYCAT", nullptr},
      {"MYCATS.DAT", "", "INVALID FILENAME. ENTER ANOTHER FILENAME."},
      {"CAT0", "CAT0", nullptr},
      {"CAT5", "", "You have entered CAT5"},
      {"", "CATALOG", nullptr},
      {"BO*KS", "", "INVALID FILENAME. ENTER ANOTHER FILENAME."},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    s.Check([&] {
      EXPECT_EQ(s.Text(8, 5, 23), "No catalog files found.") << c.typed;
      EXPECT_EQ(s.Text(20, 5, 40), "Enter drive and filename (ESC to exit): ");
    });
    // The prompt drops one key typed ahead of it: the names are typed after it shows.
    s.Wait(1).Type(c.typed).Press(keys::Enter);
    if (c.message) {
      s.Check([&] {
        // Length and name are those typed, before the extension is cut: MYCATS.DAT shows LENGTH 10
        // VERIFY [MYCATS.DAT].
        const std::string saving = "SAVING NEW NAME... LENGTH " + std::to_string(std::string(c.typed).size()) +
                                   " VERIFY [" + c.typed + "] ";
        // Picks the cases with the INVALID FILENAME message. The one about digits has a screen of
        // its own, where the saving line is not looked for.
        if (c.message[0] == 'I') {
          EXPECT_NE(test::RowWith(s, saving), 0) << c.typed << "\n" << s.Screen();
        }
        EXPECT_NE(test::RowWith(s, c.message), 0) << c.typed << "\n" << s.Screen();
        EXPECT_NE(test::RowWith(s, "Push any key... "), 0) << c.typed;
      });
      // A plain letter has to do as well as Enter, and must not end up in the name typed next.
      s.Press(keys::Char('x'));
      // The listing starts again; Esc at the prompt leaves.
      s.Check([&] { EXPECT_EQ(s.Text(8, 5, 23), "No catalog files found."); });
      // Waits for the prompt again before Esc, since a key sent ahead of it is dropped and the run
      // would not end.
      s.Wait(1).Press(keys::Esc);
    }
    test::RunFileUtility(s, kModeChooseCatalog);
    EXPECT_EQ(test::StoredCatalogName(s.dir()), c.stored) << c.typed;
  }
}

// A click that ends the typed name takes it as Enter does.
TEST(ChooseCatalog, ClickEndsTheTypedNameAsEnterDoes) {
  HeadlessSession s;
  // The click is in row 12, away from the prompt in row 20: its position does not matter.
  s.Wait(1).Type("TCAT").Click(12, 40);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "TCAT");
}

TEST(ChooseCatalog, DigitsMessageLayout) {
  HeadlessSession s;
  s.Wait(1).Type("CAT5").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(5, 1, 21), "You have entered CAT5");
    EXPECT_EQ(s.Text(6, 1, 25), "as the filename.  Numbers");
    EXPECT_EQ(s.Text(7, 1, 33), "may not be included in filenames.");
    EXPECT_EQ(s.Text(9, 1, 16), "Push any key... ");
  });
  // Enter leaves the message, and after the wait Esc leaves the prompt that follows it.
  s.Press(keys::Enter).Wait(1).Press(keys::Esc);
  test::RunFileUtility(s, kModeChooseCatalog);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "");
}

TEST(ChooseCatalog, ThirtySixCharactersAcceptedThirtySevenRefused) {
  // 29 characters with the last backslash: 7 more make the 36 allowed, 8 make 37.
  const std::string dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCC\\";
  for (bool longer : {false, true}) {
    HeadlessSession s;
    // The stored name lies in the deep directory, so the list opens there and the long paths come
    // from choosing, not typing.
    test::WriteSettings(s.dir(), {"", test::NameRecord(dir + "OLD", 2)});
    s.dir().MakeDir("AAAAAAAA/BBBBBBBB/CCCCCCC");
    s.dir().Write("AAAAAAAA/BBBBBBBB/CCCCCCC/ABCDEFG.DAT", "");
    s.dir().Write("AAAAAAAA/BBBBBBBB/CCCCCCC/ABCDEFGH.DAT", "");
    // ABCDEFGH is listed second, after ABCDEFG.
    if (longer) s.Press(keys::Down);
    s.Press(keys::Enter);
    if (longer) {
      s.Check([&] {
        EXPECT_NE(test::RowWith(s, "INVALID FILENAME. ENTER ANOTHER FILENAME."), 0) << s.Screen();
        EXPECT_NE(test::RowWith(s, "Note: the maximum allowable path/filename length is 36 characters."), 0);
      });
      // One step more than with an empty directory: Enter leaves the message, the first Esc leaves
      // the list that comes back, and the second leaves the prompt.
      s.Press(keys::Enter).Press(keys::Esc).Wait(1).Press(keys::Esc);
    }
    test::RunFileUtility(s, kModeChooseCatalog);
    // A refused choice leaves the earlier name in force.
    EXPECT_EQ(test::StoredCatalogName(s.dir()), longer ? dir + "OLD" : dir + "ABCDEFG");
  }
}

TEST(ChooseCatalog, EscAtThePromptChangesNothing) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  s.dir().Write("BOOKS.DAT", "");
  s.Press(keys::Esc).Check([&] {
    // The instructions of the list are cleared when the prompt takes over.
    EXPECT_EQ(s.Text(3, 5, 10), "          ");
    EXPECT_EQ(s.Text(20, 5, 40), "Enter drive and filename (ESC to exit): ");
  });
  s.Wait(1).Press(keys::Esc);
  // Calls the utility directly so that the result of Run can be checked too, which must be true
  // after leaving by Esc.
  EXPECT_TRUE(s.Run([&](Platform& p) {
    Program prog(p);
    int m = kModeChooseCatalog, lc = 7;
    FileUtility(prog, m, prog.state.MenuColours, prog.state.ReportFormatName, lc, prog.state.FormatFileName);
  }));
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "BOOKS");
}

// --- Deleting -------------------------------------------------------------

void WriteFourFiles(const test::TempDir& dir, const std::string& stem, bool macro = true) {
  // The header alone announces 3 entries, with no records behind it: the number in the delete
  // question comes from here.
  dir.Write(stem + ".DAT", test::EntryHeader(kThree, {10}, 54));
  // One record of 16 bytes for each of the 21 lines.
  dir.Write(stem + ".SET", std::string(16 * 21, ' '));
  if (macro) dir.Write(stem + ".MCR", "macros");
  dir.Write(stem + ".MEM", "memos");
}

TEST(DeleteCatalog, AsksWithTheCountAndDeletesTheFourFiles) {
  HeadlessSession s;
  WriteFourFiles(s.dir(), "BOOKS");
  WriteFourFiles(s.dir(), "MUSIC");
  s.Check([&] { EXPECT_EQ(s.Text(4, 5, 44), "Push ESC to exit without deleting a catalog."); });
  s.Press(keys::Enter).Check([&] {
    // A name taken from the list carries its drive, C:BOOKS, while a typed one is shown as typed.
    EXPECT_EQ(s.Text(20, 10, 44), " THE C:BOOKS FILE CONTAINS         3 ENTRIES");
    EXPECT_EQ(s.Text(22, 10, 49), "Are you sure you want to delete this file (Y/N)? ");
    EXPECT_TRUE(s.dir().Exists("BOOKS.DAT"));  // nothing deleted before the answer
  });
  s.Press(keys::Char('y'));
  test::RunFileUtility(s, kModeDeleteCatalog);
  // The second catalog proves that deletion goes by the exact name and does not take its
  // neighbours along.
  for (const char* ext : {".DAT", ".SET", ".MCR", ".MEM"}) {
    EXPECT_FALSE(s.dir().Exists(std::string("BOOKS") + ext)) << ext;
    EXPECT_TRUE(s.dir().Exists(std::string("MUSIC") + ext)) << ext;
  }
}

// Deletion needs a clear yes: Y in either case or a left click on the Y. The question starts in
// column 10 and has 42 characters before its bracket, so Y stands in column 53 and N in 55. Enter
// and the right button count as no, even with the pointer on Y.
TEST(DeleteCatalog, AnswersThatKeepTheFiles) {
  struct Case {
    const char* name;
    std::function<void(HeadlessSession&)> answer;
    bool deleted;
  } cases[] = {
      {"N", [](HeadlessSession& s) { s.Press(keys::Char('n')); }, false},
      {"Enter", [](HeadlessSession& s) { s.Press(keys::Enter); }, false},
      {"Y", [](HeadlessSession& s) { s.Press(keys::Char('Y')); }, true},
      {"click on Y", [](HeadlessSession& s) { s.Click(22, 53); }, true},
      {"click on N", [](HeadlessSession& s) { s.Click(22, 55); }, false},
      {"right button", [](HeadlessSession& s) { s.Click(22, 53, 2); }, false},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteFourFiles(s.dir(), "BOOKS");
    s.Press(keys::Enter);
    c.answer(s);
    test::RunFileUtility(s, kModeDeleteCatalog);
    // First and last of the four files: both are gone or both are there, so no answer deletes a
    // part.
    EXPECT_EQ(!s.dir().Exists("BOOKS.DAT"), c.deleted) << c.name;
    EXPECT_EQ(!s.dir().Exists("BOOKS.MEM"), c.deleted) << c.name;
  }
}

// The files go in the order .DAT, .SET, .MCR, .MEM, and the first that cannot be deleted ends the
// sequence. The two before it are not brought back.
TEST(DeleteCatalog, MissingMacroFileStopsBeforeTheMemos) {
  HeadlessSession s;
  WriteFourFiles(s.dir(), "BOOKS", false);
  s.Press(keys::Enter).Press(keys::Char('y')).Check([&] {
    EXPECT_NE(test::RowWith(s, "Can't delete this file.  Push any key. "), 0) << s.Screen();
  });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeDeleteCatalog);
  EXPECT_FALSE(s.dir().Exists("BOOKS.DAT"));
  EXPECT_FALSE(s.dir().Exists("BOOKS.SET"));
  EXPECT_TRUE(s.dir().Exists("BOOKS.MEM"));
}

TEST(DeleteCatalog, TypedNameThatDoesNotExist) {
  // Reading the count creates an empty entry file, which is deleted again;
  // the missing format file stops the sequence.
  HeadlessSession s;
  // With no catalog in the directory the prompt comes up without Esc.
  s.Wait(1).Type("GHOST").Press(keys::Enter).Check([&] {
    // The count is right-aligned in 10 columns: 9 blanks and the 0.
    EXPECT_EQ(s.Text(20, 10, 42), " THE GHOST FILE CONTAINS" + std::string(9, ' ') + "0 ENTRIES");
  });
  s.Press(keys::Char('y')).Check([&] { EXPECT_NE(test::RowWith(s, "Can't delete this file."), 0); });
  s.Press(keys::Enter);
  test::RunFileUtility(s, kModeDeleteCatalog);
  EXPECT_FALSE(s.dir().Exists("GHOST.DAT"));
}

TEST(DeleteCatalog, TypedNamesAreCheckedBeforeAnyFileIsTouched) {
  // Wildcards, a step to the parent directory and a second extension. B?OKS would match the
  // existing BOOKS if it were used as a pattern.
  for (const char* typed : {"*", "B?OKS", "..\\BOOKS", "BOOKS.DAT.X"}) {
    HeadlessSession s;
    WriteFourFiles(s.dir(), "BOOKS");
    s.Press(keys::Esc).Wait(1).Type(typed).Press(keys::Enter).Check([&] {
      EXPECT_NE(test::RowWith(s, "INVALID FILENAME. ENTER ANOTHER FILENAME."), 0) << typed << "\n" << s.Screen();
    });
    // The list is not empty here, so after the message it takes one Esc to reach the prompt and
    // another to leave it.
    s.Press(keys::Enter).Press(keys::Esc).Wait(1).Press(keys::Esc);
    test::RunFileUtility(s, kModeDeleteCatalog);
    for (const char* ext : {".DAT", ".SET", ".MCR", ".MEM"})
      EXPECT_TRUE(s.dir().Exists(std::string("BOOKS") + ext)) << typed << ext;
  }
}

TEST(DeleteCatalog, TypedExtensionIsDropped) {
  HeadlessSession s;
  WriteFourFiles(s.dir(), "BOOKS");
  // BOOKS.DAT has 9 characters and just passes the length check. Without the cut, the extensions
  // would be added to BOOKS.DAT and the four files would not be found.
  s.Press(keys::Esc).Wait(1).Type("BOOKS.DAT").Press(keys::Enter).Press(keys::Char('y'));
  test::RunFileUtility(s, kModeDeleteCatalog);
  EXPECT_FALSE(s.dir().Exists("BOOKS.DAT"));
  EXPECT_FALSE(s.dir().Exists("BOOKS.MEM"));
}

// Besides checking that the three menu items are installed, runs one as the menu would and looks
// at what it asks the shell to do next.
TEST(FileModules, UtilitiesItemsRunTheScreensAndRestartAtStageB) {
  Modules modules;
  InstallFileModules(modules);
  for (int item : {9, 14, 15}) EXPECT_TRUE(modules.menuActions.count(MenuItemOf(3, item))) << item;
  HeadlessSession s;
  s.Wait(1).Type("BOOKS").Press(keys::Enter);
  int stage = 0;
  s.Run([&](Platform& p) {
    Program prog(p, modules);
    // Found by menu item in the program's own table, so the test goes through the installation and
    // not straight to the utility.
    const CommandOutcome done = prog.modules.menuActions.at(MenuItem::kSelectCatalog)(prog);
    // Copied out because the program exists only inside the run. Without a restart the stage keeps
    // its 0.
    if (done.Restarts()) stage = done.RestartStage();
  });
  EXPECT_EQ(stage, kStageB);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "BOOKS");
}

}  // namespace
}  // namespace zeb
