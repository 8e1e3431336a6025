#include "platform/charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

namespace zeb {
namespace {

struct FoldCase {
  const char* utf8;
  std::string cp437;
  size_t unfoldable;
};

// The folds must not depend on the process locale: run every case under the
// C locale and under C.UTF-8.
class CharsetFoldTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, GetParam());
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
  std::string saved_;
};

TEST_P(CharsetFoldTest, FoldsToNearestCp437Text) {
  const FoldCase cases[] = {
      {"plain ASCII ?!", "plain ASCII ?!", 0},
      {"\xE2\x80\x9C" "Dvo\xC5\x99\xC3\xA1k\xE2\x80\x9D \xE2\x80\x93 5\xE2\x82\xAC", "\"Dvor\xA0k\" - 5EUR", 0},
      {"\xE2\x80\x98x\xE2\x80\x99", "'x'", 0},
      {"\xE2\x80\x94", "--", 0},                              // an em dash is two
      {"\xC5\x92uvre", "OEuvre", 0},
      {"\xC5\x82\xC4\x85\xC5\x8D", "lao", 0},                // ł ą ō
      {"\xC3\x9F \xC2\xB0 \xC2\xB5 \xC2\xB1", "\xE1 \xF8 \xE6 \xF1", 0},  // ß ° µ ± are CP437's own
      {"\xC2\xA1\xC2\xAB\xC2\xBB\xE2\x96\x91\xE2\x96\x92", "\xAD\xAE\xAF\xB0\xB1", 0},  // ¡ « » ░ ▒
      {"\xC2\xA0", "\xFF", 0},                                // no-break space
      {"\xE2\x80\xA6\xE2\x84\xA2", "...(TM)", 0},             // … ™
      {"A\xCC\x81", "A", 0},                                  // combining accent folds to nothing
      {"\xE6\x97\xA5 x \xF0\x9F\x98\x80", " x ", 2},          // 日 and an emoji have no form
      {"\xEF\xBC\x9F", "", 1},                                // full-width question mark: only "?"
      {"a\xFF" "b\xC3", "ab", 2},                             // malformed and cut-off UTF-8
      {"\xED\xA0\x80", "", 3},                                // a surrogate is malformed (three bytes)
      {"line\r\nend\t", "line\r\nend\t", 0},                  // control bytes pass
  };
  for (const FoldCase& c : cases) {
    size_t unfoldable = 99;
    EXPECT_EQ(charset::Utf8ToCp437(c.utf8, &unfoldable), c.cp437) << c.utf8;
    EXPECT_EQ(unfoldable, c.unfoldable) << c.utf8;
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, CharsetFoldTest, ::testing::Values("C", "C.UTF-8"));

TEST(CharsetTest, Cp437ToUtf8KeepsControlsAndMapsText) {
  EXPECT_EQ(charset::Cp437ToUtf8("Bj\x94rk"), "Bj\xC3\xB6rk");
  EXPECT_EQ(charset::Cp437ToUtf8("a\r\n\x0C"), "a\r\n\x0C");
  EXPECT_EQ(charset::Cp437ToUtf8("\xAD\xB1\xDB\xFF"), "\xC2\xA1\xE2\x96\x92\xE2\x96\x88\xC2\xA0");
  // Every text byte goes there and back.
  std::string all;
  for (int b = 0x20; b <= 0xFF; ++b) all += static_cast<char>(b);
  size_t unfoldable = 99;
  EXPECT_EQ(charset::Utf8ToCp437(charset::Cp437ToUtf8(all), &unfoldable), all);
  EXPECT_EQ(unfoldable, 0u);
}

TEST(CharsetTest, SingleByteSourcesFoldToCp437) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::string cp437;
    size_t unfoldable;
  };
  const Case cases[] = {
      {"CP437", "R\xA2s \xB1", "R\xA2s \xB1", 0},
      {"CP850", "R\xA2s \xB5", "R\xA2s A", 0},               // ó, Á
      {"CP1252", "Sigur R\xF3s \x80\x96\x9C\x93", "Sigur R\xA2s EUR-oe\"", 0},
      {"CP1252", "a\x81" "b", "ab", 1},                         // 0x81 is not a CP1252 character
      {"CP852", "Dvo\xFD\xA0k", "Dvor\xA0k", 0},               // ř á
      {"CP866", "\x8C\xA8\xE0", "\x8C\xA8\xE0", 0},            // Ми р: Cyrillic has no form
      {"CP1250", "Dvo\xF8\xE1k \xB3", "Dvor\xA0k l", 0},       // ř á ł
      {"UTF-8", "R\xC3\xB3s", "R\xA2s", 0},
      {"NO-SUCH-CHARSET", "ab\xC3", "ab", 1},
  };
  for (const Case& c : cases) {
    size_t unfoldable = 99;
    const std::string got = charset::ToCp437(c.bytes, c.charset, &unfoldable);
    if (std::string(c.charset) == "CP866") {
      EXPECT_EQ(got, "") << c.charset;
      EXPECT_EQ(unfoldable, 3u) << c.charset;
      continue;
    }
    EXPECT_EQ(got, c.cp437) << c.charset;
    EXPECT_EQ(unfoldable, c.unfoldable) << c.charset;
  }
}

TEST(CharsetTest, TellsValidUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"ascii", true},
      {"R\xC3\xB3s \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"R\xF3s", false},                  // a CP1252 byte
      {"\xC0\xAF", false},                // overlong
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\xE2\x82", false},                // cut off
      {"\x80", false},                    // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(charset::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// The locale's code set, as the C library would choose the locale: LC_ALL
// before LC_CTYPE before LANG; locales this host lacks by their names.
TEST(Charset, LocaleCodeSet) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* want;
  };
  const Case cases[] = {
      {{}, "ANSI_X3.4-1968"},
      {{{"LANG", "C"}}, "ANSI_X3.4-1968"},
      {{{"LANG", "POSIX"}}, "ANSI_X3.4-1968"},
      {{{"LANG", "C.UTF-8"}}, "UTF-8"},
      {{{"LANG", "C"}, {"LC_ALL", "C.UTF-8"}}, "UTF-8"},
      {{{"LANG", "C.UTF-8"}, {"LC_CTYPE", "C"}}, "ANSI_X3.4-1968"},
      {{{"LANG", "C.UTF-8"}, {"LC_ALL", ""}}, "UTF-8"},  // an empty variable does not count
      {{{"LANG", "xx_YY.ISO-8859-1"}}, "ISO-8859-1"},
      {{{"LANG", "xx_YY.utf8@euro"}}, "UTF-8"},
      {{{"LANG", "xx_YY.KOI8-R"}}, "KOI8-R"},
      {{{"LANG", "xx_YY"}}, "ANSI_X3.4-1968"},
  };
  for (const Case& c : cases) {
    Environment env;
    std::string described;
    for (const auto& [k, v] : c.env) {
      env.Set(k, v);
      described += k + "=" + v + " ";
    }
    EXPECT_EQ(charset::LocaleCodeSet(env), c.want) << described;
    EXPECT_EQ(charset::IsUtf8CodeSet(charset::LocaleCodeSet(env)), std::string(c.want) == "UTF-8") << described;
  }
}

}  // namespace
TEST(Charset, MixedTextOfAUtf8Catalog) {
  struct Case {
    std::string text;
    std::string utf8;
    std::string cp437;
    size_t lost;
  } cases[] = {
      {"plain", "plain", "plain", 0},
      {"S\xC3\xB8ren", "Søren", "Soren", 0},
      {"\x82t\x82", "été", "\x82t\x82", 0},                          // CP437 letters cannot begin a sequence
      {"\xC9\xCD\xCD", "╔══", "\xC9\xCD\xCD", 0},                    // CP437 frame bytes that are not UTF-8
      {"\xCD\xBB", "\u037B", "", 1},                                 // "═╗" is UTF-8 (U+037B): UTF-8 wins
      {"\xC3", "├", "\xC3", 0},                                      // a lead byte at the end is CP437
      {"\xE6\x9D\x91x", "村x", "x", 1},                                // a CJK character has no CP437 form
      {"\xF0\x9F\x93\x9A \xC3\xA9", "📚 é", " \x82", 1},
      {"\xC3\xA9\r\n\xC5\x82", "é\r\nł", "\x82\r\nl", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charset::MixedTextToUtf8(c.text), c.utf8) << c.text;
    size_t lost = 99;
    EXPECT_EQ(charset::MixedTextToCp437(c.text, &lost), c.cp437) << c.text;
    EXPECT_EQ(lost, c.lost) << c.text;
  }
}

TEST(Charset, WholeSequencesLength) {
  struct Case {
    std::string text;
    size_t want;
  } cases[] = {
      {"", 0}, {"abc", 3}, {"a\xC3", 1}, {"a\xC3\xA9", 3}, {"a\xE2\x80", 1}, {"a\xE2", 1},
      {"a\xF0\x9F\x93", 1}, {"a\xF0\x9F\x93\x9A", 5}, {"\x82", 1}, {"a\xC3\x41", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(charset::WholeSequencesLength(c.text), c.want) << c.text;
}

TEST(Charset, Utf8CatalogTextIsUtf8UnlessTheSettingSaysCp437) {
  struct Case {
    const char* setting;  // ZEB_CHARSET, or nullptr
    const char* lang;
    bool cp437Catalog, utf8Catalog;
  } cases[] = {
      {nullptr, "C", false, true},
      {nullptr, "C.UTF-8", true, true},
      {"cp437", "C.UTF-8", false, false},
      {"utf-8", "C", true, true},
  };
  for (const Case& c : cases) {
    Environment env;
    env.Set("LANG", c.lang);
    if (c.setting) env.Set("ZEB_CHARSET", c.setting);
    EXPECT_EQ(charset::PeopleTextInUtf8(env), c.cp437Catalog) << c.lang;
    EXPECT_EQ(charset::PeopleTextInUtf8(env, true), c.utf8Catalog) << c.lang;
  }
}

}  // namespace zeb

// Case-insensitive search of a UTF-8 catalog folds both sides with this:
// every letter to its capital, one code point for one, whatever the locale.
TEST(CharsetTest, Utf8CapitalsFoldsEveryLetter) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"abc xyz 123", "ABC XYZ 123"},
      {"Dvořák", "DVOŘÁK"},
      {"Stanisław Lem", "STANISŁAW LEM"},
      {"Søren Kierkegaard", "SØREN KIERKEGAARD"},
      {"øda ålund", "ØDA ÅLUND"},
      {"çiğdem yılmaz", "ÇIĞDEM YILMAZ"},  // dotless ı has I as its capital
      {"ngũgĩ", "NGŨGĨ"},
      {"nguyễn", "NGUYỄN"},
      {"σοφία", "ΣΟΦΊΑ"},
      {"ς", "Σ"},  // final sigma
      {"достоевский", "ДОСТОЕВСКИЙ"},
      {"ß", "ß"},  // no one-to-one capital: kept
      {"村上春樹 😀", "村上春樹 😀"},
      {"e\xCC\x81", "E\xCC\x81"},  // a combining accent stays after its letter
      {"a\xFF" "b\xC3", "A\xFF" "B\xC3"},  // bytes of no sequence are kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zeb::charset::Utf8Capitals(c.in), c.out) << c.in;
}

TEST(CharsetTest, Utf8CapitalsDoesNotDependOnTheLocale) {
  const std::string c = zeb::charset::Utf8Capitals("ışığın øl");
  const char* saved = setlocale(LC_CTYPE, nullptr);
  const std::string keep = saved ? saved : "C";
  setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(zeb::charset::Utf8Capitals("ışığın øl"), c);
  setlocale(LC_CTYPE, keep.c_str());
  EXPECT_EQ(c, "IŞIĞIN ØL");
}

TEST(CharsetTest, CutUtf8NeverCutsInsideASequence) {
  struct Case {
    const char* in;
    size_t width;
    const char* out;
  };
  const Case cases[] = {
      {"Søren", 10, "Søren"}, {"Søren", 2, "S"},   {"Søren", 3, "Sø"},  {"村上", 5, "村"},
      {"村上", 2, ""},        {"😀x", 3, ""},      {"😀x", 4, "😀"},    {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zeb::charset::CutUtf8(c.in, c.width), c.out) << c.in << " " << c.width;
}
