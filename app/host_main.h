// What zeb and zebmanul share in main(): the platform over the real
// terminal, in the current directory, with the process environment.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace zeb {

// Runs `program` on a platform over the terminal and returns the process's
// exit status. The shipped data files are looked up in the current
// directory, ZEB_DATA_DIR, the install prefix's share/zeb and the source
// tree's data/ (ShippedDataDirectories).
// `program` returns why it ended when that is worth saying ("" otherwise);
// that reason and any failure to start are printed on stderr after the
// terminal has been given back, preceded by `name`.
int RunOnTerminal(const char* name, bool mouse, const std::function<std::string(Platform&)>& program);

}  // namespace zeb
