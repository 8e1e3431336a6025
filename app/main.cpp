// zeb: the catalog manager.
#include <cstdio>
#include <string>

#include "app/host_main.h"
#include "app/modules.h"
#include "settings/settings.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace {

// Goes to stdout when asked for, with status 0, and to stderr after an unknown option, with status
// 2.
constexpr const char* kUsage =
    "Usage: zeb [CATALOG]\n"
    "       zeb --help | --version\n"
    "\n"
    "ZEB is a menu-driven catalog manager for an 80 x 25 text screen.\n"
    "CATALOG names the catalog to open (a DOS name such as BOOKS or\n"
    "C:\\LISTS\\BOOKS); without it ZEB opens the catalog it used last.\n"
    "A name that begins with \"-\" follows \"--\": zeb -- -NAME.\n"
    "\n"
    "Settings (environment variables):\n"
    "  ZEB_PRINTER        file or device for printed output, NAME.pdf for a PDF\n"
    "                     document, or |program args\n"
    "                     (default: PRINTER.OUT in the current directory)\n"
    "  ZEB_CHARSET        utf-8 or cp437: the character set of printed output\n"
    "                     and ASCII report files (default: from the locale)\n"
    "  ZEB_DRIVE_A .. _Z  host directory of a DOS drive (C: is / by default)\n"
    "  ZEB_MOUSE=off      no mouse\n"
    "  ZEB_BELL=off       no bell or tunes\n"
    "  NO_COLOR           monochrome screen\n"
    "  SHELL              the command interpreter of the DOS shell command\n"
    "                     (default: /bin/sh)\n"
    "  ZEB_VIEWER         the picture viewer (default: zebovl beside zeb,\n"
    "                     else on the PATH)\n"
    "  ZEB_DATA_DIR       where the shipped help file is looked up\n"
    "  ZEB_ARCHIVER       the LZH archiver of backup and recovery\n"
    "                     (default: jlha, else lha)\n"
    "  ZEB_HOME           the directory scripts/run.sh starts zeb in\n"
    "\n"
    "See zeb(1).\n";

}  // namespace

// Arguments are taken from left to right, and the first one that asks for help or the version, or
// is refused, ends the program: `zeb BOOKS --help` prints the usage and never opens BOOKS.
int main(int argc, char** argv) {
  std::string commandLine;
  // Cleared by the first "--". Every later argument then belongs to the catalog name, even
  // "--help" or a second "--".
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options && arg == "--version") {
      std::printf("zeb %s (the version of this program)\n", ZEB_VERSION);
      std::printf("Version %s (the edition its title screen shows)\n", zeb::kTitleEdition);
      return 0;
    }
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // An option this program does not know is refused before anything is
    // opened or created: it is no catalog name.
    if (options && !arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "zeb: unknown option %s\n\n", arg.c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
    // Joins the arguments with single blanks, so `zeb MY BOOKS` gives "MY BOOKS". An empty
    // argument before any name adds nothing; one after a name leaves a blank at the end.
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += arg;
  }

  // Capturing by reference is sound because RunOnTerminal calls the function before it returns,
  // while `commandLine` still exists.
  return zeb::RunOnTerminal("zeb", true, [&](zeb::Platform& platform) {
    zeb::Modules modules;
    // The hooks must be filled in before the next line moves `modules` into the program; the local
    // object is not used after that.
    zeb::InstallModules(modules);
    zeb::Program prog(platform, std::move(modules));
    zeb::ProgramStart(prog, commandLine);
    // The message becomes the callback's own string before `prog` is destroyed, and `prog` goes
    // before the platform it was built on.
    return prog.state.endMessage;
  });
}
