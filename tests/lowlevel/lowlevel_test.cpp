/*
 * Exercises the low-level routines for file names, screen, keyboard, mouse and files, mostly on
 * the platform of a HeadlessSession, and reads results back from return values, output arguments
 * or screen cells. Keys and clicks are queued on the session before Run, whose body calls IdleWait
 * to let them arrive. Screen positions are row then column, both counted from 1. Later steps in a
 * test often build on the cells, cursor or pointer left by earlier ones, so their order matters.
 */
#include "lowlevel/lowlevel.h"

#include <gtest/gtest.h>

#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;

// The answer is -1 for a valid name and 0 otherwise. A drive is one letter before the colon, and a
// dot may stand only once and only in the last part, so C:\MY.DIR\BOOKS.MCR fails. Length is not
// held to eight characters. The literal with E9 is split in two because the B after it would
// otherwise be read as another hex digit.
TEST(ValidFileName, Rules) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"CATALOG.MCR", true},      {"C:\\LISTS\\BOOKS.MCR", true}, {"C:BOOKS.MCR", true},
      {"LISTS\\BOOKS", true},     {"\\BOOKS.MCR", true},          {"BOOKS.DAT.MCR", false},
      {"C:\\MY.DIR\\BOOKS.MCR", false}, {"A:", false},            {"", false},
      {"MY BOOKS.MCR", false},    {".MCR", false},                {"C:.MCR", false},
      {"C:\\.MCR", false},        {"C:\\\\BOOKS", false},         {"LISTS\\", false},
      {"1:BOOKS", false},         {"CC:BOOKS", false},            {"BO:OKS", false},
      {"BOOKS*.MCR", false},      {"BOOKS?.MCR", false},          {"A\"B", false},
      {"A/B", false},             {"A[B", false},                 {"A]B", false},
      {"A|B", false},             {"A<B", false},                 {"A>B", false},
      {"A+B", false},             {"A=B", false},                 {"A;B", false},
      {"A,B", false},             {"A\tB", false},                {"VERYLONGNAMEOFAFILE.MCR", true},
      {"B\xE9" "B.MCR", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidFileName(c.name), c.ok ? -1 : 0) << c.name;
}

TEST(ScreenRoutines, FramesInEveryStyle) {
  // Styles 1 to 4 each pick a set of line characters. In the last row the style is itself a
  // character code, 177, and that character draws all six parts.
  struct Case {
    int style;
    uint8_t tl, h, tr, v, bl, br;
  } cases[] = {{1, 218, 196, 191, 179, 192, 217}, {2, 201, 205, 187, 186, 200, 188},
               {3, 213, 205, 184, 179, 212, 190}, {4, 214, 196, 183, 186, 211, 189},
               {177, 177, 177, 177, 177, 177, 177}};
  for (const Case& c : cases) {
    HeadlessSession s;
    Platform& p = s.platform();
    // The rectangle is top, left, bottom, right with both ends included: rows 2 to 5 and columns 3
    // to 10, which is why the corners are read at exactly those cells.
    DrawFrame(p, Rect{2, 3, 5, 10}, c.style, 0x1E, 0);
    TextScreen& scr = p.screen();
    EXPECT_EQ(scr.Get(0, 2, 3).Cp437(), c.tl) << c.style;
    EXPECT_EQ(scr.Get(0, 2, 4).Cp437(), c.h) << c.style;
    EXPECT_EQ(scr.Get(0, 2, 10).Cp437(), c.tr) << c.style;
    EXPECT_EQ(scr.Get(0, 3, 3).Cp437(), c.v) << c.style;
    EXPECT_EQ(scr.Get(0, 4, 10).Cp437(), c.v) << c.style;
    EXPECT_EQ(scr.Get(0, 5, 3).Cp437(), c.bl) << c.style;
    EXPECT_EQ(scr.Get(0, 5, 9).Cp437(), c.h) << c.style;
    EXPECT_EQ(scr.Get(0, 5, 10).Cp437(), c.br) << c.style;
    EXPECT_EQ(scr.Get(0, 3, 4).Cp437(), ' ') << "inside untouched";
    EXPECT_EQ(scr.Get(0, 2, 3).attr, 0x1E);
  }
}

TEST(ScreenRoutines, AttributeMinusOneKeepsTheScreensAttributes) {
  HeadlessSession s;
  Platform& p = s.platform();
  ClearRect(p, Rect{1, 1, 25, 80}, 0x47, 0);
  p.screen().SetCursor(0, 3, 5);
  PrintAttr(p, "KEEP", -1, 0);
  // PrintAttr starts at the cursor and leaves it there, so X lands on the K and not after KEEP.
  // The attribute 255 behaves like -1 here: the cell still has 47 hex afterwards.
  PrintAttr(p, "X", 255, 0);
  EXPECT_EQ(s.Text(3, 5, 4), "XEEP");
  EXPECT_EQ(p.screen().cursor(0).column, 5);  // the cursor does not move
  EXPECT_EQ(s.Attr(3, 5), 0x47);
  DrawFrame(p, Rect{5, 5, 7, 7}, 1, -1, 0);
  EXPECT_EQ(s.Attr(5, 5), 0x47);
  // With -1 only the characters are blanked; the colour under them survives. PaintRect below does
  // the reverse, changing the attributes of columns 5 and 6 and leaving column 7 alone.
  ClearRect(p, Rect{3, 5, 3, 8}, -1, 0);
  EXPECT_EQ(s.Text(3, 5, 4), "    ");
  EXPECT_EQ(s.Attr(3, 6), 0x47);
  PaintRect(p, Rect{3, 5, 3, 6}, 0x70);
  EXPECT_EQ(s.Attr(3, 5), 0x70);
  EXPECT_EQ(s.Attr(3, 7), 0x47);
}

TEST(ScreenRoutines, SaveAndRestoreRectanglesAndPages) {
  HeadlessSession s;
  Platform& p = s.platform();
  const Rect r{7, 3, 14, 77};
  // Both ends count: rows 7 to 14 are 8, columns 3 to 77 are 75, and 8 times 75 is 600 cells.
  EXPECT_EQ(CellCount(r), 600);
  p.screen().SetCursor(0, 7, 3);
  PrintAttr(p, "under the window", 0x1F, 0);
  CellBuffer saved;
  SaveRect(p, r, saved, 0);
  // An ASSERT, so that a buffer of the wrong size ends the test before RestoreRect uses it.
  ASSERT_EQ(saved.size(), 600u);
  ClearRect(p, r, 0x70, 0);
  EXPECT_EQ(s.Text(7, 3, 5), "     ");
  RestoreRect(p, r, saved, 0);
  EXPECT_EQ(s.Text(7, 3, 16), "under the window");
  EXPECT_EQ(s.Attr(7, 3), 0x1F);

  // Page 1 is written while page 0 is shown; -1 means the shown page.
  p.screen().SetCursor(1, 1, 1);
  PrintAttr(p, "page one", 7, 1);
  EXPECT_EQ(s.Text(1, 1, 8), "        ");
  p.screen().SetVisualPage(1);
  EXPECT_EQ(s.Text(1, 1, 8), "page one");
  // SaveRows and RestoreRows take no page and work on the shown one. The save must therefore run
  // while page 1 is shown and the restore after the switch back, which carries the text from page
  // 1 to row 2 of page 0.
  SaveRows(p, Rect{1, 1, 1, 8}, saved);
  p.screen().SetVisualPage(0);
  RestoreRows(p, Rect{2, 1, 2, 8}, saved);
  EXPECT_EQ(s.Text(2, 1, 8), "page one");
}

TEST(ScreenRoutines, ScrollWriteLinesAndReadBack) {
  HeadlessSession s;
  Platform& p = s.platform();
  const std::string lines[] = {"first line", "second", "third line here"};
  p.screen().SetCursor(0, 10, 20);
  // Three elements are written from their first character, each in a field of 8 cells. Longer text
  // is cut, as the blank ninth cell shows, and shorter text is padded with blanks that take the
  // attribute too, as column 27 shows.
  WriteLines(p, lines, 3, 1, 8, 0x17, 0);
  EXPECT_EQ(s.Text(10, 20, 9), "first li ");
  EXPECT_EQ(s.Text(11, 20, 8), "second  ");
  EXPECT_EQ(s.Attr(11, 27), 0x17);
  p.screen().SetCursor(0, 14, 1);
  WriteLines(p, lines, 1, 7, 4, 7, 0);  // from the element's 7th character
  EXPECT_EQ(s.Text(14, 1, 4), "line");
  ScrollUp(p, Rect{10, 20, 12, 27}, 1, 0);
  EXPECT_EQ(s.Text(10, 20, 8), "second  ");
  EXPECT_EQ(s.Text(11, 20, 8), "third li");
  EXPECT_EQ(s.Text(12, 20, 8), "        ");
  EXPECT_EQ(s.Attr(12, 20), 0x17);  // attributes stay
  // The length of the string passed in sets how many cells are read: six here, so the answer ends
  // with the blank after "third".
  std::string text(6, '?');
  ReadScreenText(p, 11, 20, text, 0);
  EXPECT_EQ(text, "third ");
}

// Unicode text into cells: letters of many languages one cell each, CJK
// and emoji two, combining marks joined to their letters.
TEST(ScreenRoutines, PrintUtf8WritesCharactersIntoCells) {
  // The cells column counts screen cells, not bytes or code points. A sequence cut off at the end
  // of the text gives one replacement character, so the malformed row is a, replacement, b,
  // replacement: 4 cells.
  const struct {
    const char* what;
    const char* utf8;
    const char* shown;  // what the row shows from column 10 on
    int cells;
  } cases[] = {
      {"Czech", "Dvořák Čapek", "Dvořák Čapek", 12},
      {"Polish", "Stanisław Łódź", "Stanisław Łódź", 14},
      {"Nordic", "Søren Ødegård Ålund", "Søren Ødegård Ålund", 19},
      {"Turkish", "Çiğdem Yılmaz İzmir", "Çiğdem Yılmaz İzmir", 19},
      {"Vietnamese, precomposed", "Nguyễn Thị Ngũgĩ", "Nguyễn Thị Ngũgĩ", 16},
      {"Vietnamese, combining marks", "Nguye\xCC\x82\xCC\x83n Thi\xCC\xA3 Ngu\xCC\x83gi\xCC\x83", "Nguyễn Thị Ngũgĩ", 16},
      {"Greek", "Καζαντζάκης", "Καζαντζάκης", 11},
      {"Cyrillic", "Достоевский", "Достоевский", 11},
      {"CJK", "村上春樹", "村上春樹", 8},
      {"emoji", "📚 Books", "📚 Books", 8},
      {"a mark no letter takes", "x\xCC\x81y", "xy", 2},
      {"a mark first", "\xCC\x81" "a", "a", 1},
      {"malformed and cut bytes", "a\xFF" "b\xE7\x95", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", 4},
      {"a control character", "a\tb", "a\xEF\xBF\xBD" "b", 3},
  };
  for (const auto& c : cases) {
    HeadlessSession s;
    Platform& p = s.platform();
    // The bar in column 9 shows that nothing is written left of the start. RowText gives a wide
    // character once for its two cells, so the CJK row is 8 blanks, the bar, four ideographs and
    // 80 - 9 - 8 = 63 blanks.
    PrintAt(p, 5, 9, "|", 0x07, 0);
    PrintUtf8At(p, 5, 10, c.utf8, 0x1E, 0);
    EXPECT_EQ(Utf8Cells(c.utf8), c.cells) << c.what;
    p.screen().SetCursor(0, 6, 10);
    EXPECT_EQ(PrintUtf8(p, c.utf8, 0x1E, 0), c.cells) << c.what;
    const std::string row = p.screen().RowText(0, 5);
    EXPECT_EQ(row, std::string(8, ' ') + "|" + c.shown + std::string(static_cast<size_t>(80 - 9 - c.cells), ' ')) << c.what;
    EXPECT_EQ(p.screen().RowText(0, 6), std::string(9, ' ') + c.shown + std::string(static_cast<size_t>(80 - 9 - c.cells), ' '))
        << c.what;
    EXPECT_EQ(p.screen().cursor(0).column, 10) << c.what << ": the cursor does not move";
    for (int col = 10; col < 10 + c.cells; ++col) EXPECT_EQ(p.screen().Get(0, 5, col).attr, 0x1E) << c.what;
    // The cell just after the text keeps its old attribute, so the colouring stops with the last
    // character's cells.
    EXPECT_EQ(p.screen().Get(0, 5, 10 + c.cells).attr, 0x07) << c.what;
  }
}

TEST(ScreenRoutines, PrintUtf8KeepsDoubleWidthCharactersInTheirCells) {
  HeadlessSession s;
  Platform& p = s.platform();
  TextScreen& scr = p.screen();
  // Lead and tail.
  PrintUtf8At(p, 2, 1, "村a", 0x07, 0);
  EXPECT_EQ(scr.Get(0, 2, 1).character, U'村');
  EXPECT_EQ(scr.Get(0, 2, 2).character, kWideTail);
  EXPECT_EQ(scr.Get(0, 2, 3).character, U'a');
  // A field of five cells: the third ideograph has one cell left.
  PrintUtf8At(p, 3, 1, "村上春樹", 0x07, 0, 5);
  // Two ideographs fill four of the five cells; the third would need two, so the replacement takes
  // the fifth and 75 blanks remain in the row.
  EXPECT_EQ(scr.RowText(0, 3), "村上\xEF\xBF\xBD" + std::string(75, ' '));
  EXPECT_EQ(PrintUtf8(p, "村上春樹", 0x07, 0, 4), 4) << "a field of four takes two";
  EXPECT_EQ(PrintUtf8(p, "ab", 0x07, 0, 0), 0);
  // At column 80 an ideograph has one cell: the replacement, and the text
  // goes on on the next row.
  PrintUtf8At(p, 4, 80, "界x", 0x07, 0);
  EXPECT_EQ(scr.Get(0, 4, 80).character, kReplacementCharacter);
  EXPECT_EQ(scr.Get(0, 5, 1).character, U'x');
  // At column 79 it fits.
  PrintUtf8At(p, 6, 79, "界x", 0x07, 0);
  EXPECT_EQ(scr.Get(0, 6, 79).character, U'界');
  EXPECT_EQ(scr.Get(0, 6, 80).character, kWideTail);
  EXPECT_EQ(scr.Get(0, 7, 1).character, U'x');
  // The end of the screen ends the text.
  EXPECT_EQ(PrintUtf8(p, "", 0x07, 0), 0);
  scr.SetCursor(0, 25, 79);
  // Columns 79 and 80 of the last row take a and b. The c has no next row to go to, and the return
  // value counts only the two cells written.
  EXPECT_EQ(PrintUtf8(p, "abc", 0x07, 0), 2);
  // Attribute -1 keeps the screen's attributes.
  PaintRectPage(p, Rect{8, 1, 8, 80}, 0x4F, 0);
  PrintUtf8At(p, 8, 1, "Ж界", -1, 0);
  EXPECT_EQ(scr.Get(0, 8, 1).attr, 0x4F);
  EXPECT_EQ(scr.Get(0, 8, 3).attr, 0x4F);
  EXPECT_EQ(scr.CellsText(0, 8, 1, 4), "Ж界 ");
}

TEST(ScreenRoutines, ReadScreenTextGivesCp437BytesAndQuestionMarksForOthers) {
  HeadlessSession s;
  Platform& p = s.platform();
  PrintAt(p, 2, 1, "Caf\x82", 0x07, 0);
  PrintUtf8At(p, 2, 5, "řЖ界", 0x07, 0);
  std::string text(9, ' ');
  ReadScreenText(p, 2, 1, text, 0);
  EXPECT_EQ(text, "Caf\x82???? ") << "one byte a cell, the wide character's two included";
}

TEST(ScreenRoutines, MakeAttr) {
  EXPECT_EQ(MakeAttr(15, 1), 0x1F);
  // A foreground of 16 or more sets the top bit: 30 on 4 gives 128 + 14 + 4 * 16. In the next case
  // only the low three bits of the background count, so 9 acts as 1.
  EXPECT_EQ(MakeAttr(16 + 14, 4), 128 + 14 + 64);
  EXPECT_EQ(MakeAttr(7, 9), 7 + 16);
}

TEST(KeyboardRoutines, KeyWaitingLeavesTheKeyAndPeekReportsStatus) {
  HeadlessSession s;
  s.Press(test::keys::Up).Press(test::keys::Char('x'));
  s.Run([&](Platform& p) {
    while (KeyWaiting(p) == 0) p.IdleWait();
    // A key of two characters is reported as its second code negated, a plain key as its own code,
    // and no key as 0. Asking twice shows that the key stays queued until ReadKey takes it.
    EXPECT_EQ(KeyWaiting(p), -72);
    EXPECT_EQ(KeyWaiting(p), -72);
    EXPECT_EQ(test::KeyBytes(p.ReadKey()), std::string({'\0', char(72)}));
    while (KeyWaiting(p) == 0) p.IdleWait();
    EXPECT_EQ(KeyWaiting(p), 'x');
    EXPECT_EQ(AltHeld(p), 0);
    EXPECT_EQ(Peek(p, 0x40, 0x63), 0xD4);
  });
  s.backend().displayType = 1;
  EXPECT_EQ(Peek(s.platform(), 0x40, 0x63), 0xB4);
  EXPECT_EQ(GetDisplayType(s.platform()), 1);
}

TEST(KeyboardRoutines, WaitTicksWaitsOnTheVirtualClock) {
  HeadlessSession s;
  const uint32_t t0 = s.platform().Ticks();
  WaitTicks(s.platform(), 18);
  EXPECT_EQ(s.platform().Ticks() - t0, 18u);
}

TEST(MouseRoutines, TextPointerMasksAndPresses) {
  HeadlessSession s;
  Platform& p = s.platform();
  EXPECT_EQ(MouseReset(p), -1);
  // The pointer changes only the high byte, the attribute; the character 41 hex stays. Inverting
  // turns 17 into 68, a pair of 0 and 4 gives 40, and a foreground of -1 keeps the F of 1F, giving
  // 4F.
  MouseTextCursor(p, -2, -2);  // inverts both colours
  EXPECT_EQ(p.mouse().ApplyPointer(0x1741), 0x6841);
  MouseTextCursor(p, 0, 4);
  EXPECT_EQ(p.mouse().ApplyPointer(0x1741), 0x4041);
  MouseTextCursor(p, -1, 4);
  EXPECT_EQ(p.mouse().ApplyPointer(0x1F41), 0x4F41);
  s.Click(25, 80);
  s.Run([&](Platform& pl) {
    int status = 0, presses = 0, x = 0, y = 0;
    while (presses == 0) {
      MouseButtonPress(pl, 1, status, presses, x, y);
      if (presses == 0) pl.IdleWait();
    }
    EXPECT_EQ(presses, 1);
    // Mouse positions are in steps of 8 from 0: column 80 gives 79 * 8 = 632 and row 25 gives 24 *
    // 8 = 192.
    EXPECT_EQ(x, 632);
    EXPECT_EQ(y, 192);
  });
  int fn = 3, b = 0, x = 0, y = 0;
  MouseCall(p, fn, b, x, y);
  EXPECT_EQ(x, 632);
  // The limits are given in cells, 2 to 3 both ways. The pointer, still at 632, 192 from the
  // click, is pulled to the nearest corner, cell 3, 3, which reads as 16, 16.
  MouseLimit(p, 2, 2, 3, 3);
  MouseStatus(p, x, y, b);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 16);
}

TEST(MouseRoutines, WithoutAMouseEverythingIsANoOperation) {
  Environment env;
  // The variable has to be set before the session is built from this environment.
  env.Set("ZEB_MOUSE", "off");
  HeadlessSession s(env);
  Platform& p = s.platform();
  EXPECT_EQ(MouseReset(p), 0);
  s.Click(3, 3);
  s.Run([&](Platform& pl) {
    pl.IdleWait();
    pl.IdleWait();
  });
  // The outputs start at 9 so that the zeros afterwards prove they were written and not just left
  // alone.
  int status = 9, presses = 9, x = 9, y = 9;
  MouseButtonPress(p, 1, status, presses, x, y);
  EXPECT_EQ(status + presses + x + y, 0);
  int fn = 3, b = 9;
  MouseCall(p, fn, b, x, y);
  EXPECT_EQ(fn + b + x + y, 0);
}

TEST(FileRoutines, DirectoryDeleteAndHelpers) {
  HeadlessSession s;
  Platform& p = s.platform();
  s.dir().Write("BOOKS.DAT", "123");
  s.dir().Write("CATALOG.DAT", "");
  s.dir().Write("NOTES.TXT", "");
  EXPECT_EQ(FileExists(p, "*.DAT"), -1);
  EXPECT_EQ(FileExists(p, "*.XYZ"), 0);
  EXPECT_EQ(FileExists(p, ""), 0);
  EXPECT_EQ(FileExists(p, std::string(65, 'A')), 0);
  EXPECT_EQ(FileExists(p, "Q:\\*.DAT"), 0);  // a drive not ready finds nothing
  EXPECT_EQ(CountMatches(p, "*.DAT"), 2);
  // Element 0 is the pattern and the others are slots of 12 characters to fill. Names are padded
  // to that width, and the slot without a match stays blank.
  std::vector<std::string> names = {"*.DAT", std::string(12, ' '), std::string(12, ' '), std::string(12, ' ')};
  ReadDirectory(p, names);
  EXPECT_EQ(names[1], "BOOKS.DAT   ");
  EXPECT_EQ(names[2], "CATALOG.DAT ");
  EXPECT_EQ(names[3], std::string(12, ' '));
  std::vector<std::string> short1 = {"*.DAT", std::string(12, ' '), ""};
  ReadDirectory(p, short1);  // stops at the element shorter than 12
  EXPECT_EQ(short1[2], "");
  EXPECT_EQ(FileSize(p, "BOOKS.DAT"), 3);
  EXPECT_EQ(FileSize(p, "NONE.DAT"), -1);
  // Unlike the yes and no routines, DeleteFile gives 0 for success and -1 for failure, as the
  // second try on the same file shows.
  EXPECT_EQ(DeleteFile(p, "NOTES.TXT"), 0);
  EXPECT_EQ(DeleteFile(p, "NOTES.TXT"), -1);
  EXPECT_EQ(DeleteFile(p, ""), -1);
  EXPECT_EQ(CurrentDrive(p), 'C');
  // The search runs down from the given index to the last element that is not empty: from 4 it
  // passes the empty ones and stops at 1, while from 2 it stops at once and never sees "d".
  EXPECT_EQ(LastUsed(4, {"a", "b", "", "", ""}), 1);
  EXPECT_EQ(LastUsed(2, {"a", "b", "c", "d"}), 2);
  std::string t = "Mixed Case 1";
  UpperCase(t);
  EXPECT_EQ(t, "MIXED CASE 1");
  LowerCase(t);
  EXPECT_EQ(t, "mixed case 1");
  EXPECT_EQ(PrinterReady(p, 1), -1);
  EXPECT_EQ(PrinterReady(p, 2), 0);
}

}  // namespace
}  // namespace zeb
