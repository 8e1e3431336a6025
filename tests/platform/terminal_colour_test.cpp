/*
 * Checks how DOS text attributes become terminal styles in each colour mode, how the number of
 * colours selects that mode, and how the message for a small terminal reads. Styles are built by
 * Style or Mono and compared through Describe, so a failure names the colours and flags on both
 * sides.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"

namespace zeb {
namespace {

std::string Describe(const TermStyle& s) {
  std::string out = "fg " + std::to_string(s.fg) + " bg " + std::to_string(s.bg);
  if (s.bold) out += " bold";
  if (s.blink) out += " blink";
  if (s.reverse) out += " reverse";
  if (s.underline) out += " underline";
  if (s.hidden) out += " hidden";
  return out;
}

// The fields not set here, reverse, underline and hidden, keep the defaults of TermStyle.
TermStyle Style(int fg, int bg, bool bold = false, bool blink = false) {
  TermStyle s;
  s.fg = fg;
  s.bg = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}

// Sets no colours: a monochrome result must leave fg and bg at their defaults to match. Note that
// hidden comes before blink in the arguments.
TermStyle Mono(bool bold, bool reverse, bool underline, bool hidden = false, bool blink = false) {
  TermStyle s;
  s.bold = bold;
  s.reverse = reverse;
  s.underline = underline;
  s.hidden = hidden;
  s.blink = blink;
  return s;
}

// The unnamed namespace keeps this type and Describe apart from those of the same name in the key
// parser's tests.
struct Case {
  // Bits 0-2 are the foreground, bit 3 bright, bits 4-6 the background, bit 7 blink. 0x9E is
  // blink, background 1 and foreground 14; with the red and blue bits swapped, 1 becomes 4 and 6
  // becomes 3, plus 8 for bright: Style(11, 4, false, true). With 8 colours the bright bit turns
  // into bold instead, so 0xC9 gives foreground 4 on 1, bold and blinking.
  int attr;
  ColourMode mode;
  TermStyle want;
};

TEST(TerminalColours, DosAttributesAsTerminalStyles) {
  const Case cases[] = {
      // 16 colours: red and blue swap, bright foregrounds are ANSI 8-15.
      {0x07, ColourMode::kColour16, Style(7, 0)},
      {0x01, ColourMode::kColour16, Style(4, 0)},    // blue
      {0x04, ColourMode::kColour16, Style(1, 0)},    // red
      {0x02, ColourMode::kColour16, Style(2, 0)},    // green
      {0x03, ColourMode::kColour16, Style(6, 0)},    // cyan
      {0x05, ColourMode::kColour16, Style(5, 0)},    // magenta
      {0x06, ColourMode::kColour16, Style(3, 0)},    // brown as ANSI yellow
      {0x0E, ColourMode::kColour16, Style(11, 0)},   // yellow
      {0x0C, ColourMode::kColour16, Style(9, 0)},    // light red
      {0x09, ColourMode::kColour16, Style(12, 0)},   // light blue
      {0x0F, ColourMode::kColour16, Style(15, 0)},   // white
      {0x08, ColourMode::kColour16, Style(8, 0)},    // dark grey
      {0x1F, ColourMode::kColour16, Style(15, 4)},   // white on blue
      {0x4E, ColourMode::kColour16, Style(11, 1)},   // yellow on red
      {0x70, ColourMode::kColour16, Style(0, 7)},    // black on light grey
      {0x3B, ColourMode::kColour16, Style(14, 6)},   // light cyan on cyan
      {0x9E, ColourMode::kColour16, Style(11, 4, false, true)},  // blinking yellow on blue
      // 8 colours: bright foregrounds become bold.
      {0x0E, ColourMode::kColour8, Style(3, 0, true)},
      {0x1F, ColourMode::kColour8, Style(7, 4, true)},
      {0x14, ColourMode::kColour8, Style(1, 4)},
      {0x70, ColourMode::kColour8, Style(0, 7)},
      {0xC9, ColourMode::kColour8, Style(4, 1, true, true)},
      // Monochrome, as the monochrome adapter shows them.
      {0x07, ColourMode::kMonochrome, Mono(false, false, false)},
      {0x0F, ColourMode::kMonochrome, Mono(true, false, false)},
      {0x70, ColourMode::kMonochrome, Mono(false, true, false)},
      {0x78, ColourMode::kMonochrome, Mono(true, true, false)},
      {0x1F, ColourMode::kMonochrome, Mono(true, true, false)},
      {0x01, ColourMode::kMonochrome, Mono(false, false, true)},
      {0x09, ColourMode::kMonochrome, Mono(true, false, true)},
      {0x00, ColourMode::kMonochrome, Mono(false, false, false, true)},
      {0x87, ColourMode::kMonochrome, Mono(false, false, false, false, true)},
  };
  for (const Case& c : cases) {
    // The attribute is kept as an int so that the message prints a number; a uint8_t would print
    // as a character.
    EXPECT_EQ(Describe(StyleForAttribute(static_cast<uint8_t>(c.attr), c.mode)), Describe(c.want))
        << "attribute " << c.attr << " mode " << static_cast<int>(c.mode);
  }
}

TEST(TerminalColours, ColourModeFromTheTerminal) {
  EXPECT_EQ(ColourModeFor(256, false), ColourMode::kColour16);
  EXPECT_EQ(ColourModeFor(16, false), ColourMode::kColour16);
  EXPECT_EQ(ColourModeFor(8, false), ColourMode::kColour8);
  EXPECT_EQ(ColourModeFor(-1, false), ColourMode::kMonochrome);
  EXPECT_EQ(ColourModeFor(2, false), ColourMode::kMonochrome);
  // The second argument wins over any number of colours.
  EXPECT_EQ(ColourModeFor(256, true), ColourMode::kMonochrome);
}

TEST(TerminalColours, TooSmallMessageNamesTheSize) {
  // Columns come first, then rows. The pseudo-terminal tests look for the same sentence with other
  // numbers, so a change of wording must be made there too.
  EXPECT_EQ(TooSmallMessage(60, 20), "ZEB needs a terminal of at least 80 x 25; this one is 60 x 20.");
}

}  // namespace
}  // namespace zeb
