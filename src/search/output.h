// Report output: the entries a search or listing passes on, sent to the
// sink of the run's destination (search/report_sink.h) and laid out by the
// current report format; the running totals of the value lines; the
// Calculating Totals command.
//
// Destinations: 1 Monitor, 2 Printer continuous, 3 Printer single sheet,
// 4 ASCII file, 5 dBase file, 6 Quick View, 7 Labels. A run chooses its
// sink when it starts and hands everything to it (Begin, Entry, End); the
// operations below are what the sinks are made of. Those that depend on
// the destination (the headings, ColumnHeadings, the page break of
// OutputEntry, EndOfRunStep, ShowTotals) ask the run's sink (RunSink).
//
// The entry texts printed are those the entry form shows for the entry last
// loaded (LineTexts, rebuilt by LoadEntry), and the entry number printed is
// the store's current entry.
//
// Failures: printer and file failures (RuntimeFailure) are not caught here;
// they reach the program's error trap. dBase kit errors show their error box
// here and abandon the run: the dBase calls and EndOfRunStep return the
// restart, which the run returns (see CreateDbaseFile).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "shell/program.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;
struct Modules;

// Criteria of a search by example, per line 1..21 (index 0 unused); a line
// without a criterion holds an empty text.
using LineCriteria = std::array<std::string, kLineCount + 1>;

// The run-long state of the report output, in prog.State<OutputState>().
// The output operations keep it; a caller only sets the line counter where
// its run says so (SetLineCounter).
struct OutputState {
  int lineCounter = 0;        // lines used on the current printed page
  std::string topValue;       // Lock Top Line: the previous entry's top value
  bool topValueSet = false;   // false: cleared (no value remembered)
};

// --- Before the first entry ---------------------------------------------------

// The report title prompt on row 25: the title typed (66 characters at
// most). Esc abandons the run: the Monitor is set and no title returned
// (the caller's run ends with the set-up again from its beginning).
std::optional<std::string> TitlePrompt(Program& prog);

// The printer for report output: its pages (for a printer that makes pages
// itself, a PDF) as long as the catalog's paper length.
Printer& ReportPrinter(Program& prog);

// The beginning of a search report on the run's sink (ReportSink::Begin).
// The printers and the ASCII file print a heading (the ASCII file first
// asks the file name and opens the file, AskAsciiFileName): the title
// prompt on row 25 (" ENTER TITLE: "); Esc there sets the destination to
// Monitor and abandons the run (the set-up again from stage A: the outcome
// returned). A title is printed as it stands; an empty title gives the
// criteria heading "LISTING ENTRIES MATCHING THE FOLLOWING:" with every
// existing line's title and `criteria` text. Then the column headings when
// Column Headings is ON. Sets the line counter for printers. The other
// sinks begin as they do for a search (the dBase file made, the Quick View
// list emptied, nothing for the Monitor and labels).
CommandOutcome SearchHeading(Program& prog, const LineCriteria& criteria);
// The same for the global search: an empty title gives the criteria
// heading with the one text the search looks for in every line.
CommandOutcome GlobalSearchHeading(Program& prog, const std::string& text);
// The heading of the alphabetical listing to the ASCII file: asks the file
// name and the title, then writes the title, or "ALPHABETICAL LISTING OF
// ALL ENTRIES" for an empty title, and one empty line. Esc at the title
// prompt as for SearchHeading.
CommandOutcome ListingFileHeading(Program& prog);

// Asks "Enter file name / for this report: " in the standard window until
// the name is acceptable (no ".", at most 8 characters before ".DOC", after
// an optional drive "X:"), closes any previous report file and creates
// name + ".DOC" (empty name: REPORT.DOC), replacing an existing file. The
// file stays open until the next call or the end of the program.
void AskAsciiFileName(Program& prog);

// The line titles laid out as an entry block by the report format, then an
// empty line (printers: the line counter grows by 1; ASCII file: a line
// holding one blank), on the run's sink: Printer continuous, Printer single
// sheet, Labels and ASCII file; other sinks: nothing.
void ColumnHeadings(Program& prog);

// Sets the printed-line counter (listings set it to 0 and then 1).
void SetLineCounter(Program& prog, int lines);

// --- Each entry -------------------------------------------------------------------

// Prints the entry last loaded as one block of the report format to the
// printer (destinations 2, 3 and 7), with the dashed line, the Lock Top
// Line grouping and the run's sink's page break when the paper length is
// reached (continuous: form feed; single sheets: form feed and a pause for
// a new sheet; labels: no form feed).
void OutputEntry(Program& prog);

// Writes the entry last loaded as one block to the ASCII report file
// (destination 4); no entry-number item, no page breaks.
void WriteEntry(Program& prog);

// dBase file (destination 5): creates the file named after the catalog
// (the kit adds ".DBF"), one character field per existing line, named after
// the line's title (made distinct: a later line whose name is taken gets a
// digit suffix within 10 characters). AppendDbaseRecord writes the entry
// last loaded as the next record; CloseDbaseFile brings the header up to
// date and closes it. A kit error shows the dBase error box, waits for a
// key, sets the activity to Make Entries and returns the set-up again from
// stage D (the run is abandoned and the unfinished file is deleted); GoOn
// when the step was done. CreateDbaseFile returns that restart too when the
// user keeps a file this program did not write.
CommandOutcome CreateDbaseFile(Program& prog);
CommandOutcome AppendDbaseRecord(Program& prog);
CommandOutcome CloseDbaseFile(Program& prog);

// Ctrl+P on the entry form: prints the shown entry to the printer with the
// current report format, whatever the destination.
void PrintOneEntry(Program& prog);

// --- At the end -----------------------------------------------------------------

// The running totals beside the form lines (column 69) and
// " TOTAL LISTED: ######## " on row 24. Nothing for a sink that lists its
// entries (Quick View).
void ShowTotals(Program& prog);

// The end-of-run step of the run's sink (ReportSink::Finish): printers: the
// printed totals and a form feed; ASCII file: the written totals; dBase
// file: CloseDbaseFile; Monitor and Labels: nothing printed. Each of these
// then shows the totals on the screen (ShowTotals), so the caller need not.
// Quick View: nothing here (its End presents the list). GoOn, or the
// restart of a dBase file whose close failed (no totals shown then).
CommandOutcome EndOfRunStep(Program& prog);

// Clears the running totals, the listed count and the totals column of the
// screen (rows 3..23, column 69).
void ResetTotals(Program& prog);

// The start of a run: the running totals and the listed count start from 0
// and the remembered top value is cleared, so that only the entries the run
// hands on count; the screen is left as it is.
void StartRunTotals(Program& prog);

// Ctrl+J: the totals of the value lines over all entries, shown beside the
// form; Esc stops it.
void CalculatingTotals(Program& prog);

// Sets modules.totals (Ctrl+J) and modules.printEntry (Ctrl+P).
void InstallOutputModules(Modules& modules);

}  // namespace zeb
