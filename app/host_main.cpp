#include "app/host_main.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "platform/environment.h"
#include "platform/terminal.h"

namespace zeb {

int RunOnTerminal(const char* name, bool mouse, const std::function<std::string(Platform&)>& program) {
  Environment env = Environment::FromProcess();
  if (!env.Get("ZEB_DATA_DIR")) env.Set("ZEB_DATA_DIR", ZEB_DATA_DIR_DEFAULT);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    std::fprintf(stderr, "%s: cannot read the current directory\n", name);
    return 1;
  }
  std::string endMessage;
  try {
    auto backend = std::make_unique<TerminalBackend>(env, mouse && !env.IsOff("ZEB_MOUSE"));
    Platform platform(std::move(backend), std::make_unique<HostProcessRunner>(env), env, cwd);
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
