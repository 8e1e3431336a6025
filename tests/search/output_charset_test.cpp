// Printed output and ASCII report files follow ZEB_CHARSET (or the locale):
// the same report in CP437 and in UTF-8, control codes unchanged.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/charset.h"
#include "search/output_fixture.h"
#include "shell/program.h"

namespace zeb::test {
namespace {

// ZEB_CHARSET decides over the locale: cp437 wins against a UTF-8 LANG, and UTF-8 against LANG C.
// Without it a UTF-8 locale gives UTF-8, and a C locale or none gives CP437.
TEST(OutputCharset, PrinterAndReportFileFollowTheSetting) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool utf8;
  };
  const Case cases[] = {
      {"cp437 set", {{"ZEB_CHARSET", "cp437"}, {"LANG", "C.UTF-8"}}, false},
      {"utf-8 set", {{"ZEB_CHARSET", "UTF-8"}, {"LANG", "C"}}, true},
      {"utf-8 locale", {{"LC_ALL", "C.UTF-8"}}, true},
      {"C locale", {{"LANG", "C"}}, false},
      {"no locale", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int dest : {2, 4}) {  // the printer, an ASCII file
      Environment env;
      for (const auto& [k, v] : c.env) env.Set(k, v);
      EXPECT_EQ(charset::PeopleTextInUtf8(env), c.utf8);
      HeadlessSession s(env);
      CatalogFixture cat;
      cat.widths = {8};
      // In CP437 byte 0x94 is o with diaeresis and 0xB1 a shade block. The text has 7 characters
      // in a field of 8, so one blank stands before the line end in both charsets. In UTF-8 it
      // takes 10 bytes, so the padding must count characters, not bytes.
      cat.entries.push_back(EntryFixture{2, {"Bj\x94rk \xB1"}});
      WriteBooks(s.dir(), cat);
      WriteStandardFormat(s.dir(), 1, {{1, {8, 1, 1}}});
      if (dest == 4) s.Type("OUT").Press(keys::Enter);
      WithOutputProgram(s, {dest}, [&](Program& prog) {
        if (dest == 4) AskAsciiFileName(prog);
        OutputEntries(prog, {1});
      });
      const std::string got = s.dir().Read(dest == 4 ? "OUT.DOC" : "PRINTER.OUT");
      const std::string name = c.utf8 ? "Bj\xC3\xB6rk \xE2\x96\x92" : "Bj\x94rk \xB1";
      EXPECT_NE(got.find(name + " \r\n"), std::string::npos) << Visible(got);
      if (c.utf8) {
        EXPECT_TRUE(charset::IsValidUtf8(got));
      }
    }
  }
}

}  // namespace
}  // namespace zeb::test
