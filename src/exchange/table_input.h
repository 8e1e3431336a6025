// The files zebdb import reads, as rows of UTF-8 texts: CSV (any of the
// separators "," ";" tab "|"), TSV as export writes it, a JSON array of
// objects, JSON lines (an object a line) and dBase III data files.
//
// - CSV is parsed by libcsv (RFC 4180 quoting, strict). The separator is
//   the one of "," ";" tab "|" that the first line holds most often outside
//   quotes (a comma when it holds none), unless one is given. A value
//   written ="..." (the guard spreadsheets put around numbers with leading
//   zeros, such as ISBNs) is read as the text between the quotes, quoted
//   or not.
// - TSV: values between tabs, rows between line ends (LF or CR LF), with
//   the escapes \\ \t \n \r that export writes.
// - JSON: the keys of all objects in the order they first appear make the
//   header; a string is its text, a number its JSON text, true/false are
//   "yes"/"no", null and a missing key are empty. A JSON array is read
//   whole into memory; JSON lines are read a line at a time.
// - dBase: the field names make the header; character fields lose their
//   trailing blanks, numeric ones (N, F) the blanks they are padded with on
//   both sides. Records marked deleted are left out. The text is in the
//   code page the header's language byte names, else UTF-8 when it is, else
//   CP437.
//
// Text files are UTF-8 (a leading byte-order mark is skipped) or CP1252.
// Standard input ("-") is kept in a nameless scratch file, so that the
// import can read it twice.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/catalog_exchange.h"

namespace zeb::zebdb {

struct TableRow {
  long number = 0;  // the row's number in the file, from 1; blank lines count (JSON: the object's number)
  std::vector<std::string> fields;  // UTF-8
};

class TableInput {
 public:
  virtual ~TableInput() = default;
  // Calls `each` for every row that is not blank, from the start of the
  // file (the header first, when the file has one); may be called again.
  virtual void ForEachRow(const std::function<void(const TableRow&)>& each) = 0;
  // Whether the first row names the columns whatever the options say
  // (JSON keys, dBase field names).
  virtual bool NamesItsColumns() const { return false; }
  // The format the file was read as, for messages.
  virtual const char* Kind() const = 0;
  // What the reading noticed that the user should hear of (deleted dBase
  // records left out).
  virtual std::vector<std::string> Notes() const { return {}; }
};

// Opens `hostPath` ("-": standard input) for reading as `format`
// (kAuto: from the name's extension, .tsv .json .jsonl .ndjson .dbf, else
// from the first character: "[" a JSON array, "{" JSON lines, else CSV).
// `delimiter` 0 finds the CSV separator from the first line. Raises
// ToolError naming `shown`.
std::unique_ptr<TableInput> OpenTableInput(const std::string& hostPath, const std::string& shown, InputFormat format,
                                           char delimiter, ImportEncoding encoding);

// The separator of the CSV text `firstLine` (its first line, or more): the
// one of "," ";" tab "|" found most often outside quotes; "," when none is.
char FindSeparator(std::string_view text);

// A value written ="..." is the text between the quotes (its doubled quotes
// made single); any other value is returned as it is.
std::string WithoutFormulaGuard(std::string value);

}  // namespace zeb::zebdb
