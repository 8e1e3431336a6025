// The search module's place in the shell: the reset of the search state,
// the key Continue repeats, Edit 3 during a search (both asked by the key
// router in app/), the Search menu items and Continue. The keys of a
// paused run are the run object's own (search_internal.h SearchRun).
#include "entry/entry.h"
#include "index/index.h"
#include "search/search.h"
#include "search/search_internal.h"
#include "shell/editors.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace zeb {

using namespace search_detail;

namespace {

void ResetSearchState(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  ss.current = 0;
  ss.sortedRun = false;
  ss.chainSteps = 0;
  ss.indexEntry = 0;
  ShellIndexes(prog).ResetWalk();
  // The Quick View list is forgotten with the search.
  DiscardQuickView(prog);
}

CommandOutcome ContinueByActivity(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  const bool back = IsChar(ss.lastKey, kKeyF1);
  switch (prog.state.Activity) {
    // Find deleted and the global search only go forward, whatever the key.
    case Activity::kFindDeleted:
    case Activity::kGlobalSearch: return ResumeRun(prog, kKeyF2);
    case Activity::kEdit: return ShowNextEntry(prog);
    case Activity::kAlphaListing:
    case Activity::kSearch:
    case Activity::kAlphaSearch:
    case Activity::kListing: return ResumeRun(prog, back ? kKeyF1 : kKeyF2);
    case Activity::kMakeEntries: return OpenMenu(prog, kMakeEntriesMenu);
    case Activity::kUtility:
    case Activity::kIndexing:
    case Activity::kQuickView:
    case Activity::kMainScreen:
      if (!ss.lastKey.empty() && prog.modules.routeKey)
        return prog.modules.routeKey(prog, ss.lastKey).value_or(CommandOutcome::GoOn());
      break;
  }
  return CommandOutcome::GoOn();
}

}  // namespace

CommandOutcome ContinueActivity(Program& prog) { return ContinueByActivity(prog); }

void NoteContinueKey(Program& prog, const Key& key) {
  if (key.IsCommandChar()) prog.State<SearchState>().lastKey = key;
}

std::optional<CommandOutcome> SearchBackKey(Program& prog) {
  if (prog.state.Activity != Activity::kSearch) return std::nullopt;
  return ResumeRun(prog, kKeyF1);
}

void InstallSearchModules(Modules& m) {
  m.resetSearch = ResetSearchState;
  InstallIndexHooks(m);
  m.menuActions[MenuItem::kListing] = EntryRangeListing;
  m.menuActions[MenuItem::kAlphabeticalListing] = AlphabeticalListing;
  m.menuActions[MenuItem::kSearchByExample] = SearchByExample;
  m.menuActions[MenuItem::kIndexedSearch] = IndexedSearch;
  m.menuActions[MenuItem::kFindDeleted] = FindDeleted;
  m.menuActions[MenuItem::kGlobalSearch] = GlobalSearch;
  m.menuActions[MenuItem::kStartingPoint] = AlphabeticalStartingPoint;
  m.menuActions[MenuItem::kContinueActivity] = ContinueActivity;
}

}  // namespace zeb
