// FL: the screens that work on whole catalogs and report formats.
//
// One entry operation, FileUtility, selected by a mode number. This file
// also gives the pieces the FL screens share: the directory listing of
// catalogs (CatalogList) and its pick list (PickFromList).
//
// After any FileUtility call the shell runs its start-up set-up again from
// stage B, which re-reads the settings file and opens the catalog named
// there; the screens pass their results through the files on disk.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shell/pick_list.h"
#include "shell/program.h"
#include "store/catalog_naming.h"

namespace zeb {

class Program;
struct Modules;

// Mode numbers of FileUtility.
constexpr int kModeChooseCatalog = 0;
constexpr int kModeDbaseImport = 1;
constexpr int kModeDeleteCatalog = 10;
constexpr int kModeCopyTarget = 160;
constexpr int kModeCopySource = 170;
constexpr int kModeFormatSetup = 180;
constexpr int kModeChooseReportFormat = 192;
constexpr int kModeDeleteReportFormat = 292;

// What mode 192 leaves in `mode` when the user left without choosing a
// name: the caller redraws its screen instead of loading a report format.
constexpr int kReportFormatNotChosen = 10;

// The FL entry operation:
//  - 0 choose the current catalog or name a new one, 10 delete a catalog,
//    180 catalog format setup;
//  - 1 dBase import;
//  - 170 catalog copy: `mode` becomes 160 in the caller's variable once the
//    source is chosen (160 on entry does nothing: it has no source);
//  - 192 choose the report format name: on a choice, record 22 of the
//    format file named by `formatFileName` holds the name (code 2) and
//    `reportFormatName` becomes its first 8 characters; `mode` stays 192.
//    When the user leaves with Esc nothing changes and `mode` becomes
//    kReportFormatNotChosen (10). The shell's own format file, when open,
//    is reopened so that it reads the new record 22; no restart is needed;
//  - 292 delete a report format file (`reportFormatName` is only shown).
// Any other mode returns at once. `lineColour` is not used.
// The screens of modes 0 to 180 work on the files themselves: callers close
// the shell's files first and restart the shell at stage B afterwards,
// unless it returns an outcome: an index rebuild after a copy or an import
// was stopped (Esc, an index error), and the key loop does what it asked.
std::optional<CommandOutcome> FileUtility(Program& prog, int& mode, MenuColourTable& menuColours, std::string& reportFormatName,
                 int& lineColour, std::string& formatFileName);

// Sets the Utilities menu items 1 (catalog copy), 2 (dBase import), 9
// (format setup), 14 (delete a catalog) and 15 (choose a catalog) and the
// Reports menu item 8 (delete a report format): each closes the shell's
// files, runs FileUtility and restarts the shell at stage B. Sets the
// chooseReportFormat hook (mode 192), through which the report module's
// Reports item 9 and the format editor choose a report format.
void InstallFileModules(Modules& modules);

// --- The catalog list -------------------------------------------------------

// The files of one directory matching one pattern. Element 0 of both
// arrays is unused; entries are numbered from 1 in directory order.
struct CatalogList {
  std::string directory;           // "C:\LISTS\" or "C:"
  std::vector<std::string> names;  // the file name without extension
  std::vector<std::string> lines;  // name padded to 13, then " " and the size in bytes
  int count() const { return names.empty() ? 0 : static_cast<int>(names.size()) - 1; }
};

// The directory a stored catalog name lists: up to and including its last
// backslash; else, with a colon, its first two characters; else the
// current drive letter and ":".
std::string ListingDirectory(const std::string& storedName, char currentDrive);

// The listing screen of modes 0, 10, 1, 170 and 160: reads the current
// catalog name from the settings file, clears the screen, shows the
// directory and the count (or "No catalog files found." on row 8), and
// returns the list of directory + "*.DAT" ("*.DBF" in mode 1).
CatalogList ListCatalogFiles(Program& prog, int mode);
// The same listing for the directory of another name (the copy and the
// import list the directory of a typed name that was not found).
CatalogList ListCatalogFilesFor(Program& prog, int mode, const std::string& name);
// The catalog name of the settings file's current-catalog record, trailing
// blanks removed, or "CATALOG" when no name has been set.
std::string CurrentCatalogName(Program& prog);

// The display line of one file: the name padded with blanks to 13, then
// the size with one leading blank.
std::string CatalogDisplayLine(const std::string& name, long long size);

// CheckCatalogName (NameCheck, CheckedName): store/catalog_naming.h.

// --- The pick list (PickList: shell/pick_list.h) ----------------------------

// The file lists' pick list (24 wide, above row 22) from the cursor: the
// chosen file's directory and name, or nothing when the list is left with
// Esc.
std::optional<std::string> PickFromList(Program& prog, const CatalogList& list, const MenuColourTable& menuColours);

// --- The screens --------------------------------------------------------------

// Modes 0 and 10.
void ChooseOrDeleteCatalog(Program& prog, int mode, const MenuColourTable& menuColours);
// Mode 180.
void SetupCatalogFormat(Program& prog);
// Mode 1. No value when it ran its course; what a stopped index rebuild
// leaves the key loop to do otherwise (as for the copy).
[[nodiscard]] std::optional<CommandOutcome> ImportDbaseFile(Program& prog, const MenuColourTable& menuColours);
// Mode 170 (turning into 160).
[[nodiscard]] std::optional<CommandOutcome> CopyCatalog(Program& prog, int& mode, const MenuColourTable& menuColours);
// Modes 192 and 292.
void ChooseReportFormat(Program& prog, int& mode, const MenuColourTable& menuColours, std::string& reportFormatName,
                        const std::string& formatFileName);
void DeleteReportFormat(Program& prog, const MenuColourTable& menuColours, const std::string& reportFormatName);

// A report format name that may be used as a file name: not empty, without
// ":", "\" or ".", and name + ".FMT" a valid DOS file name (no blanks,
// control characters or refused punctuation).
bool IsValidReportFormatName(const std::string& name);

}  // namespace zeb
