// zeb: the catalog manager.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "app/modules.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: zeb [CATALOG]\n"
    "       zeb --help | --version\n"
    "\n"
    "ZEB is a menu-driven catalog manager for an 80 x 25 text screen.\n"
    "CATALOG names the catalog to open (a DOS name such as BOOKS or\n"
    "C:\\LISTS\\BOOKS); without it ZEB opens the catalog it used last.\n"
    "\n"
    "Settings (environment variables):\n"
    "  ZEB_PRINTER        file or device for printed output, or |program args\n"
    "                     (default: PRINTER.OUT in the current directory)\n"
    "  ZEB_DRIVE_A .. _Z  host directory of a DOS drive (C: is / by default)\n"
    "  ZEB_MOUSE=off      no mouse;  ZEB_BELL=off  no bell\n"
    "  ZEB_VIEWER         the picture viewer (default: ZEBOVL on the PATH)\n"
    "  ZEB_DATA_DIR       where the shipped help file is looked up\n"
    "  NO_COLOR           monochrome screen\n";

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("zeb %s\n", ZEB_VERSION);
      return 0;
    }
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += arg;
  }

  zeb::Environment env = zeb::Environment::FromProcess();
  if (!env.Get("ZEB_DATA_DIR")) env.Set("ZEB_DATA_DIR", ZEB_DATA_DIR_DEFAULT);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    std::perror("zeb: current directory");
    return 1;
  }

  std::string endMessage;
  try {
    auto backend = std::make_unique<zeb::TerminalBackend>(env, !env.IsOff("ZEB_MOUSE"));
    zeb::Platform platform(std::move(backend), std::make_unique<zeb::HostProcessRunner>(env), env, cwd);
    zeb::Modules modules;
    zeb::InstallModules(modules);
    zeb::Program prog(platform, std::move(modules));
    zeb::ProgramStart(prog, commandLine);
    endMessage = prog.state.endMessage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zeb: %s\n", e.what());
    return 1;
  }
  if (!endMessage.empty()) {
    std::fprintf(stderr, "zeb: %s\n", endMessage.c_str());
    return 1;
  }
  return 0;
}
