#include "app/modules.h"

#include "calc/calc.h"
#include "settings/settings.h"

namespace zeb {

void InstallModules(Modules& modules) {
  InstallSettingsModules(modules);
  InstallCalculator(modules);
}

}  // namespace zeb
