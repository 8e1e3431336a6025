// Catalog backup to, and recovery from, a floppy disk through the archiver
// LHA, run by the batch file BU.BAT.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/ascii.h"
#include "platform/catalog_lock.h"
#include "platform/errors.h"
#include "report/report.h"
#include "report/report_internal.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "shell/startup.h"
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
    if (in.key.IsCommandChar()) {
      switch (in.key.code()) {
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
    if (const int c = in.key.code(); c == 'A' || c == 'a' || c == 'B' || c == 'b') return static_cast<char>(c);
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

// How long a recovery waits for a read of a catalog it writes to finish.
constexpr double kRecoveryReadWaitSeconds = 10;

// The catalogs a recovery from `drive` would write (those whose .DAT, .SET,
// .MEM or .MCR the archive holds) are taken into `locks` for it. False,
// after a window that names the holder, when another process holds one. An
// archive that cannot be read names none: the archiver then reports it.
bool TakeRecoveryTargets(Program& prog, char drive, std::vector<CatalogLock>& locks) {
  std::string archive;
  try {
    archive = prog.files().HostPath(std::string(1, drive) + ":GOBACKUP.LZH");
  } catch (const RuntimeFailure&) {
    return true;  // a drive that is not ready: the archiver's run says so
  }
  std::set<std::string> stems;
  for (const std::string& name : ArchiveMemberNames(archive)) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('\\', dot) != std::string::npos) continue;
    const std::string ext = AsciiUpper(name.substr(dot + 1));
    if (ext == "DAT" || ext == "SET" || ext == "MEM" || ext == "MCR") stems.insert(AsciiUpper(name.substr(0, dot)));
  }
  for (const std::string& stem : stems) {
    CatalogLock lock;
    if (!TakeCatalogForChange(prog, stem, lock)) return false;
    locks.push_back(std::move(lock));
  }
  // The archiver writes the files without a journal: readers (zebdb export,
  // check) stay out until it is done, as they do during any change.
  for (const std::string& stem : stems) {
    LockAttempt change = LockCatalogWaiting(CatalogLockPath(prog.files(), stem), LockMode::kChange, kRecoveryReadWaitSeconds);
    if (change.status == LockStatus::kBusy)
      RaiseFailure(kErrPermissionDenied, "the catalog " + stem + " is being read by " + DescribeLockHolder(change.holder) +
                                             "; try again when it has finished");
    if (change.status == LockStatus::kTaken) locks.push_back(std::move(change.lock));
  }
  return true;
}

}  // namespace

// An LZH archive is a sequence of members, each a header and the packed
// data, ended by a byte 0 (or the end of the file). Numbers are
// little-endian. The header levels this reads:
//
//   level 0 and 1                        level 2
//   OFFSET SIZE DESCRIPTION              OFFSET SIZE DESCRIPTION
//   0      1    H: header bytes after 2  0      2    T: header bytes in all
//   1      1    checksum                 2      5    method "-lh5-"
//   2      5    method "-lh5-"           7      4    P: packed bytes
//   7      4    P: packed bytes (with    11     4    original size
//               level 1's extensions)    15     4    time
//   11     4    original size            19     1    reserved
//   15     4    time                     20     1    level, 2
//   19     1    attribute                21     2    CRC
//   20     1    level, 0 or 1            23     1    system
//   21     1    N: name length           24     2    size of the first extension
//   22     N    name                     26          extensions
//   22+N   2    CRC
//   level 1: 24+N system, 25+N size of the first extension, then the
//   extensions (counted in P); the next member is at 2 + H + P.
//                                        the next member is at T + P.
//
// An extension is a type byte, its data, and the size of the next extension
// (0: the last); its size counts all three. Type 1 is the file name, type 2
// the directory (its parts ended by byte 255).
std::vector<std::string> ArchiveMemberNames(const std::string& hostPath) {
  std::vector<std::string> names;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return names;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u8 = [&](size_t at) -> uint64_t { return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0; };
  const auto u16 = [&](size_t at) { return u8(at) | u8(at + 1) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const auto slashes = [](std::string text) {
    for (char& c : text)
      if (c == '/' || c == '\xFF') c = '\\';
    return text;
  };
  // The extensions from `at` (the first's size at `at - 2`), ending before
  // `end`: the name and directory they give.
  const auto readExtensions = [&](size_t at, size_t end, std::string& name, std::string& dir) {
    uint64_t size = u16(at - 2);
    while (size >= 3 && at + size <= end) {
      const std::string data = bytes.substr(at + 1, size - 3);
      if (u8(at) == 1) name = data;
      else if (u8(at) == 2) dir = data;
      at += size;
      size = u16(at - 2);
    }
  };
  size_t at = 0;
  while (at + 22 <= bytes.size() && u8(at) != 0) {
    const uint64_t level = u8(at + 20), packed = u32(at + 7);
    std::string name, dir;
    uint64_t next = 0;
    if (level == 0 || level == 1) {
      const uint64_t header = u8(at);
      const uint64_t n = u8(at + 21);
      name = bytes.substr(at + 22, std::min<uint64_t>(n, bytes.size() - at - 22));
      if (level == 1) readExtensions(at + 27 + n, std::min<uint64_t>(bytes.size(), at + 2 + header + packed), name, dir);
      next = at + 2 + header + packed;
    } else if (level == 2) {
      const uint64_t total = u16(at);
      if (total < 26) break;
      readExtensions(at + 26, std::min<uint64_t>(bytes.size(), at + total), name, dir);
      next = at + total + packed;
    } else {
      break;  // no header this knows
    }
    if (!name.empty()) names.push_back(slashes(dir + name));
    if (next <= at) break;
    at = static_cast<size_t>(next);
  }
  return names;
}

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
    if (const char drive = ReadDrive(prog)) {
      // The catalogs the archive brings back are this program's alone while
      // it does: none is replaced under another program that has it open.
      std::vector<CatalogLock> locks;
      if (TakeRecoveryTargets(prog, drive, locks)) RunArchiver(prog, RecoveryBatchLines(drive), drive, ArchiveJob::kRecovery);
    }
  }
  MouseHide(p);
  progress.Close();
  MouseShow(p);
  p.WaitTicks(2);
}

}  // namespace zeb
