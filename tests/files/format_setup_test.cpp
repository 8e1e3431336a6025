// The catalog format setup screen (FL mode 180).

#include <gtest/gtest.h>

#include "files/files.h"
#include "files/fl_fixture.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// The explicit length is needed because the literal starts with a zero byte: built from the bare
// literal, the string would be empty. EntryHeader copies these four raw bytes in as the entry
// count.
const std::string kZero("\x00\x00\x00\x00", 4);
const std::string kThree("\x00\x00\x40\x82", 4);  // Real4 3

// Plays the script queued on the session so far. The Check bodies run during this call, so a test
// queues all its keys, clicks and checks first, calls this once, and only then reads the files.
// RunFileUtility also fails the test if a step was left over.
void RunSetup(HeadlessSession& s) { test::RunFileUtility(s, kModeFormatSetup); }

// Format file records as 16-byte strings.
std::string FormatTitle(HeadlessSession& s, const std::string& stem, int record) {
  const std::string bytes = s.dir().Read(stem + ".SET");
  // Records count from 1 and take 16 bytes, 14 of title and 2 of code, so record 2 starts at byte
  // 16. A file too short for the record gives an empty string, which no padded title equals.
  const size_t at = static_cast<size_t>(record - 1) * 16;
  return bytes.size() < at + 16 ? "" : bytes.substr(at, 14);
}
// Reads the last two bytes of a record, low byte first; for record 3 that is offset 2 * 16 + 14 =
// 46. If the file is too short, Int16At returns -99999, so a missing record fails the comparison
// instead of passing as code 0.
int FormatCode(HeadlessSession& s, const std::string& stem, int record) {
  return test::Int16At(s.dir().Read(stem + ".SET"), static_cast<size_t>(record - 1) * 16 + 14);
}
int HeaderInt(HeadlessSession& s, const std::string& stem, int i) {  // integer i = 1..23
  return test::Int16At(s.dir().Read(stem + ".DAT"), 4 + 2 * static_cast<size_t>(i - 1));
}

// A format file record: title and code.
std::string Record(const std::string& title, int code) {
  std::string r = title;
  // Cuts a long title as well as padding a short one, so the result is exactly 16 bytes and
  // records can be joined with + to form a file.
  r.resize(14, ' ');
  r += static_cast<char>(code & 0xFF);
  r += static_cast<char>((code >> 8) & 0xFF);
  return r;
}

// Starts with no files at all: the screen falls back to the name CATALOG, numbered placeholder
// titles and an estimate of 0.
TEST(FormatSetup, OpensAnEmptyCatalog) {
  HeadlessSession s;
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 1, 27), std::string(5, '\xB1') + " SETUP CATALOG FORMAT ");
    EXPECT_EQ(s.Text(1, 35, 20), " FILENAME: CATALOG \xB1");
    EXPECT_EQ(s.Text(25, 1, 18), " F2 - [ TITLES   ]");
    EXPECT_EQ(s.Text(25, 21, 11), " F3 - COPY ");
    EXPECT_EQ(s.Text(25, 33, 11), " F5 - SAVE ");
    EXPECT_EQ(s.Text(25, 69, 12), " F10 - EXIT ");
    EXPECT_EQ(s.Text(25, 45, 23), " EST:     0 ENTRIES/MB ");
    // The title fills columns 1 to 14, the index marker is in column 15, and the length marker
    // stands right after the line's width, so at column 16 for a width of 0.
    EXPECT_EQ(s.Text(3, 1, 16), "LINE 1\x20\x20\x20\x20\x20\x20\x20\x20\x11\x10");
    EXPECT_EQ(s.Text(23, 1, 16), "LINE 21       \x11\x10");
    EXPECT_EQ(s.Attr(3, 1), 0x70);  // the cursor row's title in inverse
    EXPECT_EQ(s.Attr(4, 1), 0x07);
  });
  s.Press(keys::Esc);
  RunSetup(s);
  // Leaving writes only the filler records.
  const std::string set = s.dir().Read("CATALOG.SET");
  ASSERT_EQ(set.size(), 55u * 16);
  // Esc saves no format, so the 21 line records stay zero even though the filler records behind
  // them bring the file to its full 880 bytes.
  EXPECT_EQ(set.substr(0, 21 * 16), std::string(21 * 16, '\0'));
  for (int r = 41; r <= 55; ++r) {
    EXPECT_EQ(set.substr(static_cast<size_t>(r - 1) * 16, 16), std::string(14, '\x1E') + "<>") << r;
  }
}

TEST(FormatSetup, ColourSchemeGivesItsOwnColours) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {test::NumberRecord(0, 3)});
  s.Check([&] {
    EXPECT_EQ(s.Attr(4, 1), 0x1F);     // text 15 on background 1
    EXPECT_EQ(s.Attr(4, 15), 0x1E);    // accent 14
    // A background has only three colour bits, so text colour 15 becomes 7 when the two are
    // swapped: 0x71, not 0xF1.
    EXPECT_EQ(s.Attr(25, 21), 0x71);   // inverse: background colour on the text colour
  });
  s.Press(keys::Esc);
  RunSetup(s);
}

TEST(FormatSetup, LengthBuffer) {
  HeadlessSession s;
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(25, 7, 13), "[ LENGTHS  ] "); });
  s.Type("1").Check([&] { EXPECT_EQ(s.Text(3, 16, 2), "01"); });
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(3, 16, 2), "\x10 ");  // length 0: the marker right at column 16
  });
  s.Type("123").Check([&] { EXPECT_EQ(s.Text(4, 16, 2), "23"); });
  s.Press(keys::Enter).Check([&] {
    // The bar is as long as the line: two digits and 21 blocks cover columns 16 to 38 for a length
    // of 23, and the marker follows in column 39.
    EXPECT_EQ(s.Text(4, 16, 25), "23" + std::string(21, '\xDB') + "\x10 ");
  });
  s.Type("99").Check([&] { EXPECT_EQ(s.Text(5, 16, 2), "64"); });
  s.Press(keys::Enter).Type("5").Press(keys::Enter);
  s.Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 1), 0);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 2), 23);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 3), 64);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 4), 5);
  // 17 bytes of every entry come before the lines, so this is 109, above the minimum of 54.
  EXPECT_EQ(HeaderInt(s, "CATALOG", 22), 17 + 23 + 64 + 5);
}

TEST(FormatSetup, ShortLinesCannotBeIndexedOrTotalled) {
  HeadlessSession s;
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {0, 1, 20}, 54));
  // Indexing column: Enter on lines 1, 2 and 3.
  s.Press(keys::F(2)).Press(keys::F(2)).Press(keys::Enter).Press(keys::Down).Press(keys::Enter);
  s.Press(keys::Down).Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(3, 15, 1), "\x11");
    EXPECT_EQ(s.Text(4, 15, 1), "\x11");
    EXPECT_EQ(s.Text(5, 15, 1), "\x0F");
  });
  // Value column, the same three lines.
  s.Press(keys::F(2)).Press(keys::Enter).Press(keys::Up).Press(keys::Enter).Press(keys::Up).Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(5, 36, 1), "\xF0"); });
  s.Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(FormatCode(s, "CATALOG", 1), 2);
  EXPECT_EQ(FormatCode(s, "CATALOG", 2), 2);
  EXPECT_EQ(FormatCode(s, "CATALOG", 3), 5);
}

TEST(FormatSetup, LineOfLengthZeroSavesNeitherIndexedNorValue) {
  HeadlessSession s;
  s.dir().Write("CATALOG.SET", Record("NAME", 2) + Record("PRICE", 5) + Record("CODE", 3) + Record("SUM", 4));
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {10, 20, 8, 6}, 61));
  // Lengths column: line 2 becomes 0 with Enter, line 3 with "0" and Down,
  // line 4 with "1" and Enter (a length below 2 becomes 0).
  s.Press(keys::F(2)).Press(keys::Down).Type("0").Press(keys::Enter).Type("0").Press(keys::Down);
  s.Type("1").Press(keys::Enter).Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(FormatCode(s, "CATALOG", 1), 2);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 2), 0);
  EXPECT_EQ(FormatCode(s, "CATALOG", 2), 2);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 3), 0);
  EXPECT_EQ(FormatCode(s, "CATALOG", 3), 2);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 4), 0);
  EXPECT_EQ(FormatCode(s, "CATALOG", 4), 2);
  EXPECT_EQ(FormatTitle(s, "CATALOG", 2), "PRICE         ");
}

TEST(FormatSetup, CatalogWithEntriesKeepsItsLengths) {
  HeadlessSession s;
  const std::string header = test::EntryHeader(kThree, {10, 20}, 54);
  // The count of 3 is matched by three records of 54 bytes, so the file is as long as its header
  // says.
  s.dir().Write("CATALOG.DAT", header + std::string(3 * 54, 'x'));
  s.Check([&] {
    EXPECT_EQ(s.Text(25, 1, 19), " F2 - [ INDEXING ] ");
    EXPECT_EQ(s.Text(3, 16, 2), "10");
  });
  // With entries present, F2 goes round indexing, value and titles and passes over lengths, since
  // a changed length would no longer fit the records already stored.
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(25, 7, 13), "[  VALUE   ] "); });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(25, 7, 13), "[ TITLES   ] "); });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(25, 7, 13), "[ INDEXING ] "); });
  s.Press(keys::Enter).Press(keys::F(5));  // line 1 indexed
  RunSetup(s);
  EXPECT_EQ(FormatCode(s, "CATALOG", 1), 3);
  EXPECT_EQ(s.dir().Read("CATALOG.DAT").substr(0, 54), header);  // the header as it was
}

TEST(FormatSetup, TwelveIndexedLinesLoadEleven) {
  HeadlessSession s;
  std::string set;
  for (int i = 1; i <= 21; ++i) set += Record(i <= 12 ? "FIELD" : "", i <= 12 ? 3 : 0);
  s.dir().Write("CATALOG.SET", set);
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, std::vector<int>(12, 10), 137));
  s.Check([&] {
    for (int row = 3; row <= 13; ++row) EXPECT_EQ(s.Text(row, 15, 1), "\x0F") << row;
    EXPECT_EQ(s.Text(14, 15, 1), "\x11");
    EXPECT_EQ(s.Text(14, 1, 14), "FIELD         ");
    EXPECT_EQ(s.Text(15, 1, 14), "LINE 13       ");
  });
  s.Press(keys::F(5));
  RunSetup(s);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(FormatCode(s, "CATALOG", i), 3) << i;
  EXPECT_EQ(FormatCode(s, "CATALOG", 12), 2);
}

TEST(FormatSetup, LoadRulesForCodes) {
  HeadlessSession s;
  std::string set = Record("PLAIN", 2) + Record("VALUE", 4) + Record("BOTH", 5) + Record("STALE", 1) + Record("ODD", 9);
  s.dir().Write("CATALOG.SET", set);
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {5, 5, 5, 5, 5}, 54));
  s.Press(keys::F(5));
  RunSetup(s);
  // Codes 2, 4 and 5 load as they are, with their titles. The records with codes 1 and 9 lose
  // their titles to the placeholders, and are saved as 2 and 4.
  const int expected[] = {2, 4, 5, 2, 4};
  const char* titles[] = {"PLAIN", "VALUE", "BOTH", "LINE 4", "LINE 5"};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(FormatCode(s, "CATALOG", i), expected[i - 1]) << i;
    EXPECT_EQ(FormatTitle(s, "CATALOG", i), (std::string(titles[i - 1]) + "              ").substr(0, 14)) << i;
  }
}

TEST(FormatSetup, Estimates) {
  HeadlessSession s;
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {20}, 54));
  // 17 + 20 is 37 bytes, and 1,000,000 / 37 gives 27,027.
  s.Check([&] { EXPECT_EQ(s.Text(25, 45, 23), " EST:27,027 ENTRIES/MB "); });
  // 1,000,000 / 54 is 18,518.5, so the figure is rounded to the nearest entry, not cut. The
  // estimate follows the digits as they are typed, before Enter.
  s.Press(keys::F(2)).Type("20").Check([&] { EXPECT_EQ(s.Text(25, 45, 23), " EST:18,519 ENTRIES/MB "); });
  // Indexing adds 45 bytes: 1,000,000 / (82 + 17).
  s.Press(keys::Enter).Press(keys::F(2)).Press(keys::Up).Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(25, 45, 23), " EST:10,101 ENTRIES/MB ");
  });
  s.Press(keys::Esc);
  RunSetup(s);
}

TEST(FormatSetup, FifteenthTitleCharacterGoesToTheNextRow) {
  HeadlessSession s;
  s.Type("ABCDEFGHIJKLMNO").Check([&] {
    EXPECT_EQ(s.Text(3, 1, 14), "ABCDEFGHIJKLMN");
    EXPECT_EQ(s.Text(4, 1, 7), "O      ");
  });
  s.Press(keys::Enter).Type("AUTHORX").Press(keys::Backspace).Press(keys::Enter).Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(FormatTitle(s, "CATALOG", 1), "ABCDEFGHIJKLMN");
  EXPECT_EQ(FormatTitle(s, "CATALOG", 2), "O             ");
  EXPECT_EQ(FormatTitle(s, "CATALOG", 3), "AUTHOR        ");
}

TEST(FormatSetup, SaveWritesEveryLineAndTheHeader) {
  HeadlessSession s;
  // The header starts with no widths and a record length of 0, and the bytes after it stand in for
  // whatever follows; saving must rewrite the first 54 bytes only.
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {}, 0) + "tail");
  s.Press(keys::F(5));
  RunSetup(s);
  for (int i = 1; i <= 21; ++i) {
    EXPECT_GE(FormatCode(s, "CATALOG", i), 2) << i;
    EXPECT_EQ(FormatTitle(s, "CATALOG", i), ("LINE " + std::to_string(i) + "             ").substr(0, 14));
  }
  EXPECT_EQ(FormatTitle(s, "CATALOG", 41), std::string(14, '\x1E'));
  EXPECT_EQ(HeaderInt(s, "CATALOG", 22), 54);  // at least 54
  const std::string dat = s.dir().Read("CATALOG.DAT");
  EXPECT_EQ(dat.substr(0, 4), kZero);
  EXPECT_EQ(dat.substr(54), "tail");
}

TEST(FormatSetup, SaveKeepsCountAndReservedIntegers) {
  HeadlessSession s;
  std::string header = test::EntryHeader(kZero, {8}, 54);
  header[48] = 7;  // integer 23
  header[50] = 9;
  s.dir().Write("CATALOG.DAT", header);
  // F5 is pressed without Enter, so the save itself has to take the length still being typed.
  s.Press(keys::F(2)).Type("30").Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 1), 30);
  // 17 + 30 is 47, which is raised to the minimum of 54.
  EXPECT_EQ(HeaderInt(s, "CATALOG", 22), 54);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 23), 7);
  EXPECT_EQ(HeaderInt(s, "CATALOG", 24), 9);
}

// A refused name shows two lines of explanation, and a key then returns to the old catalog. The F5
// that follows must still save to CATALOG and leave the settings file without a catalog name.
TEST(FormatSetup, NewCatalogNameRefusals) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  } cases[] = {
      {"CAT5", "CAT5 has been entered as the catalog name.", "Only letters may be included in a catalog name."},
      {"A.B", "A.B has been entered as the catalog name.", "Only letters may be included in a catalog name."},
      {"BO*KS", "BO*KS has been entered as the catalog name.", "This is not a valid catalog name."},
      {"BOOKS", "BOOKS has been entered as the filename.", "This is an existing catalog name that has entries."},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    // The file holds a header and no records, so the refusal of BOOKS rests on the count of 3 in
    // the header.
    s.dir().Write("BOOKS.DAT", test::EntryHeader(kThree, {10}, 54));
    s.Press(keys::F(3)).Check([&] {
      EXPECT_EQ(s.Text(10, 10, 22), "Enter the name for the");
      EXPECT_EQ(s.Text(11, 10, 13), "new catalog: ");
    });
    s.Type(c.name).Press(keys::Enter).Check([&] {
      EXPECT_EQ(s.Text(10, 10, static_cast<int>(std::string(c.first).size())), c.first) << c.name;
      EXPECT_EQ(s.Text(11, 10, static_cast<int>(std::string(c.second).size())), c.second) << c.name;
      EXPECT_EQ(s.Text(12, 10, 16), "Push any key... ");
    });
    s.Press(keys::Enter).Check([&] { EXPECT_EQ(s.Text(1, 35, 19), " FILENAME: CATALOG "); });
    s.Press(keys::F(5));
    RunSetup(s);
    EXPECT_EQ(test::StoredCatalogName(s.dir()), "") << c.name;
    EXPECT_EQ(HeaderInt(s, "BOOKS", 1), 10) << c.name;
    EXPECT_TRUE(s.dir().Exists("CATALOG.SET"));
  }
}

// A click that ends the new name takes it as Enter does, and does nothing
// more on the screen.
TEST(FormatSetup, ClickEndsTheNewNameAsEnterDoes) {
  HeadlessSession s;
  // Column 40 of row 25 lies on the F5 label, so a click handled twice would both end the name and
  // save. The wait gives the screen time to act on it before the check.
  s.Press(keys::F(3)).Type("ABC").Click(25, 40).Wait(1).Check([&] {
    EXPECT_EQ(s.Text(1, 35, 15), " FILENAME: ABC ");
    EXPECT_EQ(s.Text(25, 1, 18), " F2 - [ TITLES   ]");
  });
  s.Press(keys::Esc);
  RunSetup(s);
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "ABC");
  // Leaving may create the file with its filler records, so its existence proves nothing; only a
  // first record that is not zero would mean the format was saved.
  EXPECT_FALSE(s.dir().Exists("ABC.SET") && s.dir().Read("ABC.SET").substr(0, 16) != std::string(16, '\0'))
      << "the click on F5's label saved the format";
}

TEST(FormatSetup, NewCatalogNameOntoAnEmptyCatalog) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  s.dir().Write("BOOKS.DAT", test::EntryHeader(kThree, {10}, 54));
  s.dir().Write("EMPTY.DAT", test::EntryHeader(kZero, {3}, 54));
  s.dir().Write("EMPTY.SET", Record("OLD", 3));
  // BOOKS has entries, so the screen opens in the indexing column; the switch to an empty catalog
  // below moves it back to titles.
  s.Check([&] { EXPECT_EQ(s.Text(25, 1, 19), " F2 - [ INDEXING ] "); });
  s.Press(keys::F(3)).Type("EMPTY").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(1, 35, 17), " FILENAME: EMPTY ");
    EXPECT_EQ(s.Text(25, 1, 18), " F2 - [ TITLES   ]");
    EXPECT_EQ(s.Text(3, 16, 2), "10");  // the lines on the screen stay as they were
  });
  // The new catalog has no entries: its lengths can be set.
  s.Press(keys::F(2)).Type("12").Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(test::StoredCatalogName(s.dir()), "EMPTY");
  EXPECT_EQ(test::StoredCatalogMarker(s.dir()), 2);
  EXPECT_EQ(HeaderInt(s, "EMPTY", 1), 12);
  // What is saved comes from the screen, not from EMPTY's old files: its title OLD, code 3 and
  // width 3 are all replaced.
  EXPECT_EQ(FormatTitle(s, "EMPTY", 1), "LINE 1        ");
  EXPECT_EQ(FormatCode(s, "EMPTY", 1), 2);
  EXPECT_EQ(FormatTitle(s, "EMPTY", 41), std::string(14, '\x1E'));
  EXPECT_EQ(HeaderInt(s, "BOOKS", 1), 10);  // the old catalog is untouched
  EXPECT_EQ(s.dir().Read("BOOKS.SET").size(), 0u);
}

TEST(FormatSetup, Mouse) {
  HeadlessSession s;
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {10, 10, 10}, 54));
  // A press is acted on after a wait of 4 ticks; the checks come after it.
  s.Click(25, 5).Wait(1).Check([&] { EXPECT_EQ(s.Text(25, 7, 13), "[ LENGTHS  ] "); });
  // The first click moves from lengths to indexing. A click on a line then toggles that line's
  // index without moving the cursor.
  s.Click(25, 10).Wait(1).Click(5, 40).Wait(1).Check([&] {
    EXPECT_EQ(s.Text(25, 7, 13), "[ INDEXING ] ");
    EXPECT_EQ(s.Text(5, 15, 1), "\x0F");  // line 3 indexed; the cursor row stays on line 1
    EXPECT_EQ(s.Attr(3, 1), 0x70);
  });
  // Two more clicks pass through value to titles, where a click on a line moves the cursor
  // instead.
  s.Click(25, 10).Wait(1).Click(25, 10).Wait(1).Click(8, 2).Wait(1).Check([&] { EXPECT_EQ(s.Attr(8, 1), 0x70); });
  s.Click(25, 40);  // F5
  RunSetup(s);
  EXPECT_EQ(FormatCode(s, "CATALOG", 3), 3);
}

// The right button, F10 and a click on the F10 label must all behave like Esc: record 55 shows
// that the filler was written, and code 0 in record 1 that no format was saved.
TEST(FormatSetup, RightButtonAndF10Leave) {
  for (int how = 0; how < 3; ++how) {
    HeadlessSession s;
    if (how == 0) s.Click(10, 10, 2);
    if (how == 1) s.Press(keys::F(10));
    if (how == 2) s.Click(25, 70);
    RunSetup(s);
    EXPECT_EQ(FormatTitle(s, "CATALOG", 55), std::string(14, '\x1E')) << how;
    EXPECT_EQ(FormatCode(s, "CATALOG", 1), 0) << how;
  }
}

// Record 39 marks a UTF-8 catalog; a CP437 catalog leaves it zero.
const std::string kUtf8Record39 = Record("UTF-8", 8);

std::string FormatRecord39(HeadlessSession& s, const std::string& stem) {
  const std::string bytes = s.dir().Read(stem + ".SET");
  // Record 39 is bytes 608 to 623. An empty result means the file is missing or too short, which
  // the tests tell apart from 16 zero bytes, a file whose record was left unset.
  return bytes.size() < 39 * 16 ? "" : bytes.substr(38 * 16, 16);
}

TEST(FormatSetup, CharacterSetOfANewCatalog) {
  struct Case {
    const char* name;
    int switches;         // switches of the set by Ctrl+U before F5 (the first press only shows it)
    const char* row24;    // what row 24 shows from column 1 (27 columns)
    std::string record39; // after F5
  } cases[] = {
      {"never asked: CP437, nothing shown, record 39 never written", 0, "", std::string(16, '\0')},
      {"once: UTF-8", 1, " ^U - CHARACTER SET: UTF-8 ", kUtf8Record39},
      {"twice: back to CP437", 2, " ^U - CHARACTER SET: CP437 ", std::string(16, '\0')},
      {"three times: UTF-8", 3, " ^U - CHARACTER SET: UTF-8 ", kUtf8Record39},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {}, 0));
    s.Check([&] { EXPECT_EQ(s.Text(24, 1, 80), std::string(80, ' ')) << c.name; });
    // The first Ctrl+U shows the set, each further one switches it.
    for (int k = 0; k <= c.switches && c.switches > 0; ++k) s.Press(keys::Ctrl('u'));
    s.Check([&] {
      const std::string want = std::string(c.row24).empty() ? std::string(27, ' ') : std::string(c.row24);
      EXPECT_EQ(s.Text(24, 1, 27), want) << c.name;
      EXPECT_EQ(s.Text(3, 1, 6), "LINE 1") << c.name;  // the key typed no title
    });
    s.Press(keys::F(5));
    RunSetup(s);
    EXPECT_EQ(FormatRecord39(s, "CATALOG"), c.record39) << c.name;
  }
}

TEST(FormatSetup, CharacterSetShownOnAUtf8Catalog) {
  HeadlessSession s;
  std::string set(55 * 16, '\0');
  set.replace(38 * 16, 16, kUtf8Record39);
  s.dir().Write("CATALOG.SET", set);
  s.dir().Write("CATALOG.DAT", test::EntryHeader(kZero, {}, 0));
  s.Check([&] { EXPECT_EQ(s.Text(24, 1, 27), " ^U - CHARACTER SET: UTF-8 "); });
  // The label is already on the screen for a UTF-8 catalog, so here the very first Ctrl+U
  // switches.
  s.Press(keys::Ctrl('u')).Check([&] { EXPECT_EQ(s.Text(24, 1, 27), " ^U - CHARACTER SET: CP437 "); });
  // A click on the label switches it as Ctrl+U does.
  s.Click(24, 5).Wait(1).Check([&] { EXPECT_EQ(s.Text(24, 1, 27), " ^U - CHARACTER SET: UTF-8 "); });
  s.Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(FormatRecord39(s, "CATALOG"), kUtf8Record39);
}

TEST(FormatSetup, CatalogWithEntriesKeepsItsCharacterSet) {
  for (bool utf8 : {false, true}) {
    HeadlessSession s;
    std::string set(55 * 16, '\0');
    if (utf8) set.replace(38 * 16, 16, kUtf8Record39);
    s.dir().Write("CATALOG.SET", set);
    s.dir().Write("CATALOG.DAT", test::EntryHeader(kThree, {10}, 54) + std::string(3 * 54, 'x'));
    const std::string shown = utf8 ? " CHARACTER SET: UTF-8 " : " CHARACTER SET: CP437 ";
    if (utf8) s.Check([&] { EXPECT_EQ(s.Text(24, 1, 22), shown); });
    else s.Check([&] { EXPECT_EQ(s.Text(24, 1, 27), std::string(27, ' ')); });
    // On an empty CP437 catalog the second press would switch to UTF-8. With entries it only shows
    // the set, and the label lacks the "^U -" that offers a change, because the stored text is
    // already in that set.
    s.Press(keys::Ctrl('u')).Press(keys::Ctrl('u')).Check([&] { EXPECT_EQ(s.Text(24, 1, 22), shown) << utf8; });
    s.Press(keys::F(5));
    RunSetup(s);
    EXPECT_EQ(FormatRecord39(s, "CATALOG"), utf8 ? kUtf8Record39 : std::string(16, '\0')) << utf8;
  }
}

// The chosen set belongs to the screen until F5, so it is kept through the change of name and
// saved with NEWCAT.
TEST(FormatSetup, CharacterSetGoesWithANewCatalogName) {
  HeadlessSession s;
  s.Press(keys::Ctrl('u')).Press(keys::Ctrl('u'));  // UTF-8
  s.Press(keys::F(3)).Type("NEWCAT").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(24, 1, 27), " ^U - CHARACTER SET: UTF-8 "); });
  s.Press(keys::F(5));
  RunSetup(s);
  EXPECT_EQ(FormatRecord39(s, "NEWCAT"), kUtf8Record39);
  EXPECT_EQ(FormatRecord39(s, "CATALOG"), "");  // the first name's format is not written
}

}  // namespace
}  // namespace zeb
