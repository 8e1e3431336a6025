// The entry-range listing, the alphabetical listing over a line's index,
// the hooks the index error handling calls back, and Continue.
#include "dbase/dbase_status.h"
#include "entry/entry.h"
#include "index/index.h"
#include "search/report_sink.h"
#include "search/search.h"
#include "search/search_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "store/codec.h"

namespace zeb {
namespace search_detail {

namespace {

// The message window when the catalog has no index at all.
constexpr int kIndexMessageColumn = 10;
constexpr TextRow kNoIndexRows[] = {
    {7, "INDEXING IS NEEDED FOR THIS FUNCTION."},
    {8, "THERE IS NO INDEX FOR THE"},
    {9, "SELECTED CATALOG."},
};
constexpr ScreenPoint kNoLineIndexAt{10, 10};     // the line has no index
constexpr ScreenPoint kListingTitleAt{2, 57};     // " LISTING " and the line's title
constexpr ScreenPoint kPauseLabelAt{25, 66};      // the alphabetic listing's F8 label
constexpr ScreenPoint kEscLabelAt{25, 65};        // the numeric listing's Esc label
constexpr ScreenPoint kEntryNumberAt{1, 61};      // the entry being listed, or none
constexpr ScreenPoint kEndOfListingAt{24, 2};     // the end of a numeric listing
// The numeric listing's range window.
constexpr ScreenPoint kStartEntryPromptAt{9, 10};
constexpr ScreenPoint kEndEntryPromptAt{11, 10};
constexpr ScreenPoint kRangeMessageAt{14, 10};  // a number out of range

// A number as the listing's messages print it: a leading and a trailing
// blank.
std::string SpacedNumber(EntryNumber n) { return BasicStr(static_cast<double>(n)) + " "; }

// Reads an entry number at the cursor (a typed fraction is rounded to the
// entry it names); false when left with Esc.
bool ReadNumber(Program& prog, EntryNumber& value) {
  double typed = 0;
  const EditResult result = NumberEditor(prog, typed, {.width = 7});
  value = EntryNumberOf(typed);
  return result != EditResult::kEscape;
}

void ShowOnlyEntries(Program& prog) {
  const std::string text = "THERE ARE ONLY " + SpacedNumber(prog.store.EntryCount()) + " ENTRIES.  ";
  PrintAt(prog.platform, kRangeMessageAt, text, 7);
  prog.platform.screen().SetCursor(-1, kRangeMessageAt.row, kRangeMessageAt.column + static_cast<int>(text.size()));
  WaitAnyKey(prog.platform, 7);
}

}  // namespace

CommandOutcome CheckListingIndex(Program& prog, int line) {
  Platform& p = prog.platform;
  if (!prog.format.HasIndexedLines) {
    ScopedWindow window(p, prog.windows, kStandardWindow);
    PrintRows(p, kIndexMessageColumn, kNoIndexRows, 7);
    p.screen().SetCursor(-1, 12, 10);
    WaitAnyKey(p, 7);
    window.Close();
    return CommandOutcome::Restart(kStageC);
  }
  if (!IsIndexLine(prog, line)) {
    ScopedWindow window(p, prog.windows, kStandardWindow);
    PrintAt(p, kNoLineIndexAt, "The indexes do not include this line.", 7);
    p.screen().SetCursor(-1, 12, 10);
    WaitAnyKey(p, 7);
    window.Close();
    return CommandOutcome::Restart(kStageE);
  }
  return CommandOutcome::GoOn();
}

void InstallIndexHooks(Modules& m) {
  IndexErrorHooks& h = m.indexErrorHooks;
  h.presentList = [](Program& pr) -> std::optional<CommandOutcome> {
    if (!RunSink(pr).ListsEntries()) return std::nullopt;
    return PresentQuickViewAndWait(pr);
  };
  h.showTotals = [](Program& pr) { ShowTotals(pr); };
  h.endOutput = [](Program& pr) {
    if (!RunSink(pr).WritesEntries()) return CommandOutcome::GoOn();
    return EndOfRunStep(pr);
  };
  h.searchContinuePrompt = RunContinuePrompt;
}

// --- Alphabetical listing -------------------------------------------------------------

namespace {

// The alphabetical listing (activity Alpha Listing): the entries in the
// order of the cursor line's index, from its first key or the starting
// point; with the Monitor it pauses on each until F2 (F1 goes back).
class ListingRun final : public SearchRun {
 public:
  ListingRun(bool startingPoint, int startEntry, std::string startKey)
      : SearchRun(Activity::kAlphaListing),
        startingPoint_(startingPoint),
        startEntry_(startEntry),
        startKey_(std::move(startKey)) {}
  // Moves the index on by one entry in `direction`, then goes on from there.
  RunStep Resume(Program& prog, int direction) override;
  // The bottom row: blank but for " F8 -PAUSE  " (what a run before this
  // one left there goes).
  void DrawLabels(Program& prog) override;

 protected:
  std::optional<CommandOutcome> Begin(Program& prog) override;
  // Step 9 of the listing from the index position: passes over entries
  // that are not saved, hands the others on; the index is moved on by
  // itself for every destination but the Monitor.
  CommandOutcome Scan(Program& prog) override;

 private:
  bool startingPoint_;  // the starting point positioned this line's index
  int startEntry_;
  std::string startKey_;
};

std::optional<CommandOutcome> ListingRun::Begin(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  ShellIndexes ix(prog);
  SearchState& ss = prog.State<SearchState>();
  const int line = static_cast<int>(st.CursorRow) - 2;
  st.Activity = Activity::kAlphaListing;
  if (const CommandOutcome missing = CheckListingIndex(prog, line); missing.Restarts()) return missing;
  ix.SetWalkLine(line);
  PrintAt(p, kListingTitleAt, " LISTING " + prog.format.LineTitle[static_cast<size_t>(line)], prog.LineAttr());
  const int handle = ix.Handle(line);
  std::string key;
  int entry = 0;
  int status;
  if (startingPoint_) {
    // Reopening lost the position: seek the starting key again and go on
    // over equal keys to the entry the starting point stood on.
    key = startKey_;
    status = SharedKit(prog).IndexMove(handle, key, entry, IndexStep::kSeek);
    while (status == kKitOk && entry != startEntry_ && key == startKey_) {
      std::string k = key;
      int e = 0;
      if (SharedKit(prog).IndexMove(handle, k, e, IndexStep::kNext) != kKitOk || k != startKey_) break;
      key = k;
      entry = e;
    }
  } else {
    status = SharedKit(prog).IndexMove(handle, key, entry, IndexStep::kFirst);
  }
  if (status != kKitOk) return IndexErrorHandling(prog, status);
  ss.indexEntry = entry;

  StartRunTotals(prog);
  const CommandOutcome heading = RunSink(prog).Begin(prog, ReportHeading::AlphabeticalListing());
  if (heading.Restarts()) return heading;
  DrawLabels(prog);
  st.Activity = Activity::kAlphaListing;
  direction_ = 1;
  return std::nullopt;
}

CommandOutcome ListingRun::Scan(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  ShellIndexes ix(prog);
  const int direction = direction_;
  for (;;) {
    const int n = ss.indexEntry;
    bool handOn = false;
    if (n <= 0) {
      ShowTextOnMenuBar(prog, kEntryNumberAt.column, "NO ENTRY         ");
    } else {
      prog.store.ReadEntry(n);
      handOn = prog.store.StatusValue() == kStatusSaved;
    }
    if (handOn) {
      if (const std::optional<CommandOutcome> stop = HandleQualifying(prog, n)) return *stop;
    }
    if (const std::optional<CommandOutcome> end = EndOnRunKey(prog, PollRunKeys(prog))) return *end;
    std::string key;
    int entry = 0;
    const int handle = ix.Handle(ix.WalkLine());
    const int status = StepWalk(prog, handle, key, entry, direction);
    if (status != kKitOk) return IndexErrorHandling(prog, status);
    ss.indexEntry = entry;
  }
}

void ListingRun::DrawLabels(Program& prog) {
  PrintAt(prog.platform, {kPauseLabelAt.row, 1}, std::string(80, ' '), prog.TextAttr());
  PrintAt(prog.platform, kPauseLabelAt, " F8 -PAUSE  ", prog.ReverseAttr());
}

RunStep ListingRun::Resume(Program& prog, int direction) {
  SearchState& ss = prog.State<SearchState>();
  ShellIndexes ix(prog);
  direction_ = direction;
  if (ix.WalkLine() < 1 || ix.WalkLine() > kLineCount) return RunStep::Wait();
  std::string key;
  int entry = 0;
  const int status = StepWalk(prog, ix.Handle(ix.WalkLine()), key, entry, direction);
  if (status != kKitOk) return RunStep::Of(IndexErrorHandling(prog, status));
  ss.indexEntry = entry;
  return RunStep::Continue();
}

}  // namespace

CommandOutcome StartAlphabeticalListing(Program& prog) {
  ShellState& st = prog.state;
  ShellIndexes ix(prog);
  SearchState& ss = prog.State<SearchState>();
  const int line = static_cast<int>(st.CursorRow) - 2;
  if (!prog.format.HasIndexedLines) return CheckListingIndex(prog, line);
  // The starting point survives the reopening of the indexes only when it
  // positioned this line's index, which the reopening loses: it is set
  // again from the word's position.
  const bool startingPoint = ix.StartingPointSet() && ix.WalkLine() == line;
  const int startEntry = ss.indexEntry;
  const std::string startKey = ss.startKey;
  if (const CommandOutcome opened = SetUpIndexNames(prog); opened.Restarts()) return opened;
  return prog.runs().Start(prog, std::make_unique<ListingRun>(startingPoint, startEntry, startKey));
}

// --- Entry-range listing ---------------------------------------------------------------

namespace {

// The entry-range listing: the entries from one number to another. With
// the Monitor it waits on each, on a prompt of its own: F2 the next, F1 the
// one before, Esc ends it, any other key ends it and goes to the form,
// which then edits the entry shown (F9 first waits for the key to hand
// on); an Alt menu key ends it and opens its menu. With any other destination it runs to its end by itself.
class RangeListingRun final : public SinkRun {
 public:
  RangeListingRun(EntryNumber first, EntryNumber last) : next_(first), last_(last) {}
  RunStep Step(Program& prog) override;
  std::optional<RunStep> Input(Program& prog, const RunInput& input) override;
  bool Exclusive() const override { return wait_ != Wait::kNone; }

 private:
  enum class Wait { kNone, kKey, kKeyAfterF9 };
  // Labels, totals and the destination before the first entry.
  CommandOutcome Begin(Program& prog);
  // From next_ on, until the Monitor waits on an entry or the listing ends.
  CommandOutcome Scan(Program& prog);
  // Any other key: the listing ends and the form takes the key.
  RunStep HandToForm(Program& prog, const Key& key);

  bool begun_ = false;
  EntryNumber shown_ = 0;  // the entry the Monitor waits on
  EntryNumber next_;
  EntryNumber last_;
  Wait wait_ = Wait::kNone;
};

RunStep RangeListingRun::Step(Program& prog) {
  if (!begun_) {
    begun_ = true;
    ChooseSink(prog);
    if (const CommandOutcome begun = Begin(prog); begun.Restarts()) return RunStep::End(begun);
  }
  const CommandOutcome scanned = Scan(prog);
  if (wait_ != Wait::kNone) return RunStep::Wait();
  return RunStep::End(scanned);
}

CommandOutcome RangeListingRun::Begin(Program& prog) {
  Platform& p = prog.platform;
  DrawBottomRule(prog);
  // The bottom row holds the Esc label alone: the labels of a search that
  // started the listing (F3) go.
  PrintAt(p, {kEscLabelAt.row, 1}, std::string(80, ' '), prog.TextAttr());
  PrintAt(p, kEscLabelAt, " ESC TO EXIT ", prog.ReverseAttr());
  StartRunTotals(prog);
  SetLineCounter(prog, 1);
  return RunSink(prog).Begin(prog, ReportHeading::EntryRange());
}

CommandOutcome RangeListingRun::Scan(Program& prog) {
  Platform& p = prog.platform;
  CatalogStore& store = prog.store;
  ReportSink& sink = RunSink(prog);
  while (next_ <= last_) {
    const EntryNumber r = next_;
    store.SetCurrentEntry(r);
    ShowNumberOnMenuBar(prog, kEntryNumberAt.column, "LISTING:########,", r);
    if (!sink.ListsEntries()) {
      // A deleted entry is shown (Monitor) but adds nothing to the totals
      // and is not counted.
      const RunningTotals before = CurrentTotals(prog);
      if (const CommandOutcome shown = LoadEntry(prog, r); shown.Restarts()) return shown;
      if (store.StatusValue() == kStatusDeleted) RestoreRunningTotals(prog, before);
    } else {
      store.ReadEntry(r);
    }
    next_ = r + 1;
    if (sink.PausesOnEntries()) {
      shown_ = r;
      wait_ = Wait::kKey;
      return CommandOutcome::GoOn();
    }
    const RunKey runKey = PollRunKeys(prog);
    if (runKey == RunKey::kAbandon) return AbandonRun(prog);
    if (runKey == RunKey::kStop) break;
    if (store.StatusValue() != kStatusDeleted) {
      if (const CommandOutcome sent = sink.Entry(prog, r); sent.Restarts()) return sent;
    }
  }
  DrawBottomRule(prog);
  PrintAt(p, kEndOfListingAt, " END OF LISTING.   Push any key... ", prog.ReverseAttr());
  if (const std::optional<CommandOutcome> ended = sink.End(prog)) return *ended;
  return AfterAnyKey(prog, [](Program& pr) {
    ResetTotals(pr);
    pr.state.Activity = Activity::kMainScreen;
    return CommandOutcome::Restart(kStageC);
  });
}

std::optional<RunStep> RangeListingRun::Input(Program& prog, const RunInput& input) {
  if (wait_ == Wait::kNone) return std::nullopt;
  // Ctrl+B and Ctrl+F are F1 and F2 here as everywhere on the main screen.
  const Key key = ShellKeyAlias(input.key);
  if (key.empty()) return RunStep::Wait();  // the Monitor's wait takes no clicks
  if (wait_ == Wait::kKeyAfterF9) return HandToForm(prog, key);
  if (IsChar(key, kKeyF1)) {
    next_ = shown_ - 1 < 1 ? 1 : shown_ - 1;
  } else if (IsChar(key, kKeyEsc)) {
    wait_ = Wait::kNone;
    prog.state.Activity = Activity::kMainScreen;
    return RunStep::End(CommandOutcome::Restart(kStageD));
  } else if (IsChar(key, kKeyF9)) {
    wait_ = Wait::kKeyAfterF9;
    return RunStep::Wait();
  } else if (!IsChar(key, kKeyF2)) {
    return HandToForm(prog, key);
  }
  wait_ = Wait::kNone;
  return RunStep::Continue();
}

RunStep RangeListingRun::HandToForm(Program& prog, const Key& key) {
  wait_ = Wait::kNone;
  // The form holds the entry shown: it edits it from now on, and the label
  // says so (F5 saves over that entry).
  prog.state.Activity = Activity::kEdit;
  ShowActivity(prog);
  // The key does what it does on the main screen: an Alt menu key opens its
  // menu, PgDn the memo, a Ctrl key or a macro's Alt key its command, any
  // other key goes to the form. The listing is over first, so that the
  // command finds no listing in the slot.
  prog.runs().Drop();
  return RunStep::End(HandleShellKey(prog, key));
}

}  // namespace

CommandOutcome StartEntryRangeListing(Program& prog) {
  Platform& p = prog.platform;
  CatalogStore& store = prog.store;
  EntryNumber first = 0, last = 0;
  for (;;) {
    ShowActivity(prog);
    SetLineCounter(prog, 0);
    ScopedWindow window(p, prog.windows, kStandardWindow);
    PrintAt(p, kStartEntryPromptAt, "Entry # to start with: ", 7);
    p.screen().SetCursor(-1, 9, 33);
    if (!ReadNumber(prog, first)) {
      return CommandOutcome::GoOn();
    }
    if (first < 1 || first > store.EntryCount()) {
      ShowOnlyEntries(prog);
      window.Close();
      continue;
    }
    PrintAt(p, kEndEntryPromptAt, "Entry # to end with: ", 7);
    p.screen().SetCursor(-1, 11, 31);
    p.screen().SetCursorVisible(true);
    if (!ReadNumber(prog, last)) {
      return CommandOutcome::GoOn();
    }
    if (last < first) {
      PrintAt(p, kRangeMessageAt, "ENTRY NUMBER IS TOO LOW.  ", 7);
      p.screen().SetCursor(-1, 14, 36);
      WaitAnyKey(p, 7);
      window.Close();
      continue;
    }
    if (last > store.EntryCount()) {
      ShowOnlyEntries(prog);
      window.Close();
      continue;
    }
    break;
  }
  return prog.runs().Start(prog, std::make_unique<RangeListingRun>(first, last));
}

}  // namespace search_detail

using namespace search_detail;

CommandOutcome AlphabeticalListing(Program& prog) { return StartAlphabeticalListing(prog); }

CommandOutcome EntryRangeListing(Program& prog) { return StartEntryRangeListing(prog); }

}  // namespace zeb
