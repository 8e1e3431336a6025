#include "shell/program.h"

#include "shell/run.h"

namespace zeb {

Colours ColoursForScheme(int scheme) {
  // Rows: text, background, accent, entry field, menu bar, line, memo flag.
  static constexpr int kTable[7][5] = {
      {7, 15, 15, 15, 1}, {0, 1, 6, 2, 3}, {7, 14, 14, 0, 0}, {0, 11, 11, 11, 11},
      {7, 11, 11, 11, 11}, {7, 2, 2, 14, 14}, {7, 3, 3, 3, 5},
  };
  if (scheme < 0 || scheme > 4) scheme = 0;
  return Colours{kTable[0][scheme], kTable[1][scheme], kTable[2][scheme], kTable[3][scheme],
                 kTable[4][scheme], kTable[5][scheme], kTable[6][scheme]};
}

Program::Program(Platform& p, Modules m)
    : platform(p), modules(std::move(m)), runs_(std::make_unique<RunSlot>()) {}

Program::~Program() {
  // The read-only catalog is this program's; the lock goes with the member.
  if (state.catalogReadOnly) SetReadOnlyCatalog("");
}

void Program::Beep() {
  if (state.BeepOn == 1) platform.Beep();
}

void Program::WarningTune() {
  // Note 41 is the E and note 37 the C of the third octave.
  platform.PlayTune({{41, 2}, {37, 2}});
}

void Program::CloseAllFiles() {
  if (modules.closeIndexes) modules.closeIndexes(*this);
  settings.Close();
  format.CloseFormatFile();
  store.CloseEntryFile();
  // A print job still open here was cut short (by the failure the error
  // trap reports, or by the end of the program): a printer that fails as
  // it ends is told in the problem report, and when the program ends.
  if (const std::string failed = platform.printer().EndJobQuietly(); !failed.empty()) {
    if (state.problemWords.empty()) state.problemWords = failed;
    if (state.endMessage.empty()) state.endMessage = "the printing failed: " + failed;
  }
}

}  // namespace zeb
