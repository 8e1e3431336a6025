// Wires the index, sort and maintenance commands into the shell.
#include "index/index.h"
#include "shell/program.h"

namespace zeb {

void RebuildSortText(Program& prog) {
  prog.state.menuTexts[5][3] = prog.format.SortFlag == 1 ? "Sort [ ON  ]" : "Sort [ OFF ]";
}

void InstallIndexModules(Modules& modules) {
  modules.openIndexes = SetUpIndexNames;
  modules.closeIndexes = [](Program& prog) { CloseIndexes(prog); };
  modules.updateIndexes = UpdateIndexes;
  modules.rebuildAfterBulkChange = [](Program& prog, const std::string& stem,
                                      bool& sortSwitchedOff) -> std::optional<CommandOutcome> {
    sortSwitchedOff = false;
    // The shell's files are closed while the utilities run; the restart
    // after them (stage B) opens them again.
    const IndexRebuild rebuild = RebuildCatalogIndexes(prog, stem, AfterRebuild::kLeaveShellIndexesClosed, kStageB);
    if (rebuild.ended) return rebuild.ended;
    sortSwitchedOff = SwitchSortOff(prog, stem);
    return std::nullopt;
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
