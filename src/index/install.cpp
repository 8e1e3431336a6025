// Wires the index, sort and maintenance commands into the shell.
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
  modules.menuActions[MenuItem::kMakeIndexes] = MakeNewIndexes;
  modules.menuActions[MenuItem::kSort] = [](Program& prog) {
    return SortModule(prog, prog.state.colours.text, prog.state.colours.background);
  };
  modules.menuActions[MenuItem::kReserveSpace] = [](Program& prog) { ReserveSpace(prog); };
  // Widths, record length and name are read when the command is chosen; EliminateDeletedEntries
  // reopens the file and throws if its header disagrees.
  modules.menuActions[MenuItem::kEliminateDeleted] = [](Program& prog) {
    return EliminateDeletedEntries(prog, prog.store.LineWidths(), prog.store.RecordLength(), prog.state.CatalogName);
  };
}

}  // namespace zeb
