// The running totals of the value lines: shown beside the form at the end
// of a run, printed or written to the report file, reset, and the
// Calculating Totals command over the whole catalog.

#include <string>

#include "entry/entry.h"
#include "lowlevel/lowlevel.h"
#include "search/output.h"
#include "search/output_internal.h"
#include "search/report_sink.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr int kTotalsColumn = 69;
constexpr ScreenPoint kTotalsNoteAt{24, 30};   // what the totals run is doing
constexpr ScreenPoint kTotalListedAt{24, 56};  // the count of entries listed
constexpr double kScreenTotalLimit = 999999;
const char* const kTotalPicture = "#######,.##";

int TotalsRow(int line) { return line + 2; }

}  // namespace

void ShowTotals(Program& prog) {
  ClearTopValue(prog);
  if (RunSink(prog).ListsEntries()) return;
  const RunningTotals& totals = CurrentTotals(prog);
  for (int j = 1; j <= kLineCount; ++j) {
    const double t = totals.total[static_cast<size_t>(j)];
    if (t > kScreenTotalLimit)
      PrintAt(prog.platform, TotalsRow(j), kTotalsColumn, " # TOO BIG ", prog.TextAttr());
    else if (prog.format.IsValueLine(j))
      PrintAt(prog.platform, TotalsRow(j), kTotalsColumn, FormatNumber(" #####,.##", t), prog.TextAttr());
  }
  PrintAt(prog.platform, kTotalListedAt, FormatNumber(" TOTAL LISTED: ######## ", totals.listed), prog.ReverseAttr());
}

void PrintTotals(Program& prog) {
  OutputState& out = prog.State<OutputState>();
  const RunningTotals& totals = CurrentTotals(prog);
  const int paper = prog.format.PaperLength;
  std::string bytes = kCrLf;
  out.lineCounter += 1;
  ClearTopValue(prog);
  for (int j = 1; j <= kLineCount; ++j) {
    if (!prog.format.IsValueLine(j)) continue;
    bytes += LineTitle14(prog, j) + " TOTAL: " + FormatNumber(kTotalPicture, totals.total[static_cast<size_t>(j)]) +
             kCrLf;
    out.lineCounter += 1;
    // A full page: a form feed, and the count starts again on the new page.
    if (out.lineCounter >= paper) {
      bytes += kFormFeed;
      out.lineCounter = 1;
    }
  }
  bytes += FormatNumber(" TOTAL PRINTED: ######## ", totals.listed) + kCrLf;
  bytes += kFormFeed;
  ReportPrinter(prog).Write(bytes);
}

void WriteTotals(Program& prog) {
  const RunningTotals& totals = CurrentTotals(prog);
  TextWriter& file = ReportFile(prog);
  file.WriteLine(" ");
  for (int j = 1; j <= kLineCount; ++j)
    if (prog.format.IsValueLine(j))
      file.WriteLine(" TOTAL: " + FormatNumber(kTotalPicture, totals.total[static_cast<size_t>(j)]));
  file.WriteLine(FormatNumber(" TOTAL PRINTED: ######## ", totals.listed));
}

CommandOutcome EndOfRunStep(Program& prog) {
  ReportSink& sink = RunSink(prog);
  if (sink.ListsEntries()) return CommandOutcome::GoOn();  // the run presents its list
  return sink.End(prog).value_or(CommandOutcome::GoOn());
}

void ResetTotals(Program& prog) {
  ClearTopValue(prog);
  ResetRunningTotals(prog);
  for (int j = 1; j <= kLineCount; ++j)
    PrintAt(prog.platform, TotalsRow(j), kTotalsColumn, std::string(10, ' '), prog.TextAttr());
}

void StartRunTotals(Program& prog) {
  ClearTopValue(prog);
  ResetRunningTotals(prog);
}

void CalculatingTotals(Program& prog) {
  Platform& p = prog.platform;
  CatalogStore& store = prog.store;
  const RunningTotals& totals = CurrentTotals(prog);
  PrintAt(p, kTotalsNoteAt, " CALCULATING TOTALS ", prog.LineAttr());
  ClearRunningSums(prog);
  const EntryNumber count = store.EntryCount();
  const EntryNumber current = store.CurrentEntry();
  bool stopped = false;
  for (EntryNumber n = 1; n <= count; ++n) {
    store.ReadEntry(n);
    if (p.KeyWaiting() == kKeyEsc) {
      p.ReadKey();
      PrintAt(p, kTotalsNoteAt, std::string(20, ' '), prog.LineAttr());
      stopped = true;
      break;
    }
    for (int j = 1; j <= kLineCount; ++j) {
      if (!prog.format.IsValueLine(j) || store.LineWidth(j) == 0) continue;
      AddToRunningSum(prog, j, BasicVal(store.LineView(j)));
      PrintAt(p, TotalsRow(j), kTotalsColumn, FormatNumber(" #####,.## ", totals.total[static_cast<size_t>(j)]),
              prog.TextAttr());
    }
  }
  // The sums were for the screen only: the running totals start from 0
  // again, also when Esc stopped the count part way.
  ClearRunningSums(prog);
  // The record buffer holds the entry on the form again.
  if (current >= 1 && current <= count) store.ReadEntry(current);
  if (!stopped) PrintAt(p, kTotalsNoteAt, "  TOTALS COMPLETE   ", prog.LineAttr());
}

}  // namespace zeb
