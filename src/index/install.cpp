// Wires the index, sort and maintenance commands into the shell.
#include <memory>

#include "index/index.h"
#include "shell/program.h"

namespace zeb {

// Only a flag of exactly 1 reads as ON. The label is a stored text that does not follow SortFlag,
// so it goes stale until this runs again.
void RebuildSortText(Program& prog) {
  prog.state.menuTexts[5][3] = prog.format.SortFlag == 1 ? "Sort [ ON  ]" : "Sort [ OFF ]";
}

void InstallIndexModules(Modules& modules) {
  modules.openIndexes = SetUpIndexNames;
  modules.closeIndexes = [](Program& prog) { CloseIndexes(prog); };
  modules.updateIndexes = UpdateIndexes;
  modules.rebuildAfterBulkChange = [](Program& prog, const std::string& stem, bool& sortSwitchedOff) -> AfterChange {
    sortSwitchedOff = false;
    // The shell's files are closed while the utilities run; the restart
    // after them (stage B) opens them again.
    auto rebuild = std::make_shared<IndexRebuild>(
        RebuildCatalogIndexes(prog, stem, AfterRebuild::kLeaveShellIndexesClosed, kStageB));
    // A stopped build's prompt, over its window, once the change is made.
    if (rebuild->stopped) return [rebuild](Program& p) { return *EndRebuild(p, *rebuild); };
    sortSwitchedOff = SwitchSortOff(prog, stem);
    return {};
  };
  modules.menuActions[MenuItem::kMakeIndexes] = MakeNewIndexes;
  modules.menuActions[MenuItem::kSort] = [](Program& prog) {
    return SortModule(prog, prog.state.colours.text, prog.state.colours.background);
  };
  modules.menuActions[MenuItem::kReserveSpace] = [](Program& prog) { ReserveSpace(prog); };
  modules.menuActions[MenuItem::kEliminateDeleted] = [](Program& prog) {
    return EliminateDeletedEntries(prog, prog.store.LineWidths(), prog.store.RecordLength(), prog.state.CatalogName);
  };
}

}  // namespace zeb
