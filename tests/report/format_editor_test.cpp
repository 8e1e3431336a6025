// The " SET REPORT FORMAT " editor, driven by keys and clicks.
#include <gtest/gtest.h>

#include "report/report.h"
#include "report/report_fixture.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"

namespace zeb {
namespace {

using test::FmtItemRecord;
using test::FmtTitlesRecord;
using test::HeadlessSession;
using test::Int16At;
namespace keys = test::keys;

// Runs the report format editor on a small catalog named BOOKS, checking the screen while it runs
// and the 12-byte records of the .FMT file. A test writes the catalog and perhaps a format file,
// queues keys, clicks and checks, and then RunEditor plays them in order. Report row r is drawn on
// screen row r + 1, and the lower frame follows the last report row. Edits live in memory until F5
// or the titles toggle writes them, so several tests compare the file with what the screen or the
// Program shows.
KeyEvent Fn(int n) { return keys::F(n); }

// BOOKS: line 1 NAME (10), line 2 unused (0), line 3 PRICE (10), line 4
// AUTHOR (20).
void WriteBooks(HeadlessSession& s, const std::string& formatName = "") {
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  test::WriteCatalog(s.dir(), "BOOKS", {10, 0, 10, 20}, {"NAME", "UNUSED", "PRICE", "AUTHOR"}, {2, 2, 4, 2});
  if (!formatName.empty()) {
    std::string set = s.dir().Read("BOOKS.SET");
    // Record n starts at (n - 1) * 16, so record 22 covers bytes 336 to 351. The file must be that
    // long first, since replace throws when its position lies past the end.
    set.resize(22 * 16, '\0');
    // The name is cut or padded to 14 characters, which with the two-byte number fills the 16-byte
    // record exactly.
    std::string r22 = formatName;
    r22.resize(14, ' ');
    set.replace(21 * 16, 16, r22 + test::Int16Bytes(2));
    s.dir().Write("BOOKS.SET", set);
  }
}

// A format file: rows, titles flag, and (item, length, row, column) of the
// placed items; other items get length 1.
std::string FmtFile(int rows, int titles, const std::vector<std::array<int, 4>>& placed) {
  // Items count from 1 to 22 and index the array directly; element 0 is never written out.
  std::array<std::array<int, 3>, 23> items{};
  for (auto& it : items) it = {1, 0, 0};
  for (const auto& p : placed) items[static_cast<size_t>(p[0])] = {p[1], p[2], p[3]};
  std::string bytes;
  for (int i = 1; i <= 22; ++i) {
    const auto& it = items[static_cast<size_t>(i)];
    bytes += FmtItemRecord(it[0], it[1], it[2], rows);
  }
  // The 23rd record holds the titles flag and repeats the row and column of item 22. The whole
  // file is 23 * 12 = 276 bytes.
  const auto& e = items[22];
  return bytes + FmtTitlesRecord(titles, e[1], e[2], rows);
}

// The after callback gets the Program once the editor has ended but before it is destroyed, the
// one moment when the layout in memory can be checked.
bool RunEditor(HeadlessSession& s, const std::function<void(Program&)>& after = {}) {
  return s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    test::DefineFunctionKeys(p);
    prog.state.BeepOn = 1;
    test::OpenCatalog(prog, "BOOKS");
    LoadReportFormat(prog);
    ReportFormatEditor(prog);
    // The default is an empty std::function, and calling that would throw.
    if (after) after(prog);
  });
}

TEST(FormatEditor, NewFormatShowsAnEmptyLayoutAndSavesTwentyThreeRecords) {
  HeadlessSession s;
  WriteBooks(s, "FRESH");
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 1, 9), std::string(9, '\xB1'));
    EXPECT_EQ(s.Text(1, 10, 19), " SET REPORT FORMAT ");
    EXPECT_EQ(s.Text(1, 40, 16), "   no titles    ");
    EXPECT_EQ(s.Text(1, 60, 8), " ROW  1 ");
    EXPECT_EQ(s.Text(1, 71, 9), " COL   1 ");
    EXPECT_EQ(s.Text(2, 1, 80), std::string(80, ' '));
    EXPECT_EQ(s.Text(3, 1, 80), std::string(80, '\xB1'));  // one report row
    EXPECT_EQ(s.Text(24, 1, 24), " F2 [NAME           10] ");
    EXPECT_EQ(s.Text(24, 26, 10), " F3 - SET ");
    EXPECT_EQ(s.Text(24, 37, 17), " F4 - SET LENGTH ");
    EXPECT_EQ(s.Text(24, 55, 12), " F8 - CLEAR ");
    EXPECT_EQ(s.Text(24, 68, 13), " F9 - DELETE ");
    EXPECT_EQ(s.Text(25, 1, 11), " F5 - SAVE ");
    EXPECT_EQ(s.Text(25, 15, 25), " F6 - RPRT LENGTH [  1 ] ");
    EXPECT_EQ(s.Text(25, 42, 26), " F7 - FORMAT [ FRESH    ] ");
    EXPECT_EQ(s.Text(25, 69, 12), " F10 - EXIT ");
    EXPECT_EQ(s.Attr(25, 1), 0x70);
    EXPECT_EQ(s.dir().Read("FRESH.FMT").size(), 0u);  // opened empty, not written
  });
  s.Press(Fn(5)).Check([&] { EXPECT_EQ(s.dir().Read("FRESH.FMT").size(), 276u); });
  s.Press(keys::Esc);
  RunEditor(s);
  const std::string bytes = s.dir().Read("FRESH.FMT");
  ASSERT_EQ(bytes.size(), 276u);
  const int widths[] = {10, 0, 10, 20};
  for (int i = 1; i <= 21; ++i)
    EXPECT_EQ(bytes.substr(static_cast<size_t>(i - 1) * 12, 12), FmtItemRecord(i <= 4 ? widths[i - 1] : 0, 0, 0, 1))
        << i;
  // Item 22, the entry number, starts with length 8 although no catalog line describes it.
  EXPECT_EQ(bytes.substr(21 * 12, 12), FmtItemRecord(8, 0, 0, 1));
  EXPECT_EQ(bytes.substr(22 * 12, 12), FmtTitlesRecord(0, 0, 0, 1));
}

// Row 23 says that reports use the standard layout while no item is
// placed; placing one takes the note away, deleting it brings it back; an
// item placed beyond the report rows prints nothing and counts as none.
TEST(FormatEditor, TheStandardLayoutNoteWhileNoItemIsPlaced) {
  const std::string note = " REPORTS USE THE STANDARD LAYOUT UNTIL AN ITEM IS PLACED ";
  HeadlessSession s;
  WriteBooks(s, "FRESH");
  s.Check([&] {
    EXPECT_EQ(s.Text(23, 12, 57), note);
    EXPECT_EQ(s.Attr(23, 12), 0x70);
    EXPECT_EQ(s.Text(23, 1, 11), std::string(11, ' '));
  });
  // A fresh editor stands on NAME at row 1, column 1, so F3 alone places it there.
  s.Press(Fn(3)).Check([&] {
    EXPECT_EQ(s.Text(2, 1, 4), "NAME");
    EXPECT_EQ(s.Text(23, 1, 80), std::string(80, ' '));
  });
  s.Press(Fn(9)).Check([&] { EXPECT_EQ(s.Text(23, 12, 57), note); });
  // 21 report rows: the lower frame is row 23; the note is written over it
  // and the frame comes back once an item is placed.
  s.Press(Fn(6)).Type("21").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(23, 12, 57), note);
    EXPECT_EQ(s.Text(23, 1, 11), std::string(11, '\xB1'));
  });
  // With 21 report rows the lower frame falls on screen row 23, so the row must come back as frame
  // characters and not as blanks.
  s.Press(Fn(3)).Check([&] { EXPECT_EQ(s.Text(23, 1, 80), std::string(80, '\xB1')); });
  s.Press(keys::Esc);
  RunEditor(s);
  EXPECT_EQ(s.dir().Read("FRESH.FMT").size(), 0u);  // nothing saved
}

// Items 5 to 21 have no width either, so F2 goes 1, 3, 4, 22 and back to 1, and F1 goes the other
// way.
TEST(FormatEditor, ItemKeysSkipLinesWithoutWidth) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.Press(Fn(2)).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "PRICE          10"); });  // line 2 skipped
  s.Press(Fn(2)).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "AUTHOR         20"); });
  s.Press(Fn(2)).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "ENTRY NUMBER    8"); });
  s.Press(Fn(2)).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "NAME           10"); });  // after 22 comes 1
  s.Press(Fn(1)).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "ENTRY NUMBER    8"); });  // before 1 comes 22
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(FormatEditor, PlacingReservesCellsAndRefusesOverlaps) {
  HeadlessSession s;
  WriteBooks(s, "F");
  // NAME at column 10 with length 5: cells 10..15.
  for (int k = 0; k < 9; ++k) s.Press(keys::Right);
  // F4 changes the length of the current item before it is placed; the catalog width of 10 is just
  // the starting value.
  s.Press(Fn(4)).Type("5").Press(keys::Enter);
  s.Press(Fn(3)).Check([&] {
    // The title is filled up with asterisks to length 5. The sixth cell is reserved as well but
    // stays blank, which keeps a gap before the next item.
    EXPECT_EQ(s.Text(2, 10, 6), "NAME* ");
    EXPECT_EQ(s.Text(24, 6, 17), "NAME            5");
  });
  // PRICE with length 7 at column 3 (cells 3..10) is refused with a beep.
  s.Press(Fn(2)).Press(Fn(4)).Type("7").Press(keys::Enter);
  s.Press(keys::Enter);  // back to column 1 (one report row: the same row)
  // Two steps from column 1 lead to column 3, where cells 3 to 10 would run into NAME's first cell
  // at column 10.
  s.Press(keys::Right).Press(keys::Right);
  int beeps = 0;
  // The count has to be taken while the session runs, just before F3, so that the next check sees
  // this key's beep alone.
  s.Check([&] { beeps = s.backend().beeps; });
  s.Press(Fn(3)).Check([&] {
    EXPECT_EQ(s.backend().beeps, beeps + 1);
    EXPECT_EQ(s.Text(2, 3, 7), "       ");
  });
  // At column 16 it fits.
  for (int k = 0; k < 13; ++k) s.Press(keys::Right);
  // 3 + 13 = 16, the first column after NAME's reserved cells 10 to 15.
  s.Check([&] { EXPECT_EQ(s.Text(1, 71, 9), " COL  16 "); });
  s.Press(Fn(3)).Check([&] {
    EXPECT_EQ(s.backend().beeps, beeps + 1);
    EXPECT_EQ(s.Text(2, 10, 13), "NAME* PRICE**");
  });
  s.Press(Fn(5)).Press(keys::Esc);
  RunEditor(s);
  const std::string bytes = s.dir().Read("F.FMT");
  EXPECT_EQ(bytes.substr(0, 12), FmtItemRecord(5, 1, 10, 1));
  // Item 3 starts at byte 2 * 12 = 24. The refused attempt at column 3 has left no trace in it.
  EXPECT_EQ(bytes.substr(24, 12), FmtItemRecord(7, 1, 16, 1));
}

TEST(FormatEditor, ItemShownAsTitleAndAsterisks) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(2, 0, {{1, 10, 2, 5}, {4, 3, 1, 70}}));
  s.Check([&] {
    // Report row 2 is screen row 3, and the four-letter title is filled to length 10.
    EXPECT_EQ(s.Text(3, 5, 10), "NAME******");
    // A title longer than its item is cut, here AUTHOR to 3 characters.
    EXPECT_EQ(s.Text(2, 70, 3), "AUT");
    EXPECT_EQ(s.Text(4, 1, 80), std::string(80, '\xB1'));
  });
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(FormatEditor, TitlesToggleGrowsAndShrinksTheLengths) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(1, 0, {{3, 10, 1, 1}}));
  // The toggle writes the file at once, without F5, which is why the file can be read inside the
  // check.
  s.Press(keys::Ctrl('t')).Check([&] {
    EXPECT_EQ(s.Text(1, 40, 16), " include titles ");
    const std::string bytes = s.dir().Read("F.FMT");
    // The length sits at byte 2 of an item's record. Turning titles on adds 16, from 10 to 26, and
    // turning them off takes the same 16 away.
    EXPECT_EQ(Int16At(bytes, 2 * 12 + 2), 26);
    // Byte 2 of the 23rd record is the titles flag.
    EXPECT_EQ(Int16At(bytes, 22 * 12 + 2), 1);
  });
  s.Press(keys::Ctrl('t')).Check([&] {
    EXPECT_EQ(s.Text(1, 40, 16), "   no titles    ");
    const std::string bytes = s.dir().Read("F.FMT");
    EXPECT_EQ(Int16At(bytes, 2 * 12 + 2), 10);
    EXPECT_EQ(Int16At(bytes, 22 * 12 + 2), 0);
  });
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(FormatEditor, FewerReportRowsHideItemsUntilTheyComeBack) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(3, 0, {{1, 4, 1, 1}, {3, 5, 3, 20}}));
  s.Check([&] {
    EXPECT_EQ(s.Text(4, 20, 5), "PRICE");
    EXPECT_EQ(s.Text(5, 1, 3), "\xB1\xB1\xB1");
  });
  // With two rows the lower frame moves up from screen row 5 to row 4, and its old row must be
  // blanked.
  s.Press(Fn(6)).Type("2").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(4, 1, 80), std::string(80, '\xB1'));  // the new lower frame covers row 3
    EXPECT_EQ(s.Text(5, 1, 80), std::string(80, ' '));
    EXPECT_EQ(s.Text(2, 1, 4), "NAME");
    EXPECT_EQ(s.Text(25, 35, 2), " 2");
  });
  s.Press(Fn(5)).Check([&] {
    const std::string bytes = s.dir().Read("F.FMT");
    // The record says row 3 of a report with 2 rows: a hidden item is saved unchanged, so raising
    // the row count can show it again.
    EXPECT_EQ(bytes.substr(24, 12), FmtItemRecord(5, 3, 20, 2));  // kept, with its place
  });
  s.Press(Fn(6)).Type("3").Press(keys::Enter).Check([&] { EXPECT_EQ(s.Text(4, 20, 5), "PRICE"); });
  s.Press(Fn(5)).Check([&] { EXPECT_EQ(s.Text(4, 20, 5), "PRICE"); });
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(FormatEditor, EscLeavesTheFileButKeepsTheEditedLayout) {
  HeadlessSession s;
  WriteBooks(s, "F");
  const std::string original = FmtFile(1, 0, {{1, 4, 1, 1}});
  s.dir().Write("F.FMT", original);
  s.Press(Fn(9));  // NAME is the current item: deleted
  // PRICE can take this spot because deleting NAME freed its cells.
  s.Press(Fn(2)).Press(Fn(3));  // PRICE at row 1 column 1
  s.Press(keys::Esc);
  // The edited layout stays the current one in the Program after Esc, while the file still holds
  // the old bytes.
  RunEditor(s, [&](Program& prog) {
    const ReportFormat& f = CurrentReportFormat(prog);
    EXPECT_FALSE(f.items[1].placed());
    EXPECT_EQ(f.items[3].row, 1);
    EXPECT_EQ(f.items[3].column, 1);
  });
  EXPECT_EQ(s.dir().Read("F.FMT"), original);
}

TEST(FormatEditor, EscDuringDigitEntryEndsWithoutWriting) {
  // F4 asks for a length and F6 for the number of report rows.
  for (int key : {4, 6}) {
    HeadlessSession s;
    WriteBooks(s, "F");
    const std::string original = FmtFile(1, 0, {{1, 4, 1, 1}});
    s.dir().Write("F.FMT", original);
    // No Enter follows the digit, and a single Esc leaves both the entry and the editor.
    s.Press(Fn(key)).Type("3").Press(keys::Esc);
    EXPECT_TRUE(RunEditor(s)) << key;
    EXPECT_EQ(s.dir().Read("F.FMT"), original) << key;
  }
}

TEST(FormatEditor, ClearEmptiesTheLayout) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(2, 0, {{1, 4, 1, 1}, {22, 5, 2, 30}}));
  s.Press(Fn(8)).Check([&] {
    EXPECT_EQ(s.Text(2, 1, 80), std::string(80, ' '));
    EXPECT_EQ(s.Text(3, 1, 80), std::string(80, ' '));
  });
  s.Press(Fn(3)).Check([&] { EXPECT_EQ(s.Text(2, 1, 4), "NAME"); });  // cells are free again
  s.Press(keys::Esc);
  // Item 22 is checked because NAME was placed again after the clear; row 0 and column 0 mean not
  // placed.
  RunEditor(s, [&](Program& prog) {
    const ReportFormat& f = CurrentReportFormat(prog);
    EXPECT_EQ(f.items[22].row, 0);
    EXPECT_EQ(f.items[22].column, 0);
  });
}

TEST(FormatEditor, CursorKeysWrapAndShiftTheView) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(3, 0, {{4, 20, 1, 75}}));
  // With three report rows, Up from row 1 wraps to row 3 and Down wraps back to row 1.
  s.Press(keys::Up).Check([&] { EXPECT_EQ(s.Text(1, 60, 8), " ROW  3 "); });
  s.Press(keys::Down).Check([&] { EXPECT_EQ(s.Text(1, 60, 8), " ROW  1 "); });
  s.Press(keys::Enter).Check([&] { EXPECT_EQ(s.Text(1, 60, 8), " ROW  2 "); });
  s.Check([&] { EXPECT_EQ(s.Text(2, 75, 5), "AUTHO"); });  // cut at screen column 79
  for (int k = 0; k < 78; ++k) s.Press(keys::Right);
  s.Check([&] { EXPECT_EQ(s.Text(1, 71, 9), " COL  79 "); });
  s.Press(keys::Right).Check([&] {
    EXPECT_EQ(s.Text(1, 71, 9), " COL  80 ");  // view 40, cursor at screen column 40
    EXPECT_EQ(s.platform().screen().cursor(-1).column, 40);
    // The shown column is the report column less the view: 75 - 40 = 35.
    EXPECT_EQ(s.Text(2, 35, 20), "AUTHOR**************");
  });
  // The view moves to 80 and the cursor keeps screen column 40, giving column 120. AUTHOR covers
  // columns 75 to 94, so 81 to 94 remain as 14 asterisks.
  s.Press(keys::CtrlRight).Check([&] {
    EXPECT_EQ(s.Text(1, 71, 9), " COL 120 ");
    EXPECT_EQ(s.Text(2, 1, 15), std::string(14, '*') + " ");
  });
  // Six more steps would take the view from 80 to 320. It stops at 230, and 230 + 40 gives column
  // 270.
  for (int k = 0; k < 6; ++k) s.Press(keys::CtrlRight);
  s.Check([&] { EXPECT_EQ(s.Text(1, 71, 9), " COL 270 "); });  // the view stops at 230
  // From view 230, Left comes back 40 at a time, down to view 0.
  for (int v = 0; v < 6; ++v)
    for (int k = 0; k < 40; ++k) s.Press(keys::Left);
  // Every 40 presses use up the screen columns and shift the view: 230, 190, 150, 110, 70, 30, 0.
  // The last shift is cut short at 0 and puts the cursor back at screen column 40, so it goes from
  // column 31 to 40.
  s.Check([&] { EXPECT_EQ(s.Text(1, 71, 9), " COL  40 "); });
  // At view 0 there is nothing further left, so neither the view nor the cursor moves.
  s.Press(keys::CtrlLeft).Check([&] { EXPECT_EQ(s.Text(1, 71, 9), " COL  40 "); });
  s.Press(keys::Esc);
  RunEditor(s);
}

TEST(FormatEditor, MouseOnTheBarsAndTheLayout) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.dir().Write("F.FMT", FmtFile(3, 0, {}));
  // Each click is followed by a key the editor ignores, so that the screen
  // is read after the click's pause.
  const KeyEvent none = keys::Char('z');
  // Screen row 3 is report row 2, and with the view at 0 the screen column is the report column.
  s.Check([] {}).Click(3, 12).Press(none).Check([&] {
    EXPECT_EQ(s.Text(1, 60, 8), " ROW  2 ");
    EXPECT_EQ(s.Text(1, 71, 9), " COL  12 ");
  });
  s.Click(20, 5).Press(none).Check([&] { EXPECT_EQ(s.Text(1, 60, 8), " ROW  3 "); });  // brought into the area
  // PRICE shows length 1, the value FmtFile gives to items that are not placed.
  s.Click(24, 24).Press(none).Check([&] { EXPECT_EQ(s.Text(24, 6, 17), "PRICE           1"); });  // F2
  // The item lands where the previous layout click left the cursor, at row 3, column 5, which is
  // screen row 4.
  s.Click(24, 30).Press(none).Check([&] { EXPECT_EQ(s.Text(4, 5, 2), "P "); });                // F3
  // Column 13 lies past the F5 label, which ends at column 11, and still counts as F5.
  s.Click(25, 13).Press(none);                                                                      // F5
  // Byte 4 of the record is the row, so a 3 here proves that the click on F5 saved the placement.
  s.Check([&] { EXPECT_EQ(Int16At(s.dir().Read("F.FMT"), 2 * 12 + 4), 3); });
  // Falls on the F10 - EXIT label, which covers columns 69 to 80.
  s.Check([] {}).Click(25, 75);  // ends the editor
  EXPECT_TRUE(s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    test::DefineFunctionKeys(p);
    test::OpenCatalog(prog, "BOOKS");
    LoadReportFormat(prog);
    ReportFormatEditor(prog);
  }));
}

TEST(FormatEditor, RightButtonEndsWithoutWriting) {
  HeadlessSession s;
  WriteBooks(s, "F");
  s.Press(Fn(3)).Check([] {}).Click(10, 10, 2);
  EXPECT_TRUE(RunEditor(s));
  // F3 had placed an item, so the empty file shows that leaving by the right button drops the edit
  // from disk.
  EXPECT_EQ(s.dir().Read("F.FMT").size(), 0u);
}

TEST(FormatEditor, WithoutACatalogFormat) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  // A catalog without a single line has nothing to place, so the editor shows a message instead of
  // its layout.
  test::WriteCatalog(s.dir(), "BOOKS", {}, {}, {});
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 10, 39), "A CATALOG FORMAT MUST BE SETUP BEFORE A");
    EXPECT_EQ(s.Text(12, 10, 28), "REPORT FORMAT CAN BE CREATED");
    EXPECT_EQ(s.Text(14, 10, 17), " Push any key... ");
  });
  // One key is enough to end the run; the editor proper never opens, so no Esc is queued.
  s.Press(keys::Char('x'));
  EXPECT_TRUE(RunEditor(s));
}

}  // namespace
}  // namespace zeb
