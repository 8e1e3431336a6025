// The search module's place in the shell: the reset of the search state,
// the keys of a paused run (which the key router in app/ asks first), the
// Search menu items and Continue.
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
  ss.nextStart = 1;
  ss.current = 0;
  ss.direction = 1;
  ss.sortedRun = false;
  ss.chainSteps = 0;
  ss.indexEntry = 0;
  ShellIndexes(prog).ResetWalk();
  // The Quick View list is forgotten with the search.
  DiscardQuickView(prog);
}

// The listings, searches and Quick View (activities 4 to 11).
bool IsRunActivity(Activity a) {
  return static_cast<int>(a) >= static_cast<int>(Activity::kAlphaListing) &&
         static_cast<int>(a) <= static_cast<int>(Activity::kQuickView);
}

// The keys of the search and listing activities; true when taken.
bool SearchKey(Program& prog, unsigned char ch) {
  const Activity a = prog.state.Activity;
  if (a == Activity::kQuickView) {
    if (ch == kKeyF1 || ch == kKeyF2) {
      ReturnToQuickView(prog);
      return true;
    }
    return false;
  }
  switch (ch) {
    case kKeyF1:
      if (a == Activity::kSearch || a == Activity::kListing || a == Activity::kAlphaListing)
        ResumeRun(prog, kKeyF1);
      return true;
    case kKeyF2:
      ResumeRun(prog, kKeyF2);
      return true;
    case kKeyF3:
      if (a == Activity::kSearch) EntryRangeListing(prog);
      return a == Activity::kSearch;
    case kKeyF4:
      if (a == Activity::kSearch) AlphabeticalListing(prog);
      return a == Activity::kSearch;
    case kKeyF9:
      if (a == Activity::kSearch) ClearForNewEntry(prog);
      if (a == Activity::kGlobalSearch) return true;
      StopRun(prog);
    default:
      return false;
  }
}

void ContinueByActivity(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  const bool back = IsChar(ss.lastKey, kKeyF1);
  switch (prog.state.Activity) {
    case Activity::kFindDeleted: ContinueFindDeleted(prog); return;
    case Activity::kEdit: ShowNextEntry(prog); return;
    case Activity::kAlphaListing: ContinueListing(prog, back ? -1 : 1); return;
    case Activity::kSearch:
    case Activity::kAlphaSearch:
    case Activity::kListing: ResumeRun(prog, back ? kKeyF1 : kKeyF2); return;
    case Activity::kGlobalSearch: ContinueGlobal(prog); return;
    case Activity::kMakeEntries: OpenMenu(prog, 0); return;
    default:
      if (!ss.lastKey.empty() && prog.modules.routeKey) prog.modules.routeKey(prog, ss.lastKey);
      return;
  }
}

}  // namespace

void ContinueActivity(Program& prog) { ContinueByActivity(prog); }

bool SearchRunKey(Program& prog, const std::string& key) {
  if (key.size() != 1) return false;
  const unsigned char ch = static_cast<unsigned char>(key[0]);
  prog.State<SearchState>().lastKey = key;
  return IsRunActivity(prog.state.Activity) && SearchKey(prog, ch);
}

bool SearchBackKey(Program& prog) {
  if (prog.state.Activity != Activity::kSearch) return false;
  ResumeRun(prog, kKeyF1);
  return true;
}

void InstallSearchModules(Modules& m) {
  m.resetSearch = ResetSearchState;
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
