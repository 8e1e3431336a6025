// Program start, the start-up set-up, the error trap and the access code.
#pragma once

#include <string>

#include "shell/program.h"

namespace zeb {

class Program;

// Runs the program: one-time initialisation, then the endless cycle of
// start-up set-up, main screen and commands, until the user leaves.
// `commandLine` is the catalog name given on the command line, if any.
void ProgramStart(Program& prog, const std::string& commandLine);

// Re-initialises the shell from a stage (kStageA .. kStageE) and shows the
// main screen. Returns a restart when the set-up must begin again from a
// stage (the indexes refused the catalog and another was chosen).
CommandOutcome StartUpSetUp(Program& prog, int stage);

// Reports a run-time failure through the problem report; `words` (UTF-8,
// RuntimeFailure::shown) are shown with the number when there are any.
void ErrorTrap(Program& prog, int error, const std::string& words = "");

// Ends the read-only mode of a catalog another process holds (the next
// set-up tries to lock it again, or opens another).
void EndCatalogReadOnly(Program& prog);

// Before a change to a whole catalog (a copy's target, an import's new
// catalog, a deletion, a recovery): takes the catalog's lock into `lock`
// for the change, or, when another process holds it, says so in a window
// that names the process (any key or a click closes it) and returns false.
// The catalog this program holds needs no second lock: true, `lock` left
// empty; so does one where no lock can be made.
[[nodiscard]] bool TakeCatalogForChange(Program& prog, const std::string& stem, CatalogLock& lock);

// The access code command of the Utilities menu.
void SetAccessCode(Program& prog);

// Runs the catalog selection and returns the set-up again from the stage it
// asks for (stage B when it asks for none, or when no selection is installed).
CommandOutcome ChooseCatalogAndRestart(Program& prog);

// The catalog name stored in the settings file, checked as the set-up
// checks it; `badName` tells whether it had to be replaced by "CATALOG".
std::string CatalogNameFromSettings(const std::string& text, int marker, bool& badName);
// The stem of a catalog name: cut at its first blank, then at its first ".".
std::string CatalogStemOf(const std::string& name);

}  // namespace zeb
