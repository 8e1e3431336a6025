// zebmanul: prints the order form and the user's manual of ZEB.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "manual/manual_printer.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: zebmanul\n"
    "       zebmanul --help | --version\n"
    "\n"
    "Prints the order form ORDER.FRM and the user's manual ZEB.DOC of ZEB\n"
    "to the printer while it shows information screens. Both files are\n"
    "looked up in the current directory, then in ZEB_DATA_DIR.\n"
    "\n"
    "Settings (environment variables):\n"
    "  ZEB_PRINTER        file or device for printed output, or |program args\n"
    "                     (default: PRINTER.OUT in the current directory)\n"
    "  ZEB_DATA_DIR       where the shipped ORDER.FRM and ZEB.DOC are looked up\n"
    "  NO_COLOR           monochrome screen\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("zebmanul %s\n", ZEB_VERSION);
      return 0;
    }
    std::fprintf(stderr, "zebmanul: takes no arguments (try --help)\n");
    return 2;
  }

  zeb::Environment env = zeb::Environment::FromProcess();
  if (!env.Get("ZEB_DATA_DIR")) env.Set("ZEB_DATA_DIR", ZEB_DATA_DIR_DEFAULT);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) {
    std::perror("zebmanul: current directory");
    return 1;
  }

  try {
    auto backend = std::make_unique<zeb::TerminalBackend>(env, false);
    zeb::Platform platform(std::move(backend), std::make_unique<zeb::HostProcessRunner>(env), env, cwd);
    zeb::RunManualPrinter(platform);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zebmanul: %s\n", e.what());
    return 1;
  }
  return 0;
}
