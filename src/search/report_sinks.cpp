// The sinks of the destinations (Monitor, the two printers, the ASCII
// file, the dBase file, Quick View, labels) and the selector that makes
// one for a destination.
#include <memory>

#include "search/output.h"
#include "search/output_internal.h"
#include "search/report_sink.h"
#include "search/search.h"
#include "shell/program.h"

namespace zeb {

// --- What most sinks do --------------------------------------------------------------

void ReportSink::ColumnHeadings(Program& prog) { (void)prog; }

void ReportSink::PageBreak(Program& prog) {
  prog.State<OutputState>().lineCounter = 1;
  ClearTopValue(prog);
}

void ReportSink::Totals(Program& prog) { (void)prog; }

CommandOutcome ReportSink::Finish(Program& prog) {
  (void)prog;
  return CommandOutcome::GoOn();
}

std::optional<CommandOutcome> ReportSink::End(Program& prog) {
  if (const CommandOutcome finished = Finish(prog); finished.Restarts()) return finished;
  ShowTotals(prog);
  return std::nullopt;
}

CommandOutcome ReportSink::CloseWithoutTotals(Program& prog) {
  (void)prog;
  return CommandOutcome::GoOn();
}

namespace {

// --- The destinations ----------------------------------------------------------------

// The Monitor: each entry is shown on the form and the run waits there;
// nothing is printed.
class MonitorSink final : public ReportSink {
 public:
  bool PausesOnEntries() const override { return true; }
  bool WritesEntries() const override { return false; }
  CommandOutcome Begin(Program&, const ReportHeading&) override { return CommandOutcome::GoOn(); }
  CommandOutcome Entry(Program&, EntryNumber) override { return CommandOutcome::GoOn(); }
};

// Printer continuous: a heading with a typed title, the blocks, a form
// feed and the column headings again on each new page, the printed
// totals.
class PrinterSink : public ReportSink {
 public:
  CommandOutcome Begin(Program& prog, const ReportHeading& heading) override {
    switch (heading.kind) {
      case ReportHeading::Kind::kCriteria: return PrinterCriteriaHeading(prog, *this, heading.criteria);
      case ReportHeading::Kind::kAlphabeticalListing:
        if (const CommandOutcome titled = PrinterListingHeading(prog); titled.Restarts()) return titled;
        break;
      case ReportHeading::Kind::kEntryRange: break;
    }
    if (prog.format.ColumnHeadings) ColumnHeadings(prog);
    return CommandOutcome::GoOn();
  }
  void ColumnHeadings(Program& prog) override { PrintColumnHeadings(prog, true); }
  CommandOutcome Entry(Program& prog, EntryNumber) override {
    PrintEntryBlock(prog, *this);
    return CommandOutcome::GoOn();
  }
  void PageBreak(Program& prog) override {
    ReportSink::PageBreak(prog);
    FeedContinuousPaper(prog, *this);
  }
  void Totals(Program& prog) override { PrintTotals(prog); }
  CommandOutcome Finish(Program& prog) override {
    Totals(prog);
    prog.platform.printer().EndJob();
    return CommandOutcome::GoOn();
  }
};

// Printer single sheet: as continuous paper, but a full page asks for a
// new sheet.
class SingleSheetSink final : public PrinterSink {
 public:
  void PageBreak(Program& prog) override {
    ReportSink::PageBreak(prog);
    AskForNewSheet(prog, *this);
  }
};

// The ASCII file: the report file asked for first, then as the printer
// but without page breaks or the entry number; the written totals.
class AsciiFileSink final : public ReportSink {
 public:
  CommandOutcome Begin(Program& prog, const ReportHeading& heading) override {
    switch (heading.kind) {
      case ReportHeading::Kind::kCriteria: return FileCriteriaHeading(prog, *this, heading.criteria);
      case ReportHeading::Kind::kAlphabeticalListing:
        if (const CommandOutcome titled = ListingFileHeading(prog); titled.Restarts()) return titled;
        break;
      case ReportHeading::Kind::kEntryRange: AskAsciiFileName(prog); break;
    }
    if (prog.format.ColumnHeadings) ColumnHeadings(prog);
    return CommandOutcome::GoOn();
  }
  void ColumnHeadings(Program& prog) override { WriteFileColumnHeadings(prog); }
  CommandOutcome Entry(Program& prog, EntryNumber) override {
    WriteEntry(prog);
    return CommandOutcome::GoOn();
  }
  void Totals(Program& prog) override { WriteTotals(prog); }
  CommandOutcome Finish(Program& prog) override {
    TextWriter& file = ReportFile(prog);
    if (file.isOpen()) {
      Totals(prog);
      // Everything written so far goes to the disk now; the file stays
      // open (for appending) until the next report opens its file.
      file.Close();
      file.OpenAppend(prog.files(), prog.State<OutputFiles>().reportName);
    }
    return CommandOutcome::GoOn();
  }
};

// The dBase file named after the catalog: one record per entry.
class DbaseFileSink final : public ReportSink {
 public:
  CommandOutcome Begin(Program& prog, const ReportHeading&) override { return CreateDbaseFile(prog); }
  CommandOutcome Entry(Program& prog, EntryNumber) override { return AppendDbaseRecord(prog); }
  CommandOutcome Finish(Program& prog) override { return CloseDbaseFile(prog); }
  CommandOutcome CloseWithoutTotals(Program& prog) override { return CloseDbaseFile(prog); }
};

// Quick View: the entries are gathered in a list, which is presented when
// the run ends.
class QuickViewSink final : public ReportSink {
 public:
  bool ListsEntries() const override { return true; }
  bool WritesEntries() const override { return false; }
  CommandOutcome Begin(Program& prog, const ReportHeading&) override {
    OpenQuickView(prog);
    return CommandOutcome::GoOn();
  }
  CommandOutcome Entry(Program& prog, EntryNumber entry) override {
    AddToQuickView(prog, entry);
    return CommandOutcome::GoOn();
  }
  std::optional<CommandOutcome> End(Program& prog) override { return PresentQuickView(prog); }
};

// Labels: the blocks to the printer, one label each; no heading, no form
// feed, no printed totals.
class LabelsSink final : public ReportSink {
 public:
  CommandOutcome Begin(Program& prog, const ReportHeading& heading) override {
    // A search prints no heading on labels; a listing prints the column
    // headings as a label of their own.
    if (heading.kind != ReportHeading::Kind::kCriteria && prog.format.ColumnHeadings) ColumnHeadings(prog);
    return CommandOutcome::GoOn();
  }
  void ColumnHeadings(Program& prog) override { PrintColumnHeadings(prog, false); }
  CommandOutcome Entry(Program& prog, EntryNumber) override {
    PrintEntryBlock(prog, *this);
    return CommandOutcome::GoOn();
  }
  CommandOutcome Finish(Program& prog) override {
    prog.platform.printer().EndJob();
    return CommandOutcome::GoOn();
  }
};

}  // namespace

// --- The selector ------------------------------------------------------------------

std::unique_ptr<ReportSink> SinkFor(Destination destination) {
  switch (destination) {
    case Destination::kMonitor: return std::make_unique<MonitorSink>();
    case Destination::kPrinterContinuous: return std::make_unique<PrinterSink>();
    case Destination::kPrinterSingle: return std::make_unique<SingleSheetSink>();
    case Destination::kAscii: return std::make_unique<AsciiFileSink>();
    case Destination::kDbase: return std::make_unique<DbaseFileSink>();
    case Destination::kQuickView: return std::make_unique<QuickViewSink>();
    case Destination::kLabels: return std::make_unique<LabelsSink>();
  }
  // No Destination is made outside the enumeration (DestinationOf gives
  // the Monitor for any other number).
  return std::make_unique<MonitorSink>();
}

ReportSink& RunSink(Program& prog) {
  if (const auto* run = dynamic_cast<const SinkRun*>(prog.runs().active()); run && run->sink()) return *run->sink();
  std::unique_ptr<ReportSink>& made =
      prog.State<RunSinkState>().byDestination[static_cast<size_t>(DestinationNumber(prog.state.Destination))];
  if (!made) made = SinkFor(prog.state.Destination);
  return *made;
}

}  // namespace zeb
