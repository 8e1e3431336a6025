// The text screen's change count, its scrolling, and drawing put off until
// the screen is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace zeb
