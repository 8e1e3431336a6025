// FL's entry operation and its place in the shell's menus.

#include "files/files.h"
#include "shell/program.h"

namespace zeb {

void FileUtility(Program& prog, int& mode, MenuColourTable& menuColours, std::string& reportFormatName,
                 int& lineColour, std::string& formatFileName) {
  // The report format name, the line colour and the format file name belong
  // to the report format screens.
  (void)reportFormatName;
  (void)lineColour;
  (void)formatFileName;
  switch (mode) {
    case kModeChooseCatalog:
    case kModeDeleteCatalog:
      ChooseOrDeleteCatalog(prog, mode, menuColours);
      break;
    case kModeFormatSetup:
      SetupCatalogFormat(prog);
      break;
    default:
      break;
  }
}

void InstallFileModules(Modules& modules) {
  constexpr int kUtilitiesMenu = 3;
  auto run = [](int mode) {
    return [mode](Program& prog) {
      // The screens work on the files themselves; the restart reopens the
      // shell's own.
      prog.CloseAllFiles();
      int m = mode;
      int lineColour = prog.state.colours.line;
      FileUtility(prog, m, prog.state.MenuColours, prog.state.ReportFormatName, lineColour,
                  prog.state.FormatFileName);
      throw RestartShell{kStageB};
    };
  };
  modules.menuActions[{kUtilitiesMenu, 9}] = run(kModeFormatSetup);
  modules.menuActions[{kUtilitiesMenu, 14}] = run(kModeDeleteCatalog);
  modules.menuActions[{kUtilitiesMenu, 15}] = run(kModeChooseCatalog);
}

}  // namespace zeb
