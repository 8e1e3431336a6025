// FL's entry operation and its place in the shell's menus.

#include "files/files.h"
#include "shell/program.h"

namespace zeb {

void FileUtility(Program& prog, int& mode, MenuColourTable& menuColours, std::string& reportFormatName,
                 int& lineColour, std::string& formatFileName) {
  (void)lineColour;
  switch (mode) {
    case kModeChooseCatalog:
    case kModeDeleteCatalog:
      ChooseOrDeleteCatalog(prog, mode, menuColours);
      break;
    case kModeFormatSetup:
      SetupCatalogFormat(prog);
      break;
    case kModeDbaseImport:
      ImportDbaseFile(prog, menuColours);
      break;
    case kModeCopySource:
      CopyCatalog(prog, mode, menuColours);
      break;
    case kModeChooseReportFormat:
      ChooseReportFormat(prog, mode, menuColours, reportFormatName, formatFileName);
      break;
    case kModeDeleteReportFormat:
      DeleteReportFormat(prog, menuColours, reportFormatName);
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
  constexpr int kReportsMenu = 4;
  modules.menuActions[{kUtilitiesMenu, 1}] = run(kModeCopySource);
  modules.menuActions[{kUtilitiesMenu, 2}] = run(kModeDbaseImport);
  modules.menuActions[{kUtilitiesMenu, 9}] = run(kModeFormatSetup);
  modules.menuActions[{kUtilitiesMenu, 14}] = run(kModeDeleteCatalog);
  modules.menuActions[{kUtilitiesMenu, 15}] = run(kModeChooseCatalog);
  modules.menuActions[{kReportsMenu, 8}] = run(kModeDeleteReportFormat);
  // The report module's own Reports 9 (which loads the chosen format
  // without a restart) takes precedence.
  if (!modules.menuActions.count({kReportsMenu, 9})) modules.menuActions[{kReportsMenu, 9}] = run(kModeChooseReportFormat);
}

}  // namespace zeb
