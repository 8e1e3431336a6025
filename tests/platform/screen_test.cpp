// The text screen's change count, its scrolling, and drawing put off until
// the screen is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;

TEST(Screen, WritingWhatIsThereAlreadyIsNoChange) {
  TextScreen s;
  s.Put(0, 3, 5, Cell{'A', 0x1E});
  s.SetCursor(0, 3, 16);
  s.SetCursorShape(6, 7);
  s.SetCursorVisible(true);
  // Read after the setup, so that only the repeated calls below are measured.
  const uint64_t g = s.generation();
  // What an idle main loop does on every round.
  for (int round = 0; round < 3; ++round) {
    s.SetCursor(0, 3, 16);
    s.SetCursorShape(6, 7);
    s.SetCursorVisible(true);
    s.Put(0, 3, 5, Cell{'A', 0x1E});
    s.PutChar(0, 3, 5, 'A');
    s.PutAttr(0, 3, 5, 0x1E);
  }
  EXPECT_EQ(s.generation(), g);
  // Each real change counts.
  const struct {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*change)(TextScreen&);
  } changes[] = {
      {"cell", [](TextScreen& t) { t.Put(0, 3, 5, Cell{'B', 0x1E}); }},
      {"character", [](TextScreen& t) { t.PutChar(0, 3, 5, 'C'); }},
      {"attribute", [](TextScreen& t) { t.PutAttr(0, 3, 5, 0x70); }},
      {"cursor", [](TextScreen& t) { t.SetCursor(0, 4, 16); }},
      {"shape", [](TextScreen& t) { t.SetCursorShape(0, 7); }},
      {"visibility", [](TextScreen& t) { t.SetCursorVisible(false); }},
  };
  for (const auto& c : changes) {
    // The changes pile up on one screen, so the count is read anew for each, and each must differ
    // from what the previous one left.
    const uint64_t before = s.generation();
    c.change(s);
    EXPECT_GT(s.generation(), before) << c.what;
  }
}

TEST(Screen, ScrollUpMovesRowsAndBlanksTheFreedCharacters) {
  TextScreen s;
  // Each row carries its own number as attribute, and the letters vary by row and column, so a
  // cell moved to the wrong place shows up.
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col)
      s.Put(1, row, col, Cell{static_cast<uint8_t>('A' + (row * 7 + col) % 26), static_cast<uint8_t>(row)});
  // The copy must be taken before the scroll. Its rows are then filled from the top down, so row +
  // 2 is read before it is overwritten.
  TextScreen want = s;
  // The rectangle rows 3..20, columns 2..79, up by two, cell by cell.
  for (int row = 3; row <= 18; ++row)
    for (int col = 2; col <= 79; ++col) want.Put(1, row, col, want.Get(1, row + 2, col));
  // Only the characters are blanked; the freed rows keep their attributes.
  for (int row = 19; row <= 20; ++row)
    for (int col = 2; col <= 79; ++col) want.PutChar(1, row, col, ' ');
  const uint64_t g = s.generation();
  s.ScrollUp(1, 3, 20, 2, 79, 2);
  EXPECT_EQ(s.page(1), want.page(1));
  EXPECT_EQ(s.generation(), g) << "page 1 is not shown";
  s.SetVisualPage(1);
  // Read after the page switch, so that a rise can only come from the scroll.
  const uint64_t shown = s.generation();
  s.ScrollUp(1, 1, 25, 1, 80, 30);  // more lines than rows: all blank
  EXPECT_GT(s.generation(), shown);
  EXPECT_EQ(s.RowText(1, 1), std::string(80, ' '));
  // Row 1 was filled with attribute 1 and keeps it, even though all its text is gone.
  EXPECT_EQ(s.AttrAt(1, 1, 1), 1);
}

TEST(LateDraw, DrawsOnlyWhenTheScreenIsShownOrAtOnceWhenAsked) {
  HeadlessSession s;
  s.Run([&](Platform& p) {
    std::vector<std::string> drawn;
    // The callbacks capture this by reference and so show its value when they run, not when Mark
    // was called.
    int value = 0;
    {
      LateDraw outer(p, [&] { drawn.push_back("outer " + std::to_string(value)); });
      {
        LateDraw inner(p, [&] { drawn.push_back("inner " + std::to_string(value)); });
        for (value = 1; value <= 1000; ++value) inner.Mark();
        // The loop leaves 1001 behind.
        value = 1000;
        EXPECT_TRUE(drawn.empty()) << "drawn before the screen was shown";
        p.Flush();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], "inner 1000");
        p.Flush();
        EXPECT_EQ(drawn.size(), 1u) << "nothing changed, nothing drawn";
        outer.Mark();
        inner.Mark();
        // Now draws inner alone; outer stays pending until the next Flush.
        inner.Now();
        EXPECT_EQ(drawn.back(), "inner 1000");
        p.Flush();
        EXPECT_EQ(drawn.back(), "outer 1000");
        value = 7;
        inner.Mark();
      }
      // The end draws what is still pending; the outer one stays open.
      EXPECT_EQ(drawn.back(), "inner 7");
      outer.Mark();
      p.Flush();
      EXPECT_EQ(drawn.back(), "outer 7");
      // The five are inner 1000 from Flush, inner 1000 from Now, outer 1000, inner 7 at the end of
      // its scope, and outer 7.
      EXPECT_EQ(drawn.size(), 5u);
    }
    p.Flush();
    EXPECT_EQ(drawn.size(), 5u) << "a late draw ended is not called again";
  });
}

// Every CP437 code written to a cell reads back as that code, takes one
// column, and shows as the text the screen showed when cells held bytes.
TEST(ScreenCells, EveryCp437CodeReadsBackAndShowsAsBefore) {
  TextScreen s;
  std::string before;
  for (int code = 0; code < 256; ++code) {
    const int row = code / kScreenColumns + 1, column = code % kScreenColumns + 1;
    s.Put(0, row, column, Cell{static_cast<uint8_t>(code), 0x07});
    EXPECT_EQ(s.Get(0, row, column).Cp437(), code) << code;
    if (code > 0) {
      EXPECT_EQ(CharacterWidth(kCp437Characters[static_cast<size_t>(code)]), 1) << code;
    }
    before += Cp437ToUtf8(static_cast<uint8_t>(code));
  }
  // The same bytes written through PutChar over another attribute.
  TextScreen t;
  for (int code = 0; code < 256; ++code) t.PutChar(0, code / kScreenColumns + 1, code % kScreenColumns + 1, static_cast<uint8_t>(code));
  EXPECT_EQ(t.page(0), s.page(0));
  std::string shown;
  for (int row = 1; row <= 4; ++row) shown += s.RowText(0, row);
  // Rows 1-3 hold codes 0-239, row 4 codes 240-255 and 64 blanks.
  EXPECT_EQ(shown, before + std::string(64, ' '));
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  std::string cellsText;
  for (int row = 1; row <= 4; ++row) cellsText += s.CellsText(0, row, 1, row < 4 ? 80 : 16);
  EXPECT_EQ(cellsText, bytes);
}

TEST(ScreenCells, CellsHoldUnicodeCharacters) {
  TextScreen s;
  s.Put(0, 2, 1, Cell{U'ř', 0x1E});
  s.Put(0, 2, 2, Cell{U'é', 0x1E});  // CP437 has it: 130
  s.PutCharacter(0, 2, 3, U'Ж');
  s.Put(0, 2, 4, Cell{U'界', 0x1E});
  s.Put(0, 2, 5, Cell{kWideTail, 0x1E});
  EXPECT_EQ(s.Get(0, 2, 1).Cp437(), -1);
  EXPECT_EQ(s.Get(0, 2, 2).Cp437(), 130);
  EXPECT_EQ(s.Get(0, 2, 3).attr, 7) << "PutCharacter keeps the attribute";
  EXPECT_EQ(s.Get(0, 2, 5).Cp437(), -1);
  EXPECT_EQ(s.CellsText(0, 2, 1, 6), "ř\x82Ж界 ");
  EXPECT_EQ(s.RowText(0, 2), "řéЖ界" + std::string(75, ' '));
  const uint64_t g = s.generation();
  s.PutCharacter(0, 2, 3, U'Ж');
  EXPECT_EQ(s.generation(), g) << "the same character again is no change";
}

TEST(ScreenCells, WidthsAndComposition) {
  const struct {
    char32_t c;
    int width;
  } widths[] = {
      {U'A', 1}, {U'ř', 1}, {U'ł', 1}, {U'Ø', 1}, {U'ğ', 1}, {U'ı', 1}, {U'ễ', 1}, {U'Ω', 1}, {U'Ж', 1},
      {U'─', 1}, {U'░', 1}, {U'☺', 1}, {U'界', 2}, {U'한', 2}, {U'Ａ', 2}, {U'😀', 2}, {0x0301, 0},
      {0x200B, 0}, {0x07, 0}, {0x9B, 0}, {kWideTail, 0},
  };
  for (const auto& w : widths) EXPECT_EQ(CharacterWidth(w.c), w.width) << static_cast<uint32_t>(w.c);
  const struct {
    char32_t base, mark, composed;
  } pairs[] = {
      {U'e', 0x0302, U'ê'}, {U'ê', 0x0303, U'ễ'}, {U'u', 0x0303, U'ũ'}, {U'r', 0x030C, U'ř'},
      {U'A', 0x030A, U'Å'}, {U'c', 0x0327, U'ç'}, {U'x', 0x0301, 0}, {U'界', 0x0301, 0},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(ComposeCharacters(p.base, p.mark), p.composed) << static_cast<uint32_t>(p.base) << "+" << static_cast<uint32_t>(p.mark);
}

// What a row shows: a double-width character and its tail as one, and
// every broken pair shown so that the row keeps its 80 columns.
TEST(ScreenCells, ShowRowKeepsTheGrid) {
  const char32_t T = kWideTail, R = kReplacementCharacter;
  const struct {
    const char* what;
    std::u32string cells;  // from column 1 (with "x" at column 80 when given)
    bool atColumn80;
    std::u32string shown;  // what the same columns show, with wide characters allowed
    std::u32string narrow;  // and on a terminal without them
  } cases[] = {
      {"a pair", {U'a', U'界', T, U'b'}, false, {U'a', U'界', T, U'b'}, {U'a', R, U' ', U'b'}},
      {"two pairs", {U'界', T, U'😀', T}, false, {U'界', T, U'😀', T}, {R, U' ', R, U' '}},
      {"a lead without its tail", {U'界', U'b'}, false, {R, U'b'}, {R, U'b'}},
      {"a tail without its lead", {U'a', T, U'b'}, false, {U'a', U' ', U'b'}, {U'a', U' ', U'b'}},
      {"a tail after a tail", {U'界', T, T}, false, {U'界', T, U' '}, {R, U' ', U' '}},
      {"code 0 and a control", {0, 0x1B, U'a'}, false, {U' ', R, U'a'}, {U' ', R, U'a'}},
      {"a lone combining mark", {0x0301, U'a'}, false, {R, U'a'}, {R, U'a'}},
      {"a lead at column 80", {U'界'}, true, {R}, {R}},
  };
  for (const auto& c : cases) {
    RowCells row;
    const size_t first = c.atColumn80 ? kScreenColumns - c.cells.size() : 0;
    for (size_t i = 0; i < c.cells.size(); ++i) row[first + i] = Cell{c.cells[i], static_cast<uint8_t>(0x10 + i)};
    for (const bool wide : {true, false}) {
      ShownRow out;
      ShowRow(row, wide, out);
      const std::u32string& want = wide ? c.shown : c.narrow;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(out[first + i].character), static_cast<uint32_t>(want[i]))
            << c.what << (wide ? "" : " (narrow)") << ", cell " << i;
        const size_t attrOf = want[i] == T ? i - 1 : i;  // a tail shows in its lead's attribute
        EXPECT_EQ(out[first + i].attr, 0x10 + attrOf) << c.what << ", cell " << i;
      }
      for (size_t i = 0; i < kScreenColumns; ++i) {
        if (i < first || i >= first + want.size()) {
          EXPECT_EQ(out[i].character, U' ') << c.what << ", column " << i + 1;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeb
