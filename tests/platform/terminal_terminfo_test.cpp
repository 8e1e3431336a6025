// The terminal backend under many terminal types and locales: every byte it
// sends comes from terminfo through ncurses (no raw padding, no mouse where
// the terminal has none), frames use the line-drawing set where the locale
// is not UTF-8, and the bytes of a UTF-8 terminal are those it always sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/charset.h"
#include "platform/terminal.h"
#include "platform/terminal_sample.h"

namespace zeb {
namespace {

using terminal_sample::Readable;
using terminal_sample::Session;

bool HasTerminfo(const std::string& term) { return system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0; }

Environment EnvFor(const std::string& term, const std::string& lang) {
  Environment env;
  env.Set("TERM", term);
  env.Set("LANG", lang);
  return env;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The bytes from `from` on, as a person reads them, for a failure message.
std::string Around(const std::string& s, size_t from) {
  return Readable(s.substr(from > 40 ? from - 40 : 0, 120));
}

// The bytes a UTF-8 terminal with the capabilities the backend always used
// is sent for the sample session: as they were before the backend went
// through tputs and chose its characters by the locale.
TEST(TerminalTerminfo, UnchangedBytesOnUtf8Terminals) {
  int compared = 0;
  for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen-256color", "linux", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(term);
    if (!HasTerminfo(term)) continue;
    std::ifstream in(std::string(ZEB_SOURCE_DIR) + "/tests/platform/golden/terminal_" + term + ".bytes", std::ios::binary);
    ASSERT_TRUE(in) << "no recorded bytes for " << term;
    std::stringstream want;
    want << in.rdbuf();
    std::string error;
    const std::string got = Session(EnvFor(term, "C.UTF-8"), error);
    ASSERT_EQ(error, "");
    size_t at = 0;
    while (at < got.size() && at < want.str().size() && got[at] == want.str()[at]) ++at;
    EXPECT_EQ(got.size(), want.str().size());
    EXPECT_EQ(at, want.str().size()) << "first difference at byte " << at << "\ngot:  " << Around(got, at)
                                     << "\nwant: " << Around(want.str(), at);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "none of the terminal types has a terminfo entry";
}

struct TermCase {
  const char* term;
  bool mouse;  // terminfo says the terminal has a mouse
  // The line-drawing set: how it is selected and left, and the terminal's
  // characters for the upper left corner, the horizontal line and the upper
  // right corner ("" when it has none).
  const char* smacs;
  const char* rmacs;
  const char* corners;
};

// vt100, vt220 and ansi have no mouse; vt100 pads nearly everything; ansi's
// line-drawing set is code page 437; adm3a pads its clear (mandatory
// padding) and has neither a mouse nor line drawing.
const TermCase kTerms[] = {
    {"vt100", false, "\x0E", "\x0F", "lqk"},
    {"vt220", false, "\x1B(0", "\x1B(B", "lqk"},
    {"xterm-256color", true, "\x1B(0", "\x1B(B", "lqk"},
    {"xterm", true, "\x1B(0", "\x1B(B", "lqk"},
    {"linux", true, "\x0E", "\x0F", "lqk"},
    {"screen", true, "\x0E", "\x0F", "lqk"},
    {"tmux-256color", true, "\x0E", "\x0F", "lqk"},
    {"ansi", false, "\x1B[11m", "\x1B[10m", "\xDA\xC4\xBF"},
    {"rxvt-unicode-256color", true, "\x1B(0", "\x1B(B", "lqk"},
    {"adm3a", false, "", "", ""},
};

const char* kMouseRequests[] = {"\x1B[?1000h", "\x1B[?1002h", "\x1B[?1003h", "\x1B[?1006h", "\x1B[?9h"};

TEST(TerminalTerminfo, NoRawPaddingAndNoMouseWhereTerminfoHasNone) {
  for (const TermCase& c : kTerms) {
    if (!HasTerminfo(c.term)) continue;
    for (const char* lang : {"C.UTF-8", "C", "de_DE.ISO-8859-1"}) {
      SCOPED_TRACE(std::string(c.term) + " LANG=" + lang);
      std::string error;
      const std::string bytes = Session(EnvFor(c.term, lang), error);
      ASSERT_EQ(error, "");
      const size_t pad = bytes.find("$<");
      EXPECT_EQ(pad, std::string::npos) << "padding written raw: " << Around(bytes, pad);
      bool asked = false;
      for (const char* request : kMouseRequests) asked = asked || Contains(bytes, request);
      EXPECT_EQ(asked, c.mouse) << Readable(bytes.substr(0, 200));
    }
  }
}

// The same terminal without the mouse asked for: no mouse request at all.
TEST(TerminalTerminfo, MouseOffLeavesReportingOff) {
  if (!HasTerminfo("xterm-256color")) GTEST_SKIP();
  std::string error;
  const std::string bytes = Session(EnvFor("xterm-256color", "C.UTF-8"), error, {.mouse = false});
  for (const char* request : kMouseRequests) EXPECT_FALSE(Contains(bytes, request)) << Readable(request);
}

// A terminal whose clear needs a delay, where flow control cannot stand in
// for it: tputs sends the delay as pad characters.
TEST(TerminalTerminfo, MandatoryPaddingBecomesPadCharacters) {
  if (!HasTerminfo("adm3a")) GTEST_SKIP();
  std::string error;
  const std::string bytes = Session(EnvFor("adm3a", "C"), error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(Contains(bytes, std::string("\x1A\0", 2))) << Readable(bytes.substr(0, 80));
}

TEST(TerminalTerminfo, DumbTerminalIsRefusedWithoutAByte) {
  if (!HasTerminfo("dumb")) GTEST_SKIP();
  std::string error;
  const std::string bytes = Session(EnvFor("dumb", "C"), error);
  EXPECT_EQ(error, "the terminal dumb cannot place the cursor");
  EXPECT_EQ(bytes, "");
}

// Outside UTF-8 the frames go through the line-drawing set (double lines as
// single ones) and no byte is above ASCII, or, in Latin-1, the letters are
// Latin-1's; a terminal without the set gets the nearest ASCII.
TEST(TerminalTerminfo, LineDrawingOutsideUtf8) {
  for (const TermCase& c : kTerms) {
    if (!HasTerminfo(c.term)) continue;
    for (const std::string lang : {"C", "POSIX", "de_DE.ISO-8859-1"}) {
      SCOPED_TRACE(std::string(c.term) + " LANG=" + lang);
      std::string error;
      std::string bytes = Session(EnvFor(c.term, lang), error);
      ASSERT_EQ(error, "");
      // Padding (vt100, vt220) is NUL characters between the bytes.
      bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
      const bool latin1 = lang == "de_DE.ISO-8859-1";
      // "Café Müller Ärger" as Latin-1 bytes, or folded to ASCII.
      EXPECT_TRUE(Contains(bytes, latin1 ? "Caf\xE9 M\xFCller \xC4rger" : "Cafe Muller Arger")) << Readable(bytes);
      // "20°C": Latin-1 has the degree sign; ASCII shows it in the
      // line-drawing set, or as an "o".
      if (latin1) {
        EXPECT_TRUE(Contains(bytes, "20\xB0" "C")) << Readable(bytes);
      }
      // ansi's line-drawing set is code page 437 itself.
      if (!latin1 && std::string(c.term) != "ansi") {
        for (size_t i = 0; i < bytes.size(); ++i)
          ASSERT_LT(static_cast<unsigned char>(bytes[i]), 0x80) << "at " << i << ": " << Around(bytes, i);
      }
      EXPECT_FALSE(Contains(bytes, "\xE2\x95")) << "UTF-8 box drawing sent";
      // The double-line window's top edge: a corner, 24 lines and a corner.
      const std::string corners = c.corners;
      const std::string edge = corners.empty() ? "+" + std::string(24, '-') + "+"
                                               : std::string(c.smacs) + corners[0] + std::string(24, corners[1]) +
                                                     corners[2] + c.rmacs;
      EXPECT_TRUE(Contains(bytes, edge)) << "want " << Readable(edge) << " in " << Readable(bytes);
    }
  }
}

// How each CP437 code is shown, by character set and line-drawing map.
TEST(TerminalTerminfo, GlyphsByCharacterSet) {
  const std::string vt100 = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  struct Case {
    const char* codeSet;
    const std::string& acsc;
    int code;
    TermGlyph want;
  };
  const std::string none;
  const Case cases[] = {
      {"ANSI_X3.4-1968", vt100, 201, {"l", true}},   // double corner: single in the set
      {"ANSI_X3.4-1968", vt100, 205, {"q", true}},
      {"ANSI_X3.4-1968", vt100, 197, {"n", true}},
      {"ANSI_X3.4-1968", vt100, 177, {"a", true}},   // shade: the checker board
      {"ANSI_X3.4-1968", vt100, 219, {"#", false}},  // vt100 has no block
      {"ANSI_X3.4-1968", vt100, 248, {"f", true}},   // degree
      {"ANSI_X3.4-1968", vt100, 130, {"e", false}},  // é folded
      {"ANSI_X3.4-1968", vt100, 'A', {"A", false}},
      {"ANSI_X3.4-1968", vt100, 0, {" ", false}},
      {"ANSI_X3.4-1968", vt100, 16, {">", false}},   // no arrow in vt100's set
      {"ANSI_X3.4-1968", none, 201, {"+", false}},
      {"ANSI_X3.4-1968", none, 196, {"-", false}},
      {"ANSI_X3.4-1968", none, 186, {"|", false}},
      {"ANSI_X3.4-1968", none, 176, {"#", false}},
      {"ANSI_X3.4-1968", none, 4, {"*", false}},
      {"ANSI_X3.4-1968", none, 225, {"s", false}},   // ß: "ss" is two cells
      {"ANSI_X3.4-1968", none, 171, {"?", false}},   // ½: " 1/2 " is five
      {"ANSI_X3.4-1968", none, 255, {" ", false}},
      {"ISO-8859-1", vt100, 130, {"\xE9", false}},    // é is Latin-1's own
      {"ISO-8859-1", vt100, 248, {"\xB0", false}},    // and so is °
      {"ISO-8859-1", vt100, 225, {"\xDF", false}},    // ß
      {"ISO-8859-1", vt100, 201, {"l", true}},
      {"ISO-8859-1", vt100, 250, {"\xB7", false}},    // ·
      {"ISO-8859-1", none, 205, {"-", false}},
      {"KOI8-R", vt100, 196, {"\x80", false}},        // KOI8-R has its own lines
      {"UTF-8", vt100, 201, {"\xE2\x95\x94", false}},
      {"UTF-8", none, 4, {"\xE2\x99\xA6", false}},
  };
  for (const Case& c : cases) {
    const TermGlyph got = GlyphsFor(c.codeSet, c.acsc)[static_cast<size_t>(c.code)];
    EXPECT_EQ(got, c.want) << c.codeSet << " code " << c.code << " acsc " << (c.acsc.empty() ? "none" : "vt100")
                           << ": got '" << Readable(got.text) << "'" << (got.lineDrawing ? " in the set" : "");
  }
  // Every code is one cell: one byte outside UTF-8.
  for (const char* set : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", "EUC-JP", "NOSUCHSET"})
    for (const std::string* acsc : {&vt100, &none}) {
      const GlyphTable table = GlyphsFor(set, *acsc);
      for (int code = 0; code < 256; ++code) {
        const TermGlyph& g = table[static_cast<size_t>(code)];
        ASSERT_EQ(g.text.size(), 1u) << set << " code " << code;
        ASSERT_GE(static_cast<unsigned char>(g.text[0]), 0x20) << set << " code " << code;
      }
    }
}

}  // namespace
}  // namespace zeb
