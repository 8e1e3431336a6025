// Searches, listings and the Quick View list.
//
// Runs: the global search (one text in every line), the search by example
// (criteria typed into the entry form, F8), the indexed search by example
// (the same criteria, driven by the index of the cursor's line, F6), find
// deleted, the entry-range listing and the alphabetical listing (the index
// of the cursor's line). Each is a run object (shell/run.h) that the key
// loop owns. It visits entries and hands every one that qualifies to the
// current destination: with the Monitor the entry is shown on the form and
// the run waits until F2 (or F1) resumes it; with any other destination it
// outputs the entry and goes on by itself until its end, looking at the
// keyboard between entries for Esc (abandon), F8 (pause) and F9 (stop).
// What the runs share across runs (the entry last handed on, the criteria,
// the index position) is SearchState.
//
// Quick View: a destination that collects one row per entry into the work
// file QUIKVIEW.TMP and on display page 1, and then lets the user browse
// the list and open an entry from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "search/output.h"
#include "shell/program.h"

namespace zeb {

class Program;
struct Modules;

// Where the runs stand between the entry form's keys.
struct SearchState {
  EntryNumber current = 0;     // the entry last handed on
  bool sortedRun = false;      // the search by example follows the sort chain
  EntryNumber chainSteps = 0;  // entries visited along the chain (guards a damaged chain)
  LineCriteria criteria;       // as typed on the form (printed in the heading)
  LineCriteria compare;        // as compared (capitals when Case is 1)
  int cursorLine = 0;          // the line the cursor stood on when the search started
  std::string cursorCriterion;
  std::string seekKey;         // the indexed search's seek prefix ("\xFB" after a starting point)
  int indexEntry = 0;          // the entry number at the listing's index position
  std::string startKey;        // the key the starting point reached
  Key lastKey;                // the last single key the entry form was given
};

// The Quick View list.
struct QuickViewState {
  RecordFile file;
  bool open = false;
  int rowLength = 0;      // P: the row text's length; the record is P + 4 bytes
  int nextRow = 2;        // screen row of the next list line (2..22)
  int count = 0;          // records written
  int selected = 0;       // selected record
  int selectedRow = 2;    // its screen row
  int top = 1;            // the record on row 2
  int offset = 1;         // horizontal offset into the row text, from 1
  int remembered = 0;     // the selection kept while an entry picked from the list is open
  int rememberedRow = 2;
};

// --- Helpers the runs are built from (tested on their own) -----------------------

// The criterion of each line 1..21 from the form's cells: its cells from the
// first to the line's width, untouched cells left out. A line whose cells
// hold no character above 32 has no criterion (empty text).
LineCriteria BuildCriteria(Program& prog);
[[nodiscard]] bool HasAnyCriterion(const LineCriteria& criteria);
// A text in capitals for a case-insensitive comparison: letters a to z in a
// CP437 catalog, every letter of a UTF-8 catalog (`utf8`); other characters
// unchanged.
std::string Capitals(std::string_view text, bool utf8);
// The Quick View row text of the entry in the record buffer: for each line
// whose width is not 0, "\xB3" and the stored text cut to `quickViewWidth`,
// blank-filled to P = the sum of (width + 1).
std::string QuickViewRowText(const CatalogStore& store, int quickViewWidth);
int QuickViewRowLength(const CatalogStore& store);
// The indexed search's seek prefix of a criterion on a line of width W with
// index key length `keyLength`.
std::string SeekPrefix(std::string_view criterion, int width, int keyLength);

// --- Commands ---------------------------------------------------------------------

CommandOutcome GlobalSearch(Program& prog);     // Search 7
CommandOutcome SearchByExample(Program& prog);  // Search 4, F8
CommandOutcome IndexedSearch(Program& prog);    // Search 5, F6
CommandOutcome FindDeleted(Program& prog);      // Search 6
CommandOutcome AlphabeticalStartingPoint(Program& prog);  // Search 9
CommandOutcome EntryRangeListing(Program& prog);   // Search 1, F3 in a search
CommandOutcome AlphabeticalListing(Program& prog);  // Search 2, F4 in a search
CommandOutcome ContinueActivity(Program& prog);    // Search 14

// Resumes the paused run of the current activity: key F2 forward, F1
// backward. Returns when the run pauses again or has ended.
CommandOutcome ResumeRun(Program& prog, int key);
// Stops the run (F9): the activity is Search, whose run (the search by
// example) F2 then goes on with; the set-up again from stage D.
CommandOutcome StopRun(Program& prog);

// --- Quick View -------------------------------------------------------------------

void OpenQuickView(Program& prog);
void AddToQuickView(Program& prog, EntryNumber entry);
// Shows the list and starts browsing it: the Quick View run, on a prompt
// of its own, takes the keys from the key loop until an entry picked from
// it is open on the form (activity Quick View On; F1 or F2 show the list
// again), the list is closed (the set-up again from stage D) or a new
// entry asked for (stage C). What that leaves the key loop to do.
CommandOutcome PresentQuickView(Program& prog);
// The same for a caller that must keep its window until the browsing is
// over (the index error handling): the list is browsed before this
// returns.
CommandOutcome PresentQuickViewAndWait(Program& prog);
// Clears page 1, deletes QUIKVIEW.TMP; no restart.
void DiscardQuickView(Program& prog);

// Records a single key as the one Continue repeats (the key router gives
// it every key it routes; the keys of a paused run are the active run's,
// shell/run.h).
void NoteContinueKey(Program& prog, const Key& key);
// Edit 3 (Back) while a search is paused: the search goes on backward.
// No value when no search is paused; the entry form's Back is next.
[[nodiscard]] std::optional<CommandOutcome> SearchBackKey(Program& prog);

// Sets resetSearch and the items Search 1, 2, 4, 5, 6, 7, 9 and 14.
void InstallSearchModules(Modules& modules);

}  // namespace zeb
