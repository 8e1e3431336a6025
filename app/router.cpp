/*
 * Fills the hooks that need several modules: routing a key, going back an entry and rebuilding
 * menu texts.
 */
#include "app/router.h"

#include "entry/entry.h"
#include "index/index.h"
#include "report/report.h"
#include "search/search.h"
#include "shell/run.h"

namespace zeb {

std::optional<CommandOutcome> RouteKey(Program& prog, const Key& key) {
  // Comes before the run and the form are asked, so it gets even a key that neither takes.
  NoteContinueKey(prog, key);
  if (std::optional<CommandOutcome> run = prog.runs().Offer(prog, RunInput{.key = key})) return run;
  return EntryFormKey(prog, key);
}

void InstallKeyRouter(Modules& modules) {
  modules.routeKey = RouteKey;
  modules.menuActions[MenuItem::kPreviousEntry] = [](Program& prog) {
    // No value means the search did not take the command.
    if (const std::optional<CommandOutcome> run = SearchBackKey(prog)) return *run;
    return ShowPreviousEntry(prog);
  };
}

void InstallMenuTexts(Modules& modules) {
  modules.rebuildMenuTexts = [](Program& prog) {
    RebuildReportTexts(prog);
    RebuildSortText(prog);
  };
}

}  // namespace zeb
