// The global search, the search by example in entry-number and in sorted
// order, the indexed search by example with its end-of-index choices, find
// deleted and the alphabetical starting point.
#include <algorithm>
#include <cmath>

#include "dbase/dbase_status.h"
#include "entry/entry.h"
#include "index/index.h"
#include "platform/ascii.h"
#include "platform/charset.h"
#include "search/report_sink.h"
#include "search/search.h"
#include "search/search_internal.h"
#include "search/text_scan.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "store/codec.h"

namespace zeb {

namespace {

constexpr ScreenPoint kStatusRowAt{24, 1};       // a run's end and error notes
constexpr ScreenPoint kKeyRowAt{25, 1};          // the key help row
constexpr ScreenPoint kPauseNoteAt{24, 25};      // the F8 pause's wait for a key
constexpr ScreenPoint kDestinationAt{2, 2};      // the run's destination
constexpr ScreenPoint kPauseLabelAt{25, 55};     // " F8 - PAUSE "
constexpr ScreenPoint kStopLabelAt{25, 69};      // " F9 - STOP "
constexpr ScreenPoint kSearchNoteAt{2, 59};      // what the search is doing
constexpr ScreenPoint kSearchCountAt{1, 69};     // the entries a search by example looked at
constexpr ScreenPoint kScanCountAt{1, 68};       // the entries a scan in file order looked at
constexpr ScreenPoint kEndOfSearchAt{24, 2};     // the end of a scan in file order
constexpr ScreenPoint kNoOtherEntriesAt{10, 17};
// The indexed search's end prompt.
constexpr int kContinuePromptColumn = 17;
constexpr TextRow kContinuePromptRows[] = {
    {11, "ESC to Exit or F1 for New Entry"},
    {12, "or ENTER for non-indexed search..."},
};
// The global search's window.
constexpr ScreenPoint kGlobalTitleAt{7, 30};
constexpr ScreenPoint kCriteriaPromptAt{10, 10};
constexpr ScreenPoint kStartingPointPromptAt{11, 10};

}  // namespace

// --- Helpers ---------------------------------------------------------------------

LineCriteria BuildCriteria(Program& prog) {
  LineCriteria c;
  const FormCells& cells = TypedCells(prog);
  for (int line = 1; line <= kLineCount; ++line) {
    const int w = prog.store.LineWidth(line);
    if (w < 1 || w > kMaxLineWidth) continue;
    std::string text = cells.Concatenated(line, w);
    const bool some = std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) > 32; });
    if (some) c[static_cast<size_t>(line)] = std::move(text);
  }
  return c;
}

bool HasAnyCriterion(const LineCriteria& criteria) {
  return std::any_of(criteria.begin() + 1, criteria.end(), [](const std::string& s) { return !s.empty(); });
}

std::string Capitals(std::string_view text, bool utf8) {
  return utf8 ? charset::Utf8Capitals(text) : AsciiUpper(text);
}

std::string SeekPrefix(std::string_view criterion, int width, int keyLength) {
  std::string key(criterion);
  if (width > 25) {
    const size_t prefix = static_cast<size_t>(KeyLengthFor(width));
    if (key.size() > prefix) key.resize(prefix);
  }
  if (keyLength > 0 && key.size() > static_cast<size_t>(keyLength)) key.resize(static_cast<size_t>(keyLength));
  return key;
}

namespace search_detail {

void PauseRun(Program& prog) {
  Platform& p = prog.platform;
  PrintAt(p, kPauseNoteAt, " Push any key... ", prog.HighlightAttr());
  WaitForKeyOrClick(p);
  p.ReadKey();
  DrawBottomRule(prog);
}

CommandOutcome AbandonRun(Program& prog) {
  DiscardQuickView(prog);
  prog.state.Activity = Activity::kMainScreen;
  return CommandOutcome::Restart(kStageC);
}

RunKey PollRunKeys(Program& prog) {
  const Key key = ReadKey(prog);
  if (IsChar(key, kKeyEsc)) return RunKey::kAbandon;
  if (IsChar(key, kKeyF8)) PauseRun(prog);
  if (IsChar(key, kKeyF9)) return RunKey::kStop;
  return RunKey::kNone;
}

std::optional<CommandOutcome> EndOnRunKey(Program& prog, RunKey key) {
  switch (key) {
    case RunKey::kAbandon: return AbandonRun(prog);
    case RunKey::kStop: return StopRun(prog);
    case RunKey::kNone: break;
  }
  return std::nullopt;
}

CommandOutcome PrepareSearchDestination(Program& prog) {
  return SearchHeading(prog, prog.State<SearchState>().criteria);
}

std::optional<CommandOutcome> HandleQualifying(Program& prog, EntryNumber entry) {
  ShellState& st = prog.state;
  ReportSink& sink = RunSink(prog);
  prog.State<SearchState>().current = entry;
  prog.store.SetCurrentEntry(entry);
  switch (TakeEscOrPause(prog)) {
    case WaitingKey::kEscape: return AbandonRun(prog);
    case WaitingKey::kPause: PauseRun(prog); break;
    case WaitingKey::kNone: break;
  }
  st.CursorRow = 3;
  st.CursorColumn = 16;
  // A list gathers the entry without the form showing it.
  if (!sink.ListsEntries()) {
    DrawForm(prog);
    if (const CommandOutcome shown = LoadEntry(prog, entry); shown.Restarts()) return shown;
    if (sink.PausesOnEntries()) {
      ShowEntryNumber(prog, entry);
      return CommandOutcome::GoOn();
    }
  }
  if (const CommandOutcome sent = sink.Entry(prog, entry); sent.Restarts()) return sent;
  return std::nullopt;
}

namespace {

// The prompt at a run's end: any key (taken) or a left click.
class EndWaitRun final : public Run {
 public:
  explicit EndWaitRun(std::function<CommandOutcome(Program&)> then) : then_(std::move(then)) {}
  RunStep Step(Program&) override { return RunStep::Wait(); }
  std::optional<RunStep> Input(Program& prog, const RunInput& input) override {
    if (input.key.empty() && !input.Pressed(kLeftButtonDown)) return RunStep::Wait();
    return RunStep::End(then_(prog));
  }
  bool Exclusive() const override { return true; }

 private:
  std::function<CommandOutcome(Program&)> then_;
};

}  // namespace

CommandOutcome AfterAnyKey(Program& prog, std::function<CommandOutcome(Program&)> then) {
  return prog.runs().Start(prog, std::make_unique<EndWaitRun>(std::move(then)));
}

CommandOutcome EndRunAndWait(Program& prog, bool useDestination) {
  if (useDestination) {
    if (const std::optional<CommandOutcome> ended = RunSink(prog).End(prog)) return *ended;
  } else {
    ShowTotals(prog);
  }
  return AfterAnyKey(prog, [](Program& pr) {
    ResetTotals(pr);
    DrawBottomRule(pr);
    pr.state.Activity = Activity::kMainScreen;
    return CommandOutcome::Restart(kStageC);
  });
}

CommandOutcome EndRunQuietly(Program& prog, int stage) {
  prog.state.Activity = Activity::kSearch;
  LeaveStoppedSearch(prog);
  if (const std::optional<CommandOutcome> ended = RunSink(prog).End(prog)) return *ended;
  ResetTotals(prog);
  ClearForm(prog);
  return CommandOutcome::Restart(stage);
}

// --- Global search ----------------------------------------------------------------

namespace {

// The global search (activity Global Search): the text asked for, then
// every entry in file order; with the Monitor it pauses on each entry that
// holds the text until F2.
class GlobalSearchRun final : public SearchRun {
 public:
  GlobalSearchRun() : SearchRun(Activity::kGlobalSearch) {}
  // Only forward.
  RunStep Resume(Program&, int direction) override { return direction > 0 ? RunStep::Continue() : RunStep::Wait(); }

 protected:
  // Asks for the text and prepares the destination.
  std::optional<CommandOutcome> Begin(Program& prog) override;
  // From nextStart_ on.
  CommandOutcome Scan(Program& prog) override;
  std::optional<RunStep> Key(Program& prog, unsigned char ch) override;

 private:
  std::string text_;
  EntryNumber nextStart_ = 1;  // where the search goes on
};

std::optional<RunStep> GlobalSearchRun::Key(Program& prog, unsigned char ch) {
  (void)prog;
  switch (ch) {
    case kKeyF1:
    case kKeyF9: return RunStep::Wait();  // taken; a global search neither goes back nor stops on the form
    case kKeyF2: return RunStep::Continue();
    default: return std::nullopt;
  }
}

std::optional<CommandOutcome> GlobalSearchRun::Begin(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  st.Activity = Activity::kGlobalSearch;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kGlobalTitleAt, "[ Global Search ]", 7);
  PrintAt(p, kCriteriaPromptAt, "Enter search criteria: ", 7);
  p.screen().SetCursor(-1, 10, 33);
  const EditResult result = LineEditor(prog, text_, {.maxLength = 20, .charset = prog.CatalogCharset()});
  window.Close();
  if (result == EditResult::kEscape) {
    st.Activity = Activity::kMainScreen;
    return CommandOutcome::Restart(kStageC);
  }
  StartRunTotals(prog);
  if (const CommandOutcome prepared = GlobalSearchHeading(prog, text_); prepared.Restarts()) return prepared;
  return std::nullopt;
}

CommandOutcome GlobalSearchRun::Scan(Program& prog) {
  CatalogStore& store = prog.store;
  const std::string text = text_;
  // The entry number is drawn when the screen is shown, and before anything
  // else is drawn.
  EntryNumber shown = 0;
  LateDraw counter(prog.platform,
                   [&] { PrintAt(prog.platform, kScanCountAt, FormatNumber("#########, ", shown), prog.TextAttr()); });
  // Entries are looked at where the file holds them; the record buffer is
  // filled only when the walk stops at one, with the last entry looked at.
  LineAreaScan scan(text, store);
  EntryNumber looked = 0;
  auto stopHere = [&] {
    counter.Now();
    if (looked != 0) store.ReadEntry(looked);
    looked = 0;
  };
  for (EntryNumber r = nextStart_; r <= store.EntryCount(); r += 1) {
    // A key ends, pauses or stops the run: the screen is brought up to date
    // first.
    prog.platform.Look();
    if (prog.platform.keyboard().HasKey()) {
      stopHere();
      if (const std::optional<CommandOutcome> end = EndOnRunKey(prog, PollRunKeys(prog))) return *end;
    }
    const uint8_t* record = store.PeekEntry(r);
    looked = r;
    if (CatalogStore::StatusValueOf(record) == kStatusDeleted) continue;
    shown = r;
    counter.Mark();
    if (!scan.Holds(record)) continue;
    nextStart_ = r + 1;
    stopHere();
    if (const std::optional<CommandOutcome> stop = HandleQualifying(prog, r)) return *stop;
  }
  stopHere();
  if (!RunSink(prog).ListsEntries()) ShowTotals(prog);
  PrintAt(prog.platform, kEndOfSearchAt, " END OF SEARCH ", prog.HighlightAttr());
  return EndRunAndWait(prog);
}

}  // namespace

CommandOutcome StartGlobalSearch(Program& prog) { return prog.runs().Start(prog, std::make_unique<GlobalSearchRun>()); }

// --- Search by example ---------------------------------------------------------------

namespace {

bool Qualifies(Program& prog, const LineCriteria& compare, bool capitals) {
  const CatalogStore& store = prog.store;
  if (store.StatusValue() != kStatusSaved) return false;
  for (int line = 1; line <= kLineCount; ++line) {
    const std::string& c = compare[static_cast<size_t>(line)];
    if (c.empty()) continue;
    const std::string_view text = store.LineView(line);
    if (capitals) {
      if (Capitals(text, prog.format.IsUtf8()).find(c) == std::string::npos) return false;
    } else if (text.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The message when no line holds a criterion; clears the form (and the
// shell is set up again).
CommandOutcome NoCriteria(Program& prog) {
  DrawBottomRule(prog);
  PrintAt(prog.platform, kStatusRowAt, " SEARCH CRITERIA NOT SPECIFIED.  ", prog.HighlightAttr());
  prog.platform.screen().SetCursor(-1, 24, 34);
  WaitAnyKey(prog.platform, prog.HighlightAttr());
  return ClearForNewEntry(prog);
}

// The first steps of both searches by example: the note, the criteria, the
// message when there are none, the destination. No value when the search
// goes on; the outcome when it ends here.
std::optional<CommandOutcome> BeginExampleSearch(Program& prog, bool capitals, bool reuse) {
  SearchState& ss = prog.State<SearchState>();
  if (!RunSink(prog).ListsEntries())
    PrintAt(prog.platform, kSearchNoteAt, "  SEARCHING...      ", prog.HighlightAttr());
  DrawBottomRule(prog);
  if (!reuse) {
    ss.criteria = BuildCriteria(prog);
    const int line = static_cast<int>(prog.state.CursorRow) - 2;
    ss.cursorLine = line;
    ss.cursorCriterion = line >= 1 && line <= kLineCount ? ss.criteria[static_cast<size_t>(line)] : std::string();
  }
  ss.compare = ss.criteria;
  if (capitals)
    for (std::string& c : ss.compare) c = Capitals(c, prog.format.IsUtf8());
  if (!HasAnyCriterion(ss.criteria)) return NoCriteria(prog);
  StartRunTotals(prog);
  if (const CommandOutcome prepared = PrepareSearchDestination(prog); prepared.Restarts()) return prepared;
  return std::nullopt;
}

// The end of the search by example in entry-number order.
CommandOutcome EndNumberOrder(Program& prog) {
  Platform& p = prog.platform;
  if (!RunSink(prog).ListsEntries()) ShowTotals(prog);
  PrintAt(p, kStatusRowAt, std::string(80, ' '), prog.TextAttr());
  PrintAt(p, kStatusRowAt, " END OF SEARCH ", prog.HighlightAttr());
  p.screen().SetCursor(-1, 24, 16);
  PrintAttr(p, " Push any key... ", prog.HighlightAttr(), p.screen().activePage());
  return AfterAnyKey(prog, [](Program& pr) { return EndRunQuietly(pr, kStageC); });
}

// The end of the search by example in sorted order.
CommandOutcome EndSortedOrder(Program& prog) {
  PrintAt(prog.platform, kStatusRowAt, " NO ENTRIES FOUND, push any key...", prog.ReverseAttr());
  prog.format.SortWalkStart = prog.format.SortFirst;
  return EndRunAndWait(prog);
}

// The search by example (activities Alpha Search while it begins, then
// Search): the criteria typed into the form, then the entries in number
// order or along the sort chain, in the run's direction. It stays the run
// of the Search activity after it ended on a stop, so that F2 goes on.
class SequentialRun final : public SearchRun {
 public:
  explicit SequentialRun(bool reuse) : SearchRun(Activity::kSearch), reuse_(reuse) {}
  // The search left after a stop: begun, going on from the entry last
  // handed on, to the sink of the run that was stopped (none: the
  // destination's).
  static std::unique_ptr<SequentialRun> Stopped(std::shared_ptr<ReportSink> sink) {
    auto run = std::make_unique<SequentialRun>(true);
    run->SetBegun();
    run->ShareSink(std::move(sink));
    return run;
  }
  bool Owns(Activity a) const override { return a == Activity::kSearch || a == Activity::kAlphaSearch; }
  RunStep Resume(Program& prog, int direction) override;

 protected:
  std::optional<CommandOutcome> Begin(Program& prog) override;
  // Visits entries from SearchState::current (inclusive).
  CommandOutcome Scan(Program& prog) override;
  std::optional<RunStep> Key(Program& prog, unsigned char ch) override;

 private:
  bool reuse_;
};

std::optional<CommandOutcome> SequentialRun::Begin(Program& prog) {
  ShellState& st = prog.state;
  SearchState& ss = prog.State<SearchState>();
  st.Activity = Activity::kAlphaSearch;
  if (const std::optional<CommandOutcome> none = BeginExampleSearch(prog, prog.format.Case == 1, reuse_)) return none;
  Platform& p = prog.platform;
  PrintAt(p, kDestinationAt, " " + DestinationName(st.Destination) + " ", prog.HighlightAttr());
  PrintAt(p, kKeyRowAt, std::string(80, ' '), prog.TextAttr());
  PrintAt(p, kPauseLabelAt, " F8 - PAUSE ", prog.ReverseAttr());
  PrintAt(p, kStopLabelAt, " F9 - STOP ", prog.ReverseAttr());
  PrintAt(p, kSearchNoteAt, "-SEQUENTIAL SEARCH", prog.HighlightAttr());
  st.Activity = Activity::kSearch;
  direction_ = 1;
  ss.sortedRun = prog.format.SortFlag == 1;
  ss.chainSteps = 0;
  // A sorted run always starts at the first entry of the sorted order.
  ss.current = ss.sortedRun ? prog.format.SortFirstEntry() : 1;
  return std::nullopt;
}

RunStep SequentialRun::Resume(Program& prog, int direction) {
  SearchState& ss = prog.State<SearchState>();
  // The search by example in number order does not go back while it begins.
  if (!ss.sortedRun && direction < 0 && prog.state.Activity == Activity::kAlphaSearch) return RunStep::Wait();
  direction_ = direction;
  const EntryNumber cur = ss.current;
  if (ss.sortedRun) {
    if (cur < 1 || cur > prog.store.EntryCount()) {
      ss.current = 0;
    } else {
      prog.store.ReadEntry(cur);
      const EntryNumber link = direction > 0 ? prog.store.Next() : prog.store.Previous();
      ss.current = link == cur ? 0 : link;
    }
  } else {
    ss.current = cur + direction;
  }
  return RunStep::Continue();
}

std::optional<RunStep> SequentialRun::Key(Program& prog, unsigned char ch) {
  const bool search = prog.state.Activity == Activity::kSearch;
  switch (ch) {
    case kKeyF1: return search ? Resume(prog, -1) : RunStep::Wait();
    case kKeyF2: return Resume(prog, 1);
    case kKeyF3:
      if (search) return RunStep::Of(StartEntryRangeListing(prog));
      return std::nullopt;
    case kKeyF4:
      if (search) return RunStep::Of(StartAlphabeticalListing(prog));
      return std::nullopt;
    case kKeyF9:
      if (search) return RunStep::Of(ClearForNewEntry(prog));
      return RunStep::Of(StopRun(prog));
    default: return std::nullopt;
  }
}

CommandOutcome SequentialRun::Scan(Program& prog) {
  CatalogStore& store = prog.store;
  SearchState& ss = prog.State<SearchState>();
  Platform& p = prog.platform;
  const bool capitals = prog.format.Case == 1;
  const bool listed = RunSink(prog).ListsEntries();
  EntryNumber r = ss.current;
  // The entry number and the searching note are drawn when the screen is
  // shown, and before anything else is drawn.
  EntryNumber shown = 0;
  bool searchingNote = false;
  LateDraw progress(p, [&] {
    PrintAt(p, kSearchCountAt, FormatNumber("########,", shown), prog.TextAttr());
    if (searchingNote) PrintAt(p, kSearchNoteAt, "  SEARCHING...    ", prog.HighlightAttr());
    searchingNote = false;
  });
  for (;;) {
    if (!prog.store.HoldsEntry(r)) {
      progress.Now();
      if (ss.sortedRun) return EndSortedOrder(prog);
      return EndNumberOrder(prog);
    }
    if (ss.sortedRun) {
      // A damaged chain could loop: no walk visits more entries than exist.
      ss.chainSteps += 1;
      if (ss.chainSteps > store.EntryCount() + 1) {
        progress.Now();
        return EndSortedOrder(prog);
      }
    }
    p.Look();
    if (p.keyboard().HasKey()) {
      progress.Now();
      if (const std::optional<CommandOutcome> end = EndOnRunKey(prog, PollRunKeys(prog))) return *end;
    }
    p.screen().SetCursorVisible(false);
    shown = r;
    progress.Mark();
    store.ReadEntry(r);
    EntryNumber following;
    if (ss.sortedRun) {
      const EntryNumber link = direction_ > 0 ? store.Next() : store.Previous();
      following = link == r ? 0 : link;  // an end of the chain links to itself
    } else {
      following = r + direction_;
    }
    if (Qualifies(prog, ss.compare, capitals)) {
      progress.Now();
      if (const std::optional<CommandOutcome> stop = HandleQualifying(prog, r)) return *stop;
    } else if (!listed) {
      searchingNote = true;
    }
    r = following;
  }
}

}  // namespace

CommandOutcome StartSearchByExample(Program& prog, bool reuse) {
  return prog.runs().Start(prog, std::make_unique<SequentialRun>(reuse));
}

void LeaveStoppedSearch(Program& prog) {
  Run* active = prog.runs().active();
  if (dynamic_cast<SequentialRun*>(active)) return;
  const auto* stopped = dynamic_cast<const SinkRun*>(active);
  prog.runs().Hand(SequentialRun::Stopped(stopped ? stopped->sharedSink() : nullptr));
}

// --- Indexed search by example ---------------------------------------------------------

namespace {

int CursorIndexHandle(Program& prog) {
  const int line = prog.State<SearchState>().cursorLine;
  if (line < 1 || line > kLineCount) return 0;
  return ShellIndexes(prog).Handle(line);
}

// Reads the entry an index gave; false when the number is no entry.
bool ReadIndexedEntry(Program& prog, int entry) {
  if (entry < 1) return false;
  prog.store.ReadEntry(entry);
  return true;
}

CommandOutcome NewEntryAfterIndex(Program& prog) {
  ShellState& st = prog.state;
  if (const CommandOutcome closed = RunSink(prog).CloseWithoutTotals(prog); closed.Restarts()) return closed;
  prog.store.SetCurrentEntry(prog.store.EntryCount() + 1);
  DrawBottomRule(prog);
  st.Activity = Activity::kMakeEntries;
  ShowActivity(prog);
  ShowEntryNumber(prog, prog.store.CurrentEntry());
  DrawKeyBar(prog);
  return CommandOutcome::GoOn();
}

// The end of an indexed search's output: Quick View presents its list,
// the others end their output; then the shell is set up again.
CommandOutcome EndIndexedOutput(Program& prog) {
  if (const std::optional<CommandOutcome> ended = RunSink(prog).End(prog)) return *ended;
  ResetTotals(prog);
  ClearForm(prog);
  return CommandOutcome::Restart(kStageC);
}

// Shows the continue prompt in the window already open.
void ShowContinuePrompt(Program& prog) { PrintRows(prog.platform, kContinuePromptColumn, kContinuePromptRows, 7); }

// The continue prompt's answer to one look: Esc or the right button ends
// the run, F1 starts a new entry, Enter goes on without the index (the
// window closed first); no value while the prompt waits.
std::optional<CommandOutcome> AnswerContinuePrompt(Program& prog, const RunInput& input) {
  Platform& p = prog.platform;
  if (input.Pressed(kRightButtonDown) || IsChar(input.key, kKeyEsc)) {
    prog.windows.CloseWindow(p);
    return EndRunQuietly(prog, kStageC);
  }
  if (IsChar(input.key, kKeyF1)) {
    prog.windows.CloseWindow(p);
    return NewEntryAfterIndex(prog);
  }
  if (IsChar(input.key, kKeyEnter)) {
    prog.windows.CloseWindow(p);
    return StartSearchByExample(prog, true);
  }
  return std::nullopt;
}

// The end-of-index prompt's answer to one look (a key, or the left or
// right button): no value while it waits.
std::optional<CommandOutcome> AnswerEndOfIndex(Program& prog, const RunInput& input) {
  ShellIndexes ix(prog);
  if (input.key.empty() && !input.Pressed(kLeftButtonDown) && !input.Pressed(kRightButtonDown)) return std::nullopt;
  if (!ix.StartingPointSet() && IsChar(input.key, kKeyEnter)) return StartSearchByExample(prog, true);
  if (!ix.StartingPointSet() && IsChar(input.key, kKeyF1)) {
    prog.platform.screen().SetActivePage(0);
    prog.platform.screen().SetVisualPage(0);
    return NewEntryAfterIndex(prog);
  }
  return EndIndexedOutput(prog);
}

// Examines the entry in the record buffer against every criterion, the
// cursor line's included (no change of case).
bool IndexedQualifies(Program& prog) {
  return Qualifies(prog, prog.State<SearchState>().criteria, false);
}

// The indexed search by example (activity Listing): the criteria typed into
// the form, the entries in the order of the cursor line's index while that
// line matches. At the end of the index it asks on a prompt of its own
// whether to go on without the index.
class IndexedRun final : public SearchRun {
 public:
  IndexedRun() : SearchRun(Activity::kListing) {}
  RunStep Resume(Program&, int direction) override {
    direction_ = direction;
    return RunStep::Continue();
  }
  std::optional<RunStep> Input(Program& prog, const RunInput& input) override;
  bool Exclusive() const override { return prompt_ != Prompt::kNone; }
  // The continue prompt in a window already open: the run waits on it.
  void AskToContinue(Program& prog) {
    ShowContinuePrompt(prog);
    prompt_ = Prompt::kContinue;
  }

 protected:
  std::optional<CommandOutcome> Begin(Program& prog) override;
  CommandOutcome Scan(Program& prog) override;

 private:
  enum class Prompt { kNone, kContinue, kEndOfIndex };
  // The end when the index walk fails (status s) or stops matching (s = 0):
  // a prompt put up, the run waits on it.
  CommandOutcome End(Program& prog, int s);

  Prompt prompt_ = Prompt::kNone;
};

std::optional<CommandOutcome> IndexedRun::Begin(Program& prog) {
  ShellState& st = prog.state;
  SearchState& ss = prog.State<SearchState>();
  ShellIndexes ix(prog);
  st.Activity = Activity::kListing;
  ss.cursorCriterion.clear();
  ss.seekKey.clear();
  if (const std::optional<CommandOutcome> none = BeginExampleSearch(prog, false, false)) return none;
  const int line = ss.cursorLine;
  ix.StartWalk(line);
  const int width = line >= 1 && line <= kLineCount ? prog.store.LineWidth(line) : 0;
  const int keyLength = ix.KeyLength(line);
  if (ix.StartingPointSet()) {
    ss.seekKey = "\xFB";
  } else {
    ss.seekKey = SeekPrefix(ss.cursorCriterion, width, keyLength > 0 ? keyLength : KeyLengthFor(width));
    std::string key = ss.seekKey;
    int entry = 0;
    const int status = SharedKit(prog).IndexMove(CursorIndexHandle(prog), key, entry, IndexStep::kSeek);
    if (status != kKitOk) return IndexErrorHandling(prog, status);
    ss.indexEntry = entry;
  }
  direction_ = 1;
  if (ReadIndexedEntry(prog, ss.indexEntry) && IndexedQualifies(prog)) {
    if (const std::optional<CommandOutcome> stop = HandleQualifying(prog, ss.indexEntry)) return stop;
  }
  return std::nullopt;
}

CommandOutcome IndexedRun::Scan(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  ShellIndexes ix(prog);
  for (;;) {
    if (const std::optional<CommandOutcome> end = EndOnRunKey(prog, PollRunKeys(prog))) return *end;
    std::string key;
    int entry = 0;
    const int status = StepWalk(prog, CursorIndexHandle(prog), key, entry, direction_);
    if (status != kKitOk) return End(prog, status);
    ss.indexEntry = entry;
    const bool read = ReadIndexedEntry(prog, entry);
    if (!ss.cursorCriterion.empty()) {
      const std::string_view text = read ? prog.store.LineView(ss.cursorLine) : std::string_view();
      const bool firstDiffers = text.empty() || ss.seekKey.empty() || text[0] != ss.seekKey[0];
      if (firstDiffers || text.find(ss.cursorCriterion) == std::string_view::npos) return End(prog, kKitOk);
      ix.ClearStartingPoint();
    }
    if (read && IndexedQualifies(prog)) {
      if (const std::optional<CommandOutcome> stop = HandleQualifying(prog, entry)) return *stop;
    }
  }
}

CommandOutcome IndexedRun::End(Program& prog, int s) {
  Platform& p = prog.platform;
  ShellIndexes ix(prog);
  if (s == kKitMovedPastEnd) {
    prog.windows.OpenWindow(p, kSmallWindow);
    PrintAt(p, kNoOtherEntriesAt, " NO OTHER ENTRIES IN INDEX. ", 7);
    AskToContinue(prog);
    return CommandOutcome::GoOn();
  }
  PrintAt(p, kStatusRowAt,
          ix.StartingPointSet() ? " Error in entering search criteria.  See README.TXT file.  "
                                : " END OF INDEX.  ESC to end, F1 for new entry or ENTER to continue search.",
          prog.TextAttr());
  PrintAt(p, kKeyRowAt, std::string(80, ' '), prog.TextAttr());
  p.screen().SetCursor(-1, 24, 75);
  prompt_ = Prompt::kEndOfIndex;
  return CommandOutcome::GoOn();
}

std::optional<RunStep> IndexedRun::Input(Program& prog, const RunInput& input) {
  std::optional<CommandOutcome> answer;
  switch (prompt_) {
    case Prompt::kNone: return SearchRun::Input(prog, input);
    case Prompt::kContinue: answer = AnswerContinuePrompt(prog, input); break;
    case Prompt::kEndOfIndex: answer = AnswerEndOfIndex(prog, input); break;
  }
  if (!answer) return RunStep::Wait();
  // Answered: the run is over (or a search without the index replaced it).
  prompt_ = Prompt::kNone;
  return RunStep::End(*answer);
}


}  // namespace

CommandOutcome StartIndexedSearch(Program& prog) { return prog.runs().Start(prog, std::make_unique<IndexedRun>()); }

CommandOutcome RunContinuePrompt(Program& prog) {
  auto* run = dynamic_cast<IndexedRun*>(CurrentSearchRun(prog));
  if (!run) {
    // The activity is the indexed search's but its run is gone: the prompt
    // gets one of its own.
    auto made = std::make_unique<IndexedRun>();
    run = made.get();
    prog.runs().Hand(std::move(made));
  }
  run->AskToContinue(prog);
  return WaitOnExclusiveRun(prog);
}

// --- Find deleted -------------------------------------------------------------------

namespace {

// Find deleted (activity Find Deleted): every entry in file order; each
// deleted one is shown on the form until F2.
class FindDeletedRun final : public SearchRun {
 public:
  FindDeletedRun() : SearchRun(Activity::kFindDeleted) {}
  // Only forward.
  RunStep Resume(Program&, int direction) override { return direction > 0 ? RunStep::Continue() : RunStep::Wait(); }

 protected:
  std::optional<CommandOutcome> Begin(Program& prog) override;
  CommandOutcome Scan(Program& prog) override;

 private:
  EntryNumber nextStart_ = 1;  // where the run goes on
};

std::optional<CommandOutcome> FindDeletedRun::Begin(Program& prog) {
  prog.state.Activity = Activity::kFindDeleted;
  PrintAt(prog.platform, kSearchNoteAt, "FINDING DELETED ", prog.HighlightAttr());
  StartRunTotals(prog);
  return std::nullopt;
}

CommandOutcome FindDeletedRun::Scan(Program& prog) {
  CatalogStore& store = prog.store;
  SearchState& ss = prog.State<SearchState>();
  Platform& p = prog.platform;
  for (EntryNumber r = nextStart_; r <= store.EntryCount(); r += 1) {
    ShowEntryNumber(prog, r);
    store.ReadEntry(r);
    const zeb::Key key = ReadKey(prog);
    if (IsChar(key, kKeyEsc)) return AbandonRun(prog);
    if (IsChar(key, kKeyF8)) PauseRun(prog);
    if (IsChar(key, kKeyF9)) return StopRun(prog);
    if (store.StatusValue() != kStatusDeleted) continue;
    nextStart_ = r + 1;
    ss.current = r;
    store.SetCurrentEntry(r);
    DrawForm(prog);
    return LoadEntry(prog, r);
  }
  PrintAt(p, kStatusRowAt, " NO ENTRIES FOUND, push any key...", prog.ReverseAttr());
  // Find deleted only shows entries: nothing was sent to the destination,
  // so its end step (totals, form feed, closing a list) does not apply.
  return EndRunAndWait(prog, false);
}

}  // namespace

CommandOutcome StartFindDeleted(Program& prog) { return prog.runs().Start(prog, std::make_unique<FindDeletedRun>()); }

// --- The current run ----------------------------------------------------------------

RunStep SearchRun::Step(Program& prog) {
  if (!begun_) {
    begun_ = true;
    ChooseSink(prog);
    if (const std::optional<CommandOutcome> begun = Begin(prog)) return RunStep::Of(*begun);
  }
  return RunStep::Of(Scan(prog));
}

std::optional<RunStep> SearchRun::Input(Program& prog, const RunInput& input) {
  if (!input.key.IsCommandChar() || input.pressed != 0 || !Owns(prog.state.Activity)) return std::nullopt;
  return Key(prog, static_cast<unsigned char>(input.key.code()));
}

std::optional<RunStep> SearchRun::Key(Program& prog, unsigned char ch) {
  switch (ch) {
    case kKeyF1: return Resume(prog, -1);
    case kKeyF2: return Resume(prog, 1);
    case kKeyF9: return RunStep::Of(StopRun(prog));
    default: return std::nullopt;
  }
}

SearchRun* CurrentSearchRun(Program& prog) {
  auto* run = dynamic_cast<SearchRun*>(prog.runs().active());
  return run && run->Owns(prog.state.Activity) ? run : nullptr;
}


}  // namespace search_detail

using namespace search_detail;

CommandOutcome GlobalSearch(Program& prog) { return StartGlobalSearch(prog); }

CommandOutcome SearchByExample(Program& prog) { return StartSearchByExample(prog, false); }

CommandOutcome FindDeleted(Program& prog) { return StartFindDeleted(prog); }

CommandOutcome IndexedSearch(Program& prog) {
  if (prog.state.Activity == Activity::kEdit) return CommandOutcome::GoOn();
  return StartIndexedSearch(prog);
}

CommandOutcome AlphabeticalStartingPoint(Program& prog) {
  Platform& p = prog.platform;
  ShellIndexes ix(prog);
  ScopedWindow window(p, prog.windows, kMiddleWindow);
  PrintAt(p, kStartingPointPromptAt, std::string(50, ' '), 7);
  PrintAt(p, kStartingPointPromptAt, "Enter letter/word for starting point: ", 7);
  p.screen().SetCursor(-1, 11, 48);
  std::string word;
  const EditResult result = LineEditor(prog, word, {.maxLength = 20, .charset = prog.CatalogCharset()});
  window.Close();
  if (result == EditResult::kEscape) word.clear();
  if (word.empty()) {
    ix.ClearStartingPoint();
    return CommandOutcome::GoOn();
  }
  const int line = static_cast<int>(prog.state.CursorRow) - 2;
  if (const CommandOutcome missing = CheckListingIndex(prog, line); missing.Restarts()) return missing;
  const int keyLength = ix.KeyLength(line);
  // A word longer than the keys is compared over the key's length.
  if (keyLength > 0 && static_cast<int>(word.size()) > keyLength) word.resize(static_cast<size_t>(keyLength));
  int entry = 0;
  const int status = SharedKit(prog).IndexMove(ix.Handle(line), word, entry, IndexStep::kSeek);
  if (status != kKitOk) return IndexErrorHandling(prog, status);
  ix.SetStartingPoint(line);
  SearchState& ss = prog.State<SearchState>();
  ss.seekKey = "\xFB";
  ss.indexEntry = entry;
  ss.startKey = word;
  return OpenMenu(prog, kSearchMenu);
}

CommandOutcome ResumeRun(Program& prog, int key) {
  SearchRun* run = CurrentSearchRun(prog);
  if (!run) return CommandOutcome::GoOn();
  return prog.runs().Take(prog, run, run->Resume(prog, key == kKeyF1 ? -1 : 1));
}

CommandOutcome StopRun(Program& prog) {
  prog.format.SortWalkStart = prog.format.SortFirst;
  ShellIndexes(prog).ClearStartingPoint();
  return EndRunQuietly(prog, kStageD);
}

}  // namespace zeb
