// Catalog backup to, and recovery from, a floppy disk through the archiver
// LHA, run by the batch file BU.BAT.

#include "platform/errors.h"
#include "report/report.h"
#include "report/report_internal.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "shell/windows.h"

namespace zeb {

namespace {

// Where the backup and recovery screens print.
constexpr ScreenPoint kMenuTitleAt{7, 20};
constexpr ScreenPoint kChoicePromptAt{10, 10};  // "Push the letter ..." and the drive prompt
constexpr ScreenPoint kChoicesAt{12, 13};  // the letters to push
constexpr ScreenPoint kFailureAt{9, 10};  // why a backup or recovery failed, and what that means
constexpr ScreenPoint kFailureEndAt{10, 10};

constexpr const char* kBatchFile = "BU.BAT";
constexpr Rect kBackupWindow = kDialogWindow;
// The introduction: seven rows from row 7, column 10.
constexpr int kIntroductionColumn = 10;
constexpr TextRow kIntroduction[] = {
    {7, "This function provides a simple catalog backup system that"},
    {8, "uses one formatted floppy disk to save a backup copy of"},
    {9, "your catalog.  If your catalog contains more entries than"},
    {10, "one backup disk can hold, then you will need to purchase"},
    {11, "a hard disk backup utility.  When backed-up your catalog"},
    {12, "will be compressed and one disk should hold about one"},
    {13, "meg of catalog files.  Push any key... "},
};
constexpr ScreenPoint kFailureKeyAt{12, 10};
// A left press on the row of choices picks by its pixel column (8 a text
// column): the ranges over "E - Exit", "B - Backup" and "R - Recover", then
// over the two drives.
struct PressRange {
  int first, last;
};
constexpr PressRange kExitPress{96, 152}, kBackupPress{216, 288}, kRecoverPress{360, 440};
constexpr PressRange kDriveAPress{96, 232}, kDriveBPress{304, 440};
bool Within(const PressRange& range, int x) { return x >= range.first && x <= range.last; }

enum class Choice { kFinish, kBackup, kRecover };

void DrawIntroduction(Platform& p) { PrintRows(p, kIntroductionColumn, kIntroduction, 7); }

constexpr PlacedText kMenu[] = {
    {kMenuTitleAt, "CATALOG BACKUP AND RECOVERY UTILITY"},
    {kChoicePromptAt, "Push the letter that specifies what you want to do: "},
    {kChoicesAt, "E - Exit       B - Backup        R - Recover "},
};

void DrawMenu(Platform& p) { PrintTexts(p, kMenu, 7); }

Choice ReadChoice(Program& prog) {
  Platform& p = prog.platform;
  for (;;) {
    const report::UserInput in = report::WaitInput(prog);
    if (in.right) return Choice::kFinish;
    if (in.left) {
      if (in.y != PixelOfRow(kChoicesAt.row)) continue;
      if (Within(kExitPress, in.x)) return Choice::kFinish;
      if (Within(kBackupPress, in.x)) return Choice::kBackup;
      if (Within(kRecoverPress, in.x)) return Choice::kRecover;
      continue;
    }
    if (in.key.size() == 1) {
      switch (in.key[0]) {
        case 'E': case 'e': return Choice::kFinish;
        case 'B': case 'b': return Choice::kBackup;
        case 'R': case 'r': return Choice::kRecover;
        default: break;
      }
    }
    DrawMenu(p);
  }
}

// The drive letter as typed (a click gives the capital); 0 when the user
// leaves with the right button.
char ReadDrive(Program& prog) {
  for (;;) {
    const report::UserInput in = report::WaitInput(prog);
    if (in.right) return 0;
    if (in.left) {
      if (in.y != PixelOfRow(kChoicesAt.row)) continue;
      if (Within(kDriveAPress, in.x)) return 'A';
      if (Within(kDriveBPress, in.x)) return 'B';
      continue;
    }
    if (in.key.size() == 1 && (in.key[0] == 'A' || in.key[0] == 'a' || in.key[0] == 'B' || in.key[0] == 'b'))
      return in.key[0];
  }
}

void WriteBatch(Program& prog, const std::vector<std::string>& lines) {
  TextWriter out;
  out.Create(prog.files(), kBatchFile);
  for (const std::string& line : lines) out.WriteLine(line);
  out.Close();
}

// What the archiver is run for.
enum class ArchiveJob { kBackup, kRecovery };

// Shows why the archive was not made or not read.
void ShowFailure(Program& prog, const std::string& why, ArchiveJob job) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kFailureAt, why, 7);
  PrintAt(p, kFailureEndAt, job == ArchiveJob::kBackup ? "The backup may be missing or incomplete." : "The catalog may not have been recovered.",
          7);
  p.screen().SetCursor(-1, kFailureKeyAt.row, kFailureKeyAt.column);
  WaitAnyKey(p);
}

// Clears the screen, checks the archiver, writes BU.BAT and runs it. The
// catalog's files are closed first, so the archive holds what is on disk and
// a recovery can replace them; the shell's restart opens them again.
void RunArchiver(Program& prog, const std::vector<std::string>& lines, char drive, ArchiveJob job) {
  Platform& p = prog.platform;
  ClearRect(p, kWholeScreen, 7, -1);
  prog.CloseAllFiles();
  CloseReportFormatFile(prog);
  std::string why;
  try {
    // The archiver must be able to make an archive before BU.BAT runs: a
    // backup deletes the old archives first and would otherwise leave none.
    int status = p.CheckArchiver();
    if (status == 0) {
      WriteBatch(prog, lines);
      status = p.RunBatchFile(kBatchFile);
    }
    if (status < 0) why = "The archiver program LHA could not be started.";
    else if (status > 0) why = "The archiver program LHA ended with error " + std::to_string(status) + ".";
  } catch (const RuntimeFailure& f) {
    if (f.error() == kErrDiskNotReady)
      why = std::string("Drive ") + drive + ": is not ready.";
    else
      why = "BU.BAT could not be run (error " + std::to_string(f.error()) + ").";
  }
  if (!why.empty()) ShowFailure(prog, why, job);
}

void AskDrive(Program& prog, const char* prompt) {
  Platform& p = prog.platform;
  p.WaitTicks(6);
  PrintAt(p, kChoicesAt, std::string(48, ' '), 7);
  PrintAt(p, kChoicesAt, "A - floppy drive A        B - floppy drive B ", 7);
  PrintAt(p, kChoicePromptAt, std::string(prompt) + std::string(10, ' '), 7);
}

}  // namespace

std::vector<std::string> BackupBatchLines(char drive, const std::string& formatFile, const std::string& memoFile,
                                          const std::string& entryFile) {
  const std::string d(1, drive);
  return {
      "DEL " + d + ":*.LZH",
      "LHA A " + d + ":GOBACKUP " + formatFile,
      "LHA A " + d + ":GOBACKUP " + memoFile,
      "LHA A " + d + ":GOBACKUP " + entryFile,
      "EXIT",
  };
}

std::vector<std::string> RecoveryBatchLines(char drive) {
  return {"LHA E " + std::string(1, drive) + ":GOBACKUP ", "EXIT"};
}

void BackupAndRecovery(Program& prog) {
  Platform& p = prog.platform;
  const ShellState& st = prog.state;
  ScopedWindow window(p, prog.windows, kBackupWindow);
  DrawIntroduction(p);
  ClearMousePresses(prog.platform);
  MouseShow(p);
  while (report::WaitInput(prog).right) {
  }
  window.Close();
  ScopedWindow progress(p, prog.windows, kBackupWindow);
  DrawMenu(p);
  MouseShow(p);
  const Choice choice = ReadChoice(prog);
  if (choice == Choice::kBackup) {
    AskDrive(prog, "Push the letter for the drive to backup to.");
    if (const char drive = ReadDrive(prog))
      RunArchiver(prog, BackupBatchLines(drive, st.FormatFileName, st.MemoFileName, st.CatalogName), drive, ArchiveJob::kBackup);
  } else if (choice == Choice::kRecover) {
    AskDrive(prog, "Push the letter for the drive to recover from.");
    if (const char drive = ReadDrive(prog)) RunArchiver(prog, RecoveryBatchLines(drive), drive, ArchiveJob::kRecovery);
  }
  MouseHide(p);
  progress.Close();
  MouseShow(p);
  p.WaitTicks(2);
}

}  // namespace zeb
