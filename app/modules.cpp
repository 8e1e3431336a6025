#include "app/modules.h"

#include "calc/calc.h"
#include "entry/entry.h"
#include "files/files.h"
#include "index/index.h"
#include "macro/macros.h"
#include "report/report.h"
#include "search/output.h"
#include "search/search.h"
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
  // The searches wrap the entry form's keys, so they come after it.
  InstallSearchModules(modules);
  InstallOutputModules(modules);
  // The Sort text of the Utilities menu is rebuilt with the report settings.
  modules.rebuildReportTexts = [report = modules.rebuildReportTexts](Program& prog) {
    if (report) report(prog);
    RebuildSortText(prog);
  };
}

}  // namespace zeb
