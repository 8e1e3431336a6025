// zeb: the catalog manager.
#include <cstdio>
#include <string>

#include "app/host_main.h"
#include "app/modules.h"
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

// Handles the two informational options before the terminal is touched, wherever they stand among
// the arguments, and passes everything else on as one command line.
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
    // The space goes only between parts: `zeb MY BOOKS` gives "MY BOOKS", and no arguments leave
    // the string empty.
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += arg;
  }

  // Capturing by reference is sound because RunOnTerminal calls the function before it returns,
  // while `commandLine` still exists.
  return zeb::RunOnTerminal("zeb", true, [&](zeb::Platform& platform) {
    zeb::Modules modules;
    zeb::InstallModules(modules);
    // The hooks must be installed before this line, since `modules` is moved into the program.
    zeb::Program prog(platform, std::move(modules));
    zeb::ProgramStart(prog, commandLine);
    // The message is returned by value, so it survives `prog`, which is destroyed as the function
    // ends.
    return prog.state.endMessage;
  });
}

