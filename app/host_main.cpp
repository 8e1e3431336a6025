/*
 * Sets up the platform for one callback and turns how it ends into an exit status: 0 for an empty
 * message, 1 for a message, an exception or an unreadable directory.
 */
#include "app/host_main.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace zeb {

int RunOnTerminal(const char* name, bool mouse, const std::function<std::string(Platform&)>& program) {
  const Environment env = Environment::FromProcess();
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    std::fprintf(stderr, "%s: cannot read the current directory\n", name);
    return 1;
  }
  // Lives outside the try block because `platform` is destroyed at that block's end, before the
  // message is printed.
  std::string endMessage;
  try {
    auto backend = std::make_unique<TerminalBackend>(env, mouse && !env.IsOff("ZEB_MOUSE"));
    Platform platform(std::move(backend), std::make_unique<HostProcessRunner>(env, RunningProgramDirectory()), env, cwd);
    platform.SetDataDirectories(ShippedDataDirectories(env, ZEB_SOURCE_DATA_DIR, ZEB_BUILD_DIR));
    endMessage = program(platform);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  if (!endMessage.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, endMessage.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zeb
