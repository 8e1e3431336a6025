#include "app/modules.h"

#include "app/router.h"
#include "calc/calc.h"
#include "entry/entry.h"
#include "files/files.h"
#include "index/index.h"
#include "macro/macros.h"
#include "memo/qedit.h"
#include "report/report.h"
#include "search/output.h"
#include "search/search.h"
#include "settings/settings.h"

namespace zeb {

void InstallModules(Modules& modules) {
  // Each folder fills its own hooks and menu items; none overwrites
  // another's.
  InstallSettingsModules(modules);
  InstallCalculator(modules);
  InstallEntryModules(modules);
  InstallMacroModules(modules);
  InstallMemoModules(modules);
  InstallFileModules(modules);
  InstallIndexModules(modules);
  InstallReportModules(modules);
  InstallSearchModules(modules);
  InstallOutputModules(modules);
  // What more than one of them has a say in: who takes a key, Edit 3, the
  // menu texts built from settings.
  InstallKeyRouter(modules);
  InstallMenuTexts(modules);
}

}  // namespace zeb
