// Wires the program's modules into the shell.
#pragma once

#include "shell/program.h"

namespace zeb {

void InstallModules(Modules& modules);

}  // namespace zeb
