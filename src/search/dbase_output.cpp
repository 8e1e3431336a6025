// The dBase destination: a dBase III data file named after the catalog,
// with one character field per existing line, one record per entry.
//
// Steps, as the error box numbers them: 0 open (create), 1 define a field,
// 2 end the definition, 3 put a field, 4 write a record, 5 close.
//
// A UTF-8 catalog's file holds the UTF-8 bytes as stored, its language
// byte 0, and a .CPG file beside it saying "UTF-8" (dbf_file.h); a CP437
// catalog's file is what the Parts describe, language byte 0x01, no .CPG.

#include <array>
#include <set>
#include <string>

#include "dbase/dbase_kit.h"
#include "lowlevel/lowlevel.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "search/output.h"
#include "search/output_internal.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/windows.h"
#include "store/catalog_format.h"

namespace zeb {

namespace {

constexpr int kFieldNameLength = 10;
constexpr int kWindowAttr = 7;
// The dBase error window: the failed step, the kit's status, the cause
// when it is a field name, and the wait for a key.
constexpr ScreenPoint kDbaseErrorStepAt{9, 10};
constexpr ScreenPoint kDbaseProblemAt{10, 10};
constexpr ScreenPoint kDbaseErrorCauseAt{11, 10};
constexpr ScreenPoint kDbaseErrorKeyAt{12, 10};
// The question whether an existing dBase file is replaced.
constexpr ScreenPoint kReplaceQuestionAt{10, 10};

enum Step : int { kStepOpen = 0, kStepDefine, kStepEndDefinition, kStepPut, kStepWrite, kStepClose };

// The field name of a line: its title (trailing blanks dropped) up to the
// first blank, or the first 10 characters of a title without a blank. A
// first word longer than 10 characters is cut to 10 as well, so that it
// still makes a field name.
std::string FieldNameOf(std::string title) {
  while (!title.empty() && title.back() == ' ') title.pop_back();
  const size_t blank = title.find(' ');
  if (blank != std::string::npos) title.resize(blank);
  return title.substr(0, kFieldNameLength);
}

// The field names of the existing lines, made distinct: the first line with
// a name keeps it; a later line whose name is taken gets the lowest digit
// suffix, cut into the name so that it stays within 10 characters, that no
// other line's own name and no earlier field uses ("LAST", "LAST1",
// "DESCRIPTI1"). Names are compared without regard to case, as dBase does.
std::array<std::string, kLineCount + 1> DistinctFieldNames(Program& prog) {
  std::array<std::string, kLineCount + 1> names;
  std::set<std::string> own;
  for (int j = 1; j <= kLineCount; ++j) {
    if (prog.store.LineWidth(j) == 0) continue;
    names[static_cast<size_t>(j)] = FieldNameOf(LineTitle14(prog, j));
    own.insert(AsciiUpper(names[static_cast<size_t>(j)]));
  }
  std::set<std::string> used;
  for (int j = 1; j <= kLineCount; ++j) {
    std::string& name = names[static_cast<size_t>(j)];
    if (prog.store.LineWidth(j) == 0) continue;
    if (used.insert(AsciiUpper(name)).second) continue;
    for (int n = 1;; ++n) {
      const std::string digits = std::to_string(n);
      const std::string candidate = name.substr(0, kFieldNameLength - digits.size()) + digits;
      const std::string key = AsciiUpper(candidate);
      if (own.count(key) == 0 && used.insert(key).second) {
        name = candidate;
        break;
      }
    }
  }
  return names;
}

// The error box of a failed kit operation; then the run is abandoned: the
// set-up again from stage D, which the caller returns.
CommandOutcome DbaseError(Program& prog, int step, int status, int line) {
  Platform& p = prog.platform;
  OutputFiles& files = prog.State<OutputFiles>();
  // A dBase file that the run could not finish is not left behind: a
  // partial file would pass for the catalog's export.
  // (The file exists once the open step has given a handle; a failed close
  // has already given its handle back.)
  const bool created = (files.kit && files.handle != 0) || step == kStepClose;
  // The file is given up (and deleted below): how its close went changes nothing.
  if (files.kit && files.handle != 0) (void)files.kit->CloseDbf(files.handle);
  files.kit.reset();
  files.handle = 0;
  // A file that cannot be deleted stays; the box below reports the failure
  // that ended the run.
  if (created) (void)DeleteFile(prog.platform, WithDefaultExtension(prog.state.CatalogStem, ".DBF"));

  // A full disk is no fault of the dBase file: it goes to the error trap,
  // whose report says that the disk is full.
  if (status == kKitDiskFull) RaiseFailure(kErrDiskFull, "dBase file: the disk is full");

  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kDbaseErrorStepAt, "Error in using dBase file " + std::to_string(step), kWindowAttr);
  PrintAt(p, kDbaseProblemAt, "dBase problem #: " + std::to_string(status), kWindowAttr);
  if (status == kKitBadFieldName)
    PrintAt(p, kDbaseErrorCauseAt, LineTitle14(prog, line) + " is not a valid dBase field name.", kWindowAttr);
  else if (status == kKitDuplicateFieldName)
    PrintAt(p, kDbaseErrorCauseAt, "Duplicate field names are not allowed in dBase", kWindowAttr);
  PrintAt(p, kDbaseErrorKeyAt, "Push any key... ", kWindowAttr);
  WaitForKeyOrClick(p);
  (void)p.ReadKey();  // takes the key the wait saw: any key goes on
  window.Close();
  prog.state.Activity = Activity::kMakeEntries;
  return CommandOutcome::Restart(kStageD);
}

// Whether the dBase file may be (re)created: yes when there is none, when
// this program wrote it, or when the user says so. A file it did not write
// may be another program's, or the very file the catalog was imported from.
bool MayReplaceDbaseFile(Program& prog, const std::string& dosName) {
  const OutputFiles& files = prog.State<OutputFiles>();
  if (!prog.files().Exists(dosName)) return true;
  if (files.dbaseWritten.count(prog.files().HostPath(dosName)) != 0) return true;
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  const std::string question = BareName(prog.state.CatalogStem) + ".DBF exists. Replace it (Y/N)?";
  PrintAt(p, kReplaceQuestionAt, question, kWindowAttr);
  const int yes = kReplaceQuestionAt.column + static_cast<int>(question.size()) - 5;
  const bool replace = AskYesNo(prog, kReplaceQuestionAt.row, yes, yes + 2);
  window.Close();
  return replace;
}

}  // namespace

CommandOutcome CreateDbaseFile(Program& prog) {
  OutputFiles& files = prog.State<OutputFiles>();
  // A file an earlier run left open (it was stopped before its end) is
  // closed as it stands. Its header is not this run's to report on: the run
  // goes on with a file of its own, and the earlier file may belong to
  // another catalog, so it is neither reported nor deleted here.
  if (files.kit && files.handle != 0) (void)files.kit->CloseDbfUpdatingHeader(files.handle);
  const std::string dosName = WithDefaultExtension(prog.state.CatalogStem, ".DBF");
  if (!MayReplaceDbaseFile(prog, dosName)) {
    // Kept: the run ends as after a dBase problem, with nothing written.
    prog.state.Activity = Activity::kMakeEntries;
    return CommandOutcome::Restart(kStageD);
  }
  Platform& platform = prog.platform;
  files.kit = std::make_unique<DbaseKit>(prog.files(), [&platform] {
    const CalendarDate d = platform.Today();
    return DbfDate{d.year, d.month, d.day};
  });
  files.handle = 0;
  files.fieldNumber.fill(0);
  files.buffer = " ";
  files.recordNumber = 1;

  // The catalog's stem: the kit adds ".DBF". (The name with ".DAT" is the
  // entry file itself.)
  int status = files.kit->CreateDbf(files.handle, prog.state.CatalogStem);
  if (status != 0) return DbaseError(prog, kStepOpen, status, 0);
  files.utf8 = prog.format.IsUtf8();
  if (files.utf8) {
    status = files.kit->DbfSetLanguage(files.handle, kDbfLanguageNotSaid);
    if (status != 0) return DbaseError(prog, kStepOpen, status, 0);
  }
  const std::array<std::string, kLineCount + 1> names = DistinctFieldNames(prog);
  for (int j = 1; j <= kLineCount; ++j) {
    const int width = prog.store.LineWidth(j);
    if (width == 0) continue;
    int field = 0;
    status = files.kit->DbfDefineField(files.handle, field, names[static_cast<size_t>(j)], "C", width, 0);
    if (status != 0) return DbaseError(prog, kStepDefine, status, j);
    files.fieldNumber[static_cast<size_t>(j)] = field;
    files.buffer.append(static_cast<size_t>(width), ' ');
  }
  status = files.kit->DbfEndDefinition(files.handle);
  if (status != 0) return DbaseError(prog, kStepEndDefinition, status, 0);
  files.dbaseWritten.insert(prog.files().HostPath(dosName));
  return CommandOutcome::GoOn();
}

CommandOutcome AppendDbaseRecord(Program& prog) {
  OutputFiles& files = prog.State<OutputFiles>();
  if (!files.kit) return DbaseError(prog, kStepPut, kKitHandleNotOpen, 0);
  const ItemTexts items = EntryItemTexts(prog);
  for (int j = 1; j <= kLineCount; ++j) {
    if (prog.store.LineWidth(j) == 0) continue;
    const int status = files.kit->DbfPutField(files.handle, files.fieldNumber[static_cast<size_t>(j)], "",
                                              items[static_cast<size_t>(j)], files.buffer);
    if (status != 0) return DbaseError(prog, kStepPut, status, j);
  }
  const int status = files.kit->DbfWriteRecord(files.handle, files.recordNumber, files.buffer);
  if (status != 0) return DbaseError(prog, kStepWrite, status, 0);
  files.recordNumber += 1;
  return CommandOutcome::GoOn();
}

CommandOutcome CloseDbaseFile(Program& prog) {
  OutputFiles& files = prog.State<OutputFiles>();
  if (!files.kit) return CommandOutcome::GoOn();  // nothing open (an earlier error closed it)
  const int status = files.kit->CloseDbfUpdatingHeader(files.handle);
  files.kit.reset();
  files.handle = 0;
  if (status != 0) return DbaseError(prog, kStepClose, status, 0);
  // The .CPG that says the file's text is UTF-8, or for a CP437 file the
  // removal of one left from a UTF-8 export; a failure there is a failure
  // of the file's close.
  try {
    const std::string dbfName = WithDefaultExtension(prog.state.CatalogStem, ".DBF");
    if (files.utf8)
      WriteCpgFile(prog.files(), dbfName, "UTF-8");
    else
      RemoveStaleCpgFile(prog.files(), dbfName);
  } catch (const RuntimeFailure& f) {
    return DbaseError(prog, kStepClose, KitStatusForFailure(f.error()), 0);
  }
  return CommandOutcome::GoOn();
}

}  // namespace zeb
