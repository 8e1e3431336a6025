#include "app/modules.h"

#include "calc/calc.h"
#include "entry/entry.h"
#include "files/files.h"
#include "index/index.h"
#include "macro/macros.h"
#include "report/report.h"
#include "settings/settings.h"

namespace zeb {

void InstallModules(Modules& modules) {
  InstallSettingsModules(modules);
  InstallCalculator(modules);
  InstallEntryModules(modules);
  InstallMacroModules(modules);
  InstallFileModules(modules);
  InstallIndexModules(modules);
  InstallReportModules(modules);
  // The Sort text of the Utilities menu is rebuilt with the report settings.
  modules.rebuildReportTexts = [report = modules.rebuildReportTexts](Program& prog) {
    if (report) report(prog);
    RebuildSortText(prog);
  };
}

}  // namespace zeb
