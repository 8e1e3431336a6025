// Module B: report destinations and settings, the report format and its
// editor, and the catalog backup and recovery.
//
// The report settings of the open catalog live in the shell's
// CatalogFormat (DashedLine, ColumnHeadings, PaperLength, LockTopLine, Case)
// and are written to their records of the catalog format file at once when
// the user changes one. The destination lives in ShellState::Destination.
// The current report format lives for the whole run in ReportState, which
// the report output reads through CurrentReportFormat().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/report_format.h"
#include "shell/program.h"

namespace zeb {

class Program;
enum class Destination : int;
struct Modules;

// Commands of module B.
constexpr int kCommandDestination = 100;
constexpr int kCommandBackup = 150;
constexpr int kCommandFormatEditor = 200;
constexpr int kCommandLoadFormat = 600;

// Items the module serves (in the menus program.h names).
constexpr int kItemSendTo = 1, kItemPageLength = 2, kItemDashedLine = 3, kItemColumnHeadings = 4,
              kItemLockTopLine = 5, kItemFormatEditor = 7, kItemReportFormat = 9;
constexpr int kItemCase = 10;    // Search menu
constexpr int kItemBackup = 4;   // eXit menu

// The run-long state of the module.
struct ReportState {
  ReportFormat format;      // the current report format
  ReportFormatFile file;    // its file, open while the format is in use
  ReportFormat standard;    // the standard layout last given by PrintedReportFormat
};

ReportState& Reports(Program& prog);
const ReportFormat& CurrentReportFormat(Program& prog);
// The format reports are laid out by: the current format, or, while it has
// no item placed, the standard layout for the open catalog's lines.
const ReportFormat& PrintedReportFormat(Program& prog);
// The widths of the open catalog's lines and their titles ("ENTRY NUMBER  "
// for item 22), the format's items are checked against.
ReportLines CurrentReportLines(Program& prog);

// The entry operation of B: 100 the destination selector, 150 backup and
// recovery, 200 the report format editor, 600 load the report format
// quietly; any other command draws the entry-form frame.
void ReportModule(Program& prog, int command);

// --- Settings and destinations ---------------------------------------------

// The destination selector; returns the destination chosen.
[[nodiscard]] Destination DestinationSelector(Program& prog);
// The paper-length dialog; writes record 24 unless left with Esc.
void PaperLengthDialog(Program& prog);
// The toggles: each flips its setting and writes its record (23 or 27, 28).
void ToggleDashedLine(Program& prog);
void ToggleColumnHeadings(Program& prog);
void ToggleLockTopLine(Program& prog);
void ToggleCase(Program& prog);
// Sets the texts of Reports 1, 2, 3, 4, 5, 9 and Search 10.
void RebuildReportTexts(Program& prog);
// The Send To text, from the destination.
void SetDestinationLabel(Program& prog);
// The menu texts built from settings.
std::string SendToText(Destination destination);
std::string PageLengthText(int paperLength);
std::string CaseText(int caseSetting);
// Reports 9: the report format name selection, then the quiet load.
// No value when the Reports menu opens again; when the selection asked for
// the main screen to be drawn instead (its return value 10), the outcome of
// that redraw.
[[nodiscard]] std::optional<CommandOutcome> ChooseReportFormat(Program& prog);

// --- The report format -----------------------------------------------------

// Loads the format named by ShellState::ReportFormatName without drawing;
// the name becomes the name the format was loaded under.
void LoadReportFormat(Program& prog);
// Closes the format file (its slot is needed elsewhere); the next load
// opens it again.
void CloseReportFormatFile(Program& prog);
// The " SET REPORT FORMAT " editor.
void ReportFormatEditor(Program& prog);

// --- Backup and recovery ---------------------------------------------------

// The lines of BU.BAT for a backup to / a recovery from drive `drive`.
std::vector<std::string> BackupBatchLines(char drive, const std::string& formatFile, const std::string& memoFile,
                                          const std::string& entryFile);
std::vector<std::string> RecoveryBatchLines(char drive);
// The names of the files an LZH archive holds (header levels 0, 1 and 2),
// with "\\" between a directory and its file; as many as can be read, so
// none for a file that is missing or no archive.
std::vector<std::string> ArchiveMemberNames(const std::string& hostPath);
// The backup and recovery screen.
void BackupAndRecovery(Program& prog);

// Wires the hooks and menu actions of the module into the shell.
void InstallReportModules(Modules& modules);

}  // namespace zeb
