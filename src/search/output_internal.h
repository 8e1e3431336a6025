// Pieces the report output files share: the open report files and the
// laying out of one entry block.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "platform/files.h"
#include "report/report_format.h"
#include "search/output.h"

namespace zeb {

class Program;
struct ReportFormat;

constexpr int kMaxReportColumn = 255;  // the last column a row is scanned to
constexpr char kFormFeed = '\x0C';
constexpr char kBackspace = '\x08';
constexpr const char* kCrLf = "\r\n";

// The files the output keeps open across a run, in prog.State<OutputFiles>().
// The ASCII report file stays open until the next report opens its file or
// the program ends (the writer closes it when the program's state goes).
struct OutputFiles {
  TextWriter report;
  std::string reportName;  // the DOS name it was created under

  // The dBase report file.
  std::unique_ptr<DbaseKit> kit;
  int handle = 0;
  std::array<int, kLineCount + 1> fieldNumber{};  // per line 1..21; 0 = no field
  std::string buffer;                             // one record: deletion byte + fields
  int recordNumber = 1;                           // the next record to write
  bool utf8 = false;                              // a UTF-8 catalog's file: language byte 0 and a .CPG
  // The dBase files this program has written since it started (host
  // paths): only these are replaced without asking.
  std::set<std::string> dbaseWritten;
};

// The texts of items 1..22 of one block (index 0 unused).
using ItemTexts = std::array<std::string, kReportItems + 1>;

// Where a block goes and how it is laid out there.
enum class BlockTarget {
  kPrinter,  // the printer: item 22 printed, line counter kept
  kAscii,    // the ASCII report file: items 1..21, printed position from 0
};

// Lays out one block by the report format: the dashed line, then each
// report row with its items at their columns, the Lock Top Line grouping.
// Keeps the line counter and the remembered top value of OutputState.
// Returns the bytes of the block (the caller sends them).
std::string LayOutBlock(Program& prog, const ItemTexts& items, BlockTarget target);

// The item texts of the entry last loaded: each existing line's text as
// the form shows it, exactly as wide as the line; item 22 the entry number.
ItemTexts EntryItemTexts(Program& prog);
// The item texts of the column headings: the line titles.
ItemTexts HeadingItemTexts(Program& prog);

// --- The pieces the sinks are made of (report_sinks.cpp) ------------------------------

class ReportSink;

// An entry block to the printer (the entry last loaded), then the sink's
// page break when the page is full.
void PrintEntryBlock(Program& prog, ReportSink& sink);
// The column headings to the printer: the line titles as a block, then
// (printers, not labels) an empty line, which the line counter counts.
void PrintColumnHeadings(Program& prog, bool thenEmptyLine);
// The column headings to the ASCII report file, then a line holding one
// blank.
void WriteFileColumnHeadings(Program& prog);
// The page breaks after the line count has started again: continuous
// paper gets a form feed and CR LF; a single sheet a form feed and the
// request for a new sheet, which waits for a key. Both then print the
// sink's column headings when Column Headings is ON.
void FeedContinuousPaper(Program& prog, ReportSink& sink);
void AskForNewSheet(Program& prog, ReportSink& sink);

// The heading of a search report: the title prompt, then the typed title
// or, for an empty title, the criteria heading with `lines`; then the
// sink's column headings when Column Headings is ON. Printers set the line
// counter; the file heading asks for the file first (AskAsciiFileName).
// Esc at the title prompt: the restart from stage A.
CommandOutcome PrinterCriteriaHeading(Program& prog, ReportSink& sink, const std::vector<std::string>& lines);
CommandOutcome FileCriteriaHeading(Program& prog, ReportSink& sink, const std::vector<std::string>& lines);
// The heading of the alphabetical listing for the printers: the typed
// title, or "ALPHABETICAL LISTING OF ALL ENTRIES"; the line counter set.
CommandOutcome PrinterListingHeading(Program& prog);
// The criteria lines of a search by example (every existing line's title
// and criterion) and of the global search (its one text).
std::vector<std::string> SearchCriteriaLines(Program& prog, const LineCriteria& criteria);
std::vector<std::string> GlobalSearchCriteriaLines(const std::string& text);

// The 14-character title of a line 1..21.
std::string LineTitle14(Program& prog, int line);
// Clears the remembered top value.
void ClearTopValue(Program& prog);

// The printed totals (printers) and the written totals (ASCII file).
void PrintTotals(Program& prog);
void WriteTotals(Program& prog);

// The ASCII report file, open or not.
TextWriter& ReportFile(Program& prog);

}  // namespace zeb
