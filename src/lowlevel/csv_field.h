// One field of a CSV row, quoted as comma-separated files quote (the
// quoting is libcsv's): zebdb's export writes its fields with it, and any
// other CSV output should too.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// Whether a field needs its quotes: it holds a comma, a double quote, CR or
// LF, or begins or ends with a blank (which readers trim from an unquoted
// field). An empty field needs none.
bool CsvNeedsQuotes(std::string_view text);

// The field as it goes into a row: as it is, or in double quotes with each
// double quote inside doubled (a "b" -> "a ""b""").
std::string CsvField(std::string_view text);

}  // namespace zeb
