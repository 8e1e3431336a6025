// Pieces the search, listing and Quick View screens share.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lowlevel/lowlevel.h"
#include "shell/program.h"
#include "search/report_sink.h"
#include "shell/run.h"
#include "shell/screen_text.h"

namespace zeb {

class Program;

namespace search_detail {

// What a look at the keyboard between entries found.
enum class RunKey { kNone, kStop, kAbandon };
// Takes a waiting key: Esc asks to abandon the run, F8 pauses until a key
// or a click, F9 asks to stop; other keys are dropped.
[[nodiscard]] RunKey PollRunKeys(Program& prog);
// What a key asks of the run: abandon it, stop it (their outcome), or no
// value: the run goes on.
[[nodiscard]] std::optional<CommandOutcome> EndOnRunKey(Program& prog, RunKey key);
// The F8 pause: " Push any key... " on row 24, one key or click, the
// bottom rule again.
void PauseRun(Program& prog);
// Esc during a run: the run is dropped and the main screen comes back
// (the set-up again from stage C).
CommandOutcome AbandonRun(Program& prog);

// Handles an entry that qualifies: Esc or F8 waiting first; a sink that
// lists its entries (Quick View) gathers it; otherwise the form shows it
// and the run waits on it (Monitor) or the sink outputs it. No value when
// the run goes on; the outcome when it stops here: it goes on reading keys
// paused on the entry (Monitor), or was abandoned.
std::optional<CommandOutcome> HandleQualifying(Program& prog, EntryNumber entry);
// The beginning of a search on the run's sink, before its first entry (the
// criteria heading); Esc at the title prompt abandons the run (the set-up
// again).
CommandOutcome PrepareSearchDestination(Program& prog);

// The wait at a run's end, with its note already shown: the run gives way
// to a prompt of its own that takes any key or a left click and then does
// `then` (the totals reset, the set-up again). What that leaves the key
// loop to do.
CommandOutcome AfterAnyKey(Program& prog, std::function<CommandOutcome(Program&)> then);

// End of a global search, find deleted and the sorted-order end: the
// sink's end (its end step, the totals), a key, the totals reset, the main
// screen (the set-up again from stage C). Quick View's end presents the
// list instead (its outcome). Without `useDestination` (find deleted, which
// sends nothing) only the totals are shown.
CommandOutcome EndRunAndWait(Program& prog, bool useDestination = true);
// End of a search by example in entry-number order and of a stop with F9:
// the sink's end, the totals reset, the form cleared, the set-up again
// from `stage`. Quick View's end presents the list instead.
CommandOutcome EndRunQuietly(Program& prog, int stage);

// Checks that the catalog has indexes and that `line` has one; otherwise
// the message window, and the set-up again (the outcome returned).
CommandOutcome CheckListingIndex(Program& prog, int line);

// The indexed search's end prompt in the index error handling's window:
// Esc ends the run, F1 starts a new entry, Enter goes on without the
// index. The window stays until the answer (the prompt is answered before
// this returns).
CommandOutcome RunContinuePrompt(Program& prog);

// Sets the index error handling's hooks (the Quick View list, the totals,
// the end of the output, the indexed search's continue prompt) once, when
// the folder is installed.
void InstallIndexHooks(Modules& m);

// A run of this folder: the run of an activity, which takes the keys of a
// paused run (F1, F2 ...) only while its activity is the current one (a
// command that changes the activity leaves the run without keys). Its
// first step chooses its sink.
class SearchRun : public SinkRun {
 public:
  explicit SearchRun(Activity activity) : activity_(activity) {}
  // Whether `a` is the activity the run is the run of (some runs have two).
  virtual bool Owns(Activity a) const { return a == activity_; }
  // The first step begins the run (Begin); each step then goes on from
  // where it stands (Scan) until it pauses on an entry or ends.
  RunStep Step(Program& prog) override;
  // A single key while the run's activity is current; other input is
  // not the run's.
  [[nodiscard]] std::optional<RunStep> Input(Program& prog, const RunInput& input) override;
  // F2 (direction 1) or F1 (-1), Continue and Edit 3 on the paused run:
  // the step it leads to.
  virtual RunStep Resume(Program& prog, int direction) = 0;

 protected:
  // Asks what the run needs and prepares its destination: no value when
  // the scan follows, else how the step ends (paused on the first entry,
  // or the set-up again; the run stays, and a resumed run goes on with
  // Scan).
  [[nodiscard]] virtual std::optional<CommandOutcome> Begin(Program& prog) = 0;
  virtual CommandOutcome Scan(Program& prog) = 0;
  // The key `ch` while the run waits: no value when it is not the run's.
  // By default F1 and F2 resume the run backward and forward, F9 stops it.
  [[nodiscard]] virtual std::optional<RunStep> Key(Program& prog, unsigned char ch);
  // A run made already begun (the stopped search) goes on with Scan.
  void SetBegun() { begun_ = true; }

  int direction_ = 1;  // the way the run goes: +1 forward (F2), -1 backward (F1)

 private:
  Activity activity_;
  bool begun_ = false;
};

// The active run when it is the run of the current activity; else none.
SearchRun* CurrentSearchRun(Program& prog);

// The runs, started (their first step is taken at once): what that leaves
// the key loop to do. `reuse` keeps the criteria already built.
CommandOutcome StartGlobalSearch(Program& prog);
CommandOutcome StartFindDeleted(Program& prog);
CommandOutcome StartSearchByExample(Program& prog, bool reuse);
CommandOutcome StartIndexedSearch(Program& prog);
CommandOutcome StartAlphabeticalListing(Program& prog);
CommandOutcome StartEntryRangeListing(Program& prog);
// After a stop (F9) the activity is Search and F2 goes on with the
// search by example from the entry last handed on: the stopped search is
// made the active run unless it is already.
void LeaveStoppedSearch(Program& prog);

}  // namespace search_detail
}  // namespace zeb
