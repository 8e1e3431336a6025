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

// The keys of the search and listing activities: the outcome of a key
// taken, no value for a key left to the entry form.
std::optional<CommandOutcome> SearchKey(Program& prog, unsigned char ch) {
  const Activity a = prog.state.Activity;
  if (a == Activity::kQuickView) {
    if (ch == kKeyF1 || ch == kKeyF2) return ReturnToQuickView(prog);
    return std::nullopt;
  }
  switch (ch) {
    case kKeyF1:
      if (a == Activity::kSearch || a == Activity::kListing || a == Activity::kAlphaListing)
        return ResumeRun(prog, kKeyF1);
      return CommandOutcome::GoOn();
    case kKeyF2: return ResumeRun(prog, kKeyF2);
    case kKeyF3:
      if (a == Activity::kSearch) return EntryRangeListing(prog);
      return std::nullopt;
    case kKeyF4:
      if (a == Activity::kSearch) return AlphabeticalListing(prog);
      return std::nullopt;
    case kKeyF9:
      if (a == Activity::kSearch) return ClearForNewEntry(prog);
      if (a == Activity::kGlobalSearch) return CommandOutcome::GoOn();
      return StopRun(prog);
    default:
      return std::nullopt;
  }
}

CommandOutcome ContinueByActivity(Program& prog) {
  SearchState& ss = prog.State<SearchState>();
  const bool back = IsChar(ss.lastKey, kKeyF1);
  switch (prog.state.Activity) {
    case Activity::kFindDeleted: return ResumeCurrentRun(prog);
    case Activity::kEdit: return ShowNextEntry(prog);
    case Activity::kAlphaListing: return ContinueListing(prog, back ? -1 : 1);
    case Activity::kSearch:
    case Activity::kAlphaSearch:
    case Activity::kListing: return ResumeRun(prog, back ? kKeyF1 : kKeyF2);
    case Activity::kGlobalSearch: return ResumeCurrentRun(prog);
    case Activity::kMakeEntries: return OpenMenu(prog, 0);
    default:
      if (!ss.lastKey.empty() && prog.modules.routeKey)
        return prog.modules.routeKey(prog, ss.lastKey).value_or(CommandOutcome::GoOn());
      break;
  }
  return CommandOutcome::GoOn();
}

}  // namespace

CommandOutcome ContinueActivity(Program& prog) { return ContinueByActivity(prog); }

void NoteContinueKey(Program& prog, const std::string& key) {
  if (key.size() == 1) prog.State<SearchState>().lastKey = key;
}

std::optional<CommandOutcome> SearchRunKey(Program& prog, const std::string& key) {
  if (key.size() != 1) return std::nullopt;
  const unsigned char ch = static_cast<unsigned char>(key[0]);
  if (!IsRunActivity(prog.state.Activity)) return std::nullopt;
  return SearchKey(prog, ch);
}

std::optional<CommandOutcome> SearchBackKey(Program& prog) {
  if (prog.state.Activity != Activity::kSearch) return std::nullopt;
  return ResumeRun(prog, kKeyF1);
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
