// CSV fields: which need quotes, and how they are quoted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lowlevel/csv_field.h"

namespace zeb::test {
namespace {

TEST(CsvField, QuotesOnlyWhatNeedsQuotes) {
  struct Case {
    std::string text, field;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"SMITH", "SMITH"},
      {"Smith, John", "\"Smith, John\""},
      {"12\" ruler", "\"12\"\" ruler\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"one\nline", "\"one\nline\""},
      {" leading", "\" leading\""},
      {"trailing ", "\"trailing \""},
      {"in side", "in side"},
      {"caf\xC3\xA9;tab\tsemi", "caf\xC3\xA9;tab\tsemi"},  // only the comma separates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.field) << "'" << c.text << "'";
    // The predicate is held to the quoting function: it expects true exactly where field and text
    // differ. The empty string and the inner space stay bare, while a lone quote grows to four
    // characters, its doubled self inside an enclosing pair.
    EXPECT_EQ(CsvNeedsQuotes(c.text), c.field != c.text) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace zeb::test
