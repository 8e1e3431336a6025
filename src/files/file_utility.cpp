// FL's entry operation and its place in the shell's menus.

#include "files/files.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace zeb {

std::optional<CommandOutcome> FileUtility(Program& prog, int& mode, MenuColourTable& menuColours,
                                          std::string& reportFormatName, int& lineColour,
                                          std::string& formatFileName) {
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
      return ImportDbaseFile(prog, menuColours);
    case kModeCopySource:
      return CopyCatalog(prog, mode, menuColours);
    case kModeChooseReportFormat:
      ChooseReportFormat(prog, mode, menuColours, reportFormatName, formatFileName);
      break;
    case kModeDeleteReportFormat:
      DeleteReportFormat(prog, menuColours, reportFormatName);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void InstallFileModules(Modules& modules) {
  auto run = [](int mode) {
    return [mode](Program& prog) {
      // The screens work on the files themselves; the restart reopens the
      // shell's own.
      prog.CloseAllFiles();
      int m = mode;
      int lineColour = prog.state.colours.line;
      return FileUtility(prog, m, prog.state.MenuColours, prog.state.ReportFormatName, lineColour,
                         prog.state.FormatFileName)
          .value_or(CommandOutcome::Restart(kStageB));
    };
  };
  modules.menuActions[MenuItem::kCatalogCopy] = run(kModeCopySource);
  modules.menuActions[MenuItem::kDbaseImport] = run(kModeDbaseImport);
  modules.menuActions[MenuItem::kFormatSetup] = run(kModeFormatSetup);
  modules.menuActions[MenuItem::kDeleteCatalog] = run(kModeDeleteCatalog);
  // Choosing a catalog, even the one open read only, opens it anew: the
  // set-up then tries its lock again.
  modules.menuActions[MenuItem::kSelectCatalog] = [choose = run(kModeChooseCatalog)](Program& prog) {
    EndCatalogReadOnly(prog);
    return choose(prog);
  };
  modules.menuActions[MenuItem::kDeleteReportFormat] = run(kModeDeleteReportFormat);
  // Reports 9 is the report module's (it loads the chosen format without a
  // restart); it chooses the name here.
  modules.chooseReportFormat = [](Program& prog) {
    ShellState& st = prog.state;
    int mode = kModeChooseReportFormat;
    int lineColour = st.colours.line;
    std::string formatFile = st.FormatFileName;
    (void)FileUtility(prog, mode, st.MenuColours, st.ReportFormatName, lineColour, formatFile);
    return mode != kReportFormatNotChosen;
  };
}

}  // namespace zeb
