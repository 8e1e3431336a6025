// Pieces the index screens share.
#pragma once

#include <string>

namespace zeb {

class Program;

// A kit status as the screens print it: one leading and one trailing blank.
std::string FormatStatus(int status);

// The catalog the settings file names, as the start-up set-up finds it:
// its stem (the stored name cut at its first blank and first ".").
std::string CatalogStemFromSettings(Program& prog);

// Reopens the entry file of a stem for the shell.
void ReopenEntryFile(Program& prog, const std::string& stem);

}  // namespace zeb
