// Destinations as sinks: a run hands what it passes on to the sink of its
// destination, chosen once when the run starts. The runs ask the sink what
// to do (does the run wait on each entry, are the entries gathered in a
// list) and never name a destination; SinkFor is the one place outside
// the destination selector that goes from a Destination to what it does.
//
// What a run calls, in order:
//   when it starts          SinkRun::ChooseSink (the first step of a
//                           search or listing run)
//   before the first entry  Begin, with the heading of its kind of run;
//                           listings then ColumnHeadings when Column
//                           Headings is ON
//   for each entry          after LoadEntry has shown it: Entry (a sink
//                           that ListsEntries gets the entry unloaded; a
//                           sink that PausesOnEntries gets none: the run
//                           waits on the form instead)
//   at the end              End (the sink's Finish, then the totals on the
//                           screen; the Quick View list is presented)
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/program.h"
#include "shell/run.h"
#include "store/codec.h"  // EntryNumber

namespace zeb {

// What a run prints or writes before its first entry, by the kind of run.
struct ReportHeading {
  enum class Kind {
    kCriteria,             // a search: a typed title, or the criteria lines
    kAlphabeticalListing,  // the listing over a line's index: a typed title or its own
    kEntryRange,           // the entry-range listing: no title
  };
  Kind kind = Kind::kEntryRange;
  // kCriteria: the lines under "LISTING ENTRIES MATCHING THE FOLLOWING:"
  // for an empty title ("TITLE         : text").
  std::vector<std::string> criteria;

  static ReportHeading Criteria(std::vector<std::string> lines) { return {Kind::kCriteria, std::move(lines)}; }
  static ReportHeading AlphabeticalListing() { return {Kind::kAlphabeticalListing, {}}; }
  static ReportHeading EntryRange() { return {Kind::kEntryRange, {}}; }
};

// Where the entries of one run go. The operations keep their state where
// the output keeps it (OutputState, the open report files, the Quick View
// list), so that a sink is only the choice of what to do.
class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // --- What the run asks -----------------------------------------------------------

  // The run waits on each entry it shows on the form, until a key says
  // where to go (the Monitor).
  virtual bool PausesOnEntries() const { return false; }
  // The entries are gathered in a list that is presented at the end; the
  // form shows neither them nor the totals (Quick View).
  virtual bool ListsEntries() const { return false; }
  // The entries go to the printer or a file, whose output the index error
  // handling ends when the run cannot go on.
  virtual bool WritesEntries() const { return true; }

  // --- Before the first entry ---------------------------------------------------

  // The heading and whatever the output needs before the first entry (the
  // report file's name, the dBase file, an empty list). GoOn, or the
  // restart that abandons the run: Esc at the title prompt (the
  // destination is then the Monitor, stage A) or a dBase file that cannot
  // be made (stage D).
  virtual CommandOutcome Begin(Program& prog, const ReportHeading& heading) = 0;
  // The line titles laid out as an entry block, for Column Headings ON.
  virtual void ColumnHeadings(Program& prog);

  // --- Each entry -----------------------------------------------------------------

  // The entry `entry`, last loaded by LoadEntry (a sink that ListsEntries:
  // not loaded). GoOn, or the restart of a dBase error that abandoned the
  // run.
  virtual CommandOutcome Entry(Program& prog, EntryNumber entry) = 0;
  // The printed page is full: the line count starts again and the Lock
  // Top Line grouping with it; the printers also feed the paper.
  virtual void PageBreak(Program& prog);

  // --- At the end -----------------------------------------------------------------

  // The totals of the value lines, printed or written to the sink.
  virtual void Totals(Program& prog);
  // The sink's own end: its totals, the printer job ended, the file closed.
  // GoOn, or the restart of a dBase file whose close failed.
  virtual CommandOutcome Finish(Program& prog);
  // The end of the run's output: Finish, then the totals on the screen.
  // No value: the run ends as it does (its note, the wait for a key). A
  // value: what the run returns instead (the Quick View list presented, or
  // a dBase restart).
  virtual std::optional<CommandOutcome> End(Program& prog);
  // The run ends without its end (F1 for a new entry at the end of an
  // indexed search): a file that is only whole once closed is closed.
  // GoOn, or the restart of a dBase file whose close failed.
  virtual CommandOutcome CloseWithoutTotals(Program& prog);
};

// The sink of a destination: the selector, one row per destination.
std::unique_ptr<ReportSink> SinkFor(Destination destination);

// A run that hands its entries to a sink: the search and listing runs.
class SinkRun : public Run {
 public:
  // The run's sink; none before the run has started.
  ReportSink* sink() const { return sink_.get(); }
  std::shared_ptr<ReportSink> sharedSink() const { return sink_; }

 protected:
  // The run starts: the sink of the current destination becomes the
  // run's, whatever the destination is set to later.
  void ChooseSink(Program& prog) { sink_ = SinkFor(prog.state.Destination); }
  // A run that goes on where another one stopped shares that one's sink.
  void ShareSink(std::shared_ptr<ReportSink> sink) { sink_ = std::move(sink); }

 private:
  std::shared_ptr<ReportSink> sink_;
};

// The sink of the active run. With no run that has a sink (between runs:
// the index error handling of a save, an operation called on its own),
// the sink of the current destination.
ReportSink& RunSink(Program& prog);

// The sinks RunSink falls back on, one per destination, made on first use
// (in prog.State<RunSinkState>(); they hold no state of their own, so a
// reference to one stays good however the destination changes).
struct RunSinkState {
  std::array<std::unique_ptr<ReportSink>, 8> byDestination;  // by destination number 1..7
};

}  // namespace zeb
