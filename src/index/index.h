// The line indexes, the sort chain and the maintenance commands.
//
// Every indexed line of a catalog (line code 3 or 5, width above 0) has an
// index file of its own: the keys are the first KeyLength characters of the
// line's stored text, the record numbers are entry numbers. The files are
// named after the catalog: its stem with drive and directory, the bare file
// name padded with "X" to 8 characters whose last two are the line number
// ("01" to "21"), extension ".NDX" (the kit adds it).
//
// The sort links all entries into a chain through their next and previous
// fields, ends and on/off flag in record 26 of the format file; each level
// is one pass that builds the line's index (in the order the pass before
// left) and orders the entries as that index holds them. The passes run in
// memory over one reading of the entry file (index/sort_engine.h).
//
// The dBase kit is one per run (SharedKit); the shell's indexes live in
// IndexState, the sort module keeps its own table of handles.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dbase/dbase_kit.h"
#include "shell/program.h"
#include "store/catalog_format.h"
#include "store/catalog_naming.h"
#include "store/catalog_store.h"

namespace zeb {
class ScopedWindow;
}

namespace zeb {

class Program;
struct Modules;

// The run-long dBase kit, made on first use with the program's files and
// the platform's date.
DbaseKit& SharedKit(Program& prog);

// The shell's indexes: one per line 1..21 (index 0 unused).
struct IndexState {
  std::array<std::string, kLineCount + 1> IndexName;
  std::array<int, kLineCount + 1> IndexHandle{};
  std::array<int, kLineCount + 1> KeyLength{};
  // Set by the listing and the searches: the line whose index they walk
  // (the listing's line for activity 4, the indexed search's line for 6
  // and 7) and whether the alphabetical starting point has positioned it.
  int walkLine = 0;
  bool startingPointSet = false;
  // A save during the walk of an entry that had none before it in the
  // index: the walk stands before the first entry, so that its next step
  // forward takes the first entry of the index as it now is.
  bool walkBeforeFirst = false;
};

// What the listings and searches may read and set of the shell's indexes:
// the handle and key length of a line's index, and the walk (which line's
// index they step through, and whether the alphabetical starting point has
// positioned it). The indexes themselves are opened, kept true and closed
// by this folder alone.
class ShellIndexes {
 public:
  explicit ShellIndexes(Program& prog);
  // The handle of line `line`'s index; 0 when the line (1 to 21) has none.
  int Handle(int line) const;
  // The key length of line `line`'s index; 0 when it has none.
  int KeyLength(int line) const;

  // The line whose index the walk steps through (0 when none).
  int WalkLine() const { return s_.walkLine; }
  void SetWalkLine(int line) { s_.walkLine = line; }
  // A new walk over line `line`: it no longer stands before the first entry.
  void StartWalk(int line);
  bool StartingPointSet() const { return s_.startingPointSet; }
  // The starting point has positioned line `line`'s index; the walk goes
  // over that line.
  void SetStartingPoint(int line);
  void ClearStartingPoint() { s_.startingPointSet = false; }
  // No walk and no starting point (the search state is reset).
  void ResetWalk();

 private:
  IndexState& s_;
};

// --- Names and keys ---------------------------------------------------------

// BareName, NameHasDigit and IndexFileName: store/catalog_format.h;
// KeyLengthFor and LineKey: store/catalog_naming.h.
// The stem of CatalogName (stem + ".DAT"): the name without its last four
// characters.
std::string StemOfCatalogName(std::string_view catalogName);
// Whether a line has an index: indexed code and a width above 0.
bool IsIndexLine(Program& prog, int line);

// --- The shell's indexes ------------------------------------------------------

// Closes the indexes, refuses a catalog whose bare name holds a digit (the
// message, then the catalog selection, and the set-up again from the stage
// it returns), names and opens the indexes.
CommandOutcome SetUpIndexNames(Program& prog);
// IndexClose on every handle; failures are ignored.
void CloseIndexes(Program& prog);
// Opens the index of every indexed line, creating a missing file empty; the
// first failure shows the open failure display and ends the opening.
void OpenIndexes(Program& prog);
// Keeps the indexes true after an entry was saved: its old keys go (an
// edited entry), its new keys come in. No value when done; after an index
// error, what the error handling leaves the key loop to do (the save ends
// there).
AfterChange UpdateIndexes(Program& prog, EntryNumber entry, bool newEntry);
// One step of a listing's or an indexed search's walk: IndexMove +1 when
// `direction` is forward, -1 when it is backward; forward from before the
// first entry (a save there, see IndexState) takes the first entry.
int StepWalk(Program& prog, int handle, std::string& key, int& entry, int direction);
// Utilities item 4: rebuilds every index from the entries. Esc stops it
// (the set-up again from stage C).
CommandOutcome MakeNewIndexes(Program& prog);

// After a bulk change of a catalog's entries (a copy or an import appended
// entries, the elimination renumbered them): builds the index of every
// indexed line of the catalog `stem` anew from its entries, as Make New
// Indexes builds them and with its window and progress. The shell's indexes
// are closed first (they may be the same files) and opened again after a
// build that ran its course when `after` says so. Esc stops the build with
// Make New Indexes' warning and a restart at `stopStage`; an index error
// stops it with what its handling asks for (both shown once the caller's
// change is made: see EndRebuild). Nothing is built (built false, nothing
// stopped) when the catalog has
// no indexed line or its name holds a digit. A stopped build keeps what it
// wrote: the caller's journaled change returns normally and commits it, and
// the caller leaves its screen with the outcome.
struct [[nodiscard]] IndexRebuild {
  bool built = false;  // every index was built anew
  // A stopped build: the warning or the index error handling, shown by
  // EndRebuild once the caller's change is made, over the rebuild's window,
  // which stays open until then.
  AfterChange stopped;
  std::shared_ptr<ScopedWindow> window;
};
// After the change a rebuild ran in: a stopped build's prompt, then its
// window closed; what that leaves the key loop to do. No value when the
// build ran its course.
[[nodiscard]] std::optional<CommandOutcome> EndRebuild(Program& prog, IndexRebuild& rebuild);
// Whether the shell's indexes are opened again after the rebuild (the open
// catalog's were rebuilt) or stay closed (the set-up opens them).
enum class AfterRebuild { kReopenShellIndexes, kLeaveShellIndexesClosed };
IndexRebuild RebuildCatalogIndexes(Program& prog, const std::string& stem, AfterRebuild after, int stopStage);

// The sort chain no longer holds every entry, or names them by old
// numbers: the sort is switched off in record 26 (and in `format`). False
// when it was not on.
[[nodiscard]] bool SwitchSortOff(CatalogFormat& format);
// The same for the catalog `stem`'s format file.
[[nodiscard]] bool SwitchSortOff(Program& prog, const std::string& stem);

// The message window after a failed IndexMove, IndexAddKey or
// IndexDeleteKey with status s; it ends the command in progress: returns
// what it leaves the key loop to do (the set-up again from stage C, or what
// the Quick View list or the indexed search's continue prompt asked for).
CommandOutcome IndexErrorHandling(Program& prog, int status);
// The open failure display for an IndexOpen status.
void ShowOpenFailure(Program& prog, int status);

// --- Sort and maintenance ------------------------------------------------------

// The SORT module (Utilities item 5): the sort menu, sorting, clearing the
// sort and erasing an index, in the colours given. The menu is a run that
// the key loop drives (it takes every key and click while it is active);
// this starts it and returns what its first steps leave the loop to do.
// Leaving the module ends the run with the set-up again from stage D (the
// shell's function keys and its files come back). An index that cannot be
// opened for the check of Erase index ends the program (EndProgram).
CommandOutcome SortModule(Program& prog, int textColour, int backgroundColour);
// The CO module (Utilities item 7): removes the deleted entries. What it
// leaves the key loop to do: the outcome of a stopped index rebuild; else
// the set-up again from stage C, after its closing message when the
// entries were checked (that message waits for its key or click as a run
// of the key loop).
CommandOutcome EliminateDeletedEntries(Program& prog, const std::array<int, kFieldCount>& widths, int recordLength,
                                       const std::string& catalogName);
// Utilities item 6: blank records after the last entry.
void ReserveSpace(Program& prog);
// Deletes the index file `indexName` + ".NDX" of the catalog `stem` as one
// change of the catalog (an interruption leaves it or removes it, and a
// removal that returned is on disk).
void EraseIndexFile(Program& prog, const std::string& stem, const std::string& indexName);

// Utilities item 5's text: "Sort [ ON  ]" or "Sort [ OFF ]".
void RebuildSortText(Program& prog);

// Sets openIndexes, closeIndexes, updateIndexes and Utilities items 4 to 7.
void InstallIndexModules(Modules& modules);

}  // namespace zeb
