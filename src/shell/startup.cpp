#include "shell/startup.h"

#include "platform/catalog_lock.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/help.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace zeb {

namespace {

// Where the start-up messages print.
constexpr ScreenPoint kBadNameAt{9, 14};  // a catalog name that cannot be used, and the default taken
constexpr ScreenPoint kBadNameDefaultAt{11, 14};
constexpr ScreenPoint kShortFileAt{9, 10};  // an entry file shorter than its count: the rows and the key prompt
constexpr ScreenPoint kShortFileCountAt{10, 10};
constexpr ScreenPoint kShortFileCutAt{11, 10};
constexpr ScreenPoint kShortFileKeyAt{12, 10};
constexpr ScreenPoint kRecoveryAt{10, 10};  // what became of an interrupted change, and advice
constexpr ScreenPoint kRecoveryAdviceAt{11, 10};
constexpr ScreenPoint kRecoveryKeyAt{12, 10};
constexpr ScreenPoint kSetAsideAt{11, 10};  // a damaged journal: where it went, then the advice and the key
constexpr ScreenPoint kSetAsideAdviceAt{12, 10};
constexpr ScreenPoint kSetAsideKeyAt{13, 10};
constexpr ScreenPoint kInUseAt{9, 10};  // a catalog another process holds: who, and the choices
constexpr ScreenPoint kInUseByAt{10, 10};
constexpr ScreenPoint kInUseChoicesAt{12, 10};
constexpr ScreenPoint kInUseWhyAt{11, 10};
constexpr ScreenPoint kInUseKeyAt{12, 10};
constexpr ScreenPoint kAccessCodePromptAt{12, 10};  // a new access code: the prompt and the digits typed
constexpr ScreenPoint kAccessCodeTypedAt{12, 36};


void ShowBadName(Program& prog, const std::string& name) {
  ScopedWindow window(prog.platform, prog.windows, kStandardWindow);
  PrintAt(prog.platform, kBadNameAt, " Catalog name is set to: " + name, 7);
  PrintAt(prog.platform, kBadNameDefaultAt, " Error in catalog name - setting to default of CATALOG ", 7);
  prog.platform.WaitTicks(100);
}

// An entry file shorter than its count has lost entries: the user is told
// once for each catalog the program opens, before the entries are used.
void ShowShortEntryFile(Program& prog) {
  const CatalogStore& store = prog.store;
  ShellState& st = prog.state;
  const EntryNumber count = store.EntryCount(), held = store.EntriesInFile();
  const bool cutEntry = store.EndsInsideEntry() && held < count;
  if (held >= count) {
    if (st.shortEntryFileTold == st.CatalogName) st.shortEntryFileTold.clear();
    return;
  }
  if (st.shortEntryFileTold == st.CatalogName) return;
  st.shortEntryFileTold = st.CatalogName;
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kShortFileAt, "The entry file " + st.CatalogName, 7);
  PrintAt(p, kShortFileCountAt, "holds " + BasicStr(held).substr(1) + " of the " + BasicStr(count).substr(1) +
                         " entries its header counts.", 7);
  if (cutEntry) PrintAt(p, kShortFileCutAt, "It ends inside entry " + BasicStr(held + 1).substr(1) + ".", 7);
  PrintAt(p, kShortFileKeyAt, "Push any key... ", 7);
  WaitForKeyOrClick(p);
  (void)p.ReadKey();  // takes the key the wait saw: any key goes on
}

// Plays back the journal an interrupted change left beside the catalog,
// before any of its files is read, and says so once. A journal that cannot
// be played back (damaged, or not the catalog's) is set aside and the
// catalog opens as it stands, its indexes to be made anew.
void RecoverCatalog(Program& prog, const std::string& stem) {
  // Imports from the shell (zebdb) that were interrupted beside it go too:
  // their catalogs may never be opened.
  UndoInterruptedImports(prog.files(), stem);
  const JournalRecovery r = RecoverJournal(prog.files(), stem);
  if (r != JournalRecovery::kUndone && r != JournalRecovery::kFailed && r != JournalRecovery::kSetAside) return;
  ScopedWindow window(prog.platform, prog.windows, kStandardWindow);
  ScreenPoint key = kRecoveryKeyAt;
  if (r == JournalRecovery::kUndone) {
    PrintAt(prog.platform, kRecoveryAt, "The last change to " + stem + " was interrupted and has been undone.", 7);
  } else if (r == JournalRecovery::kSetAside) {
    PrintAt(prog.platform, kRecoveryAt, "The last change to " + stem + " was interrupted and could not be undone.", 7);
    PrintAt(prog.platform, kSetAsideAt,
            "Its journal is set aside as " + stem + std::string(kSetAsideJournalSuffix) + ".", 7);
    PrintAt(prog.platform, kSetAsideAdviceAt, "Check the catalog and make new indexes.", 7);
    key = kSetAsideKeyAt;
    prog.state.journalFailed = true;
  } else {
    PrintAt(prog.platform, kRecoveryAt, "The last change to " + stem + " was interrupted and could not be undone.", 7);
    PrintAt(prog.platform, kRecoveryAdviceAt, "Check the catalog and make new indexes.", 7);
    prog.state.journalFailed = true;
  }
  prog.platform.screen().SetCursor(-1, key.row, key.column);
  WaitAnyKey(prog.platform, 7);
}

// The choices offered for a catalog another process holds, with the
// columns of their texts on the choices row (a left click there chooses).
enum class InUseChoice { kReadOnly, kChooseAnother, kEnd };
constexpr const char* kInUseChoices = "R - Read only     C - Choose another catalog     E - End";
struct InUseClick {
  int first, last;  // columns
  InUseChoice choice;
};
constexpr InUseClick kInUseClicks[] = {
    {kInUseChoicesAt.column, kInUseChoicesAt.column + 12, InUseChoice::kReadOnly},
    {kInUseChoicesAt.column + 18, kInUseChoicesAt.column + 43, InUseChoice::kChooseAnother},
    {kInUseChoicesAt.column + 49, kInUseChoicesAt.column + 55, InUseChoice::kEnd},
};

// Says that another process holds the catalog and asks what to do: R (or
// a click on its text) opens it read only, C goes to the catalog
// selection, E, Esc or the right button end the program.
InUseChoice AskAboutCatalogInUse(Program& prog, const std::string& stem, const LockHolder& holder) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kInUseAt, "The catalog " + stem + " is in use by", 7);
  PrintAt(p, kInUseByAt, DescribeLockHolder(holder) + ".", 7);
  PrintAt(p, kInUseChoicesAt, kInUseChoices, 7);
  p.screen().SetCursor(-1, kInUseChoicesAt.row, kInUseChoicesAt.column);
  ClearMousePresses(p);
  for (;;) {
    const Key key = ReadKey(prog);
    if (!key.empty()) {
      if (IsChar(key, kKeyEsc)) return InUseChoice::kEnd;
      switch (key.code()) {
        case 'R': case 'r': return InUseChoice::kReadOnly;
        case 'C': case 'c': return InUseChoice::kChooseAnother;
        case 'E': case 'e': return InUseChoice::kEnd;
        default: continue;
      }
    }
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(p, kRightButton, status, presses, x, y);
    if (presses > 0) return InUseChoice::kEnd;
    MouseButtonPress(p, kLeftButton, status, presses, x, y);
    if (presses > 0 && y / 8 + 1 == kInUseChoicesAt.row) {
      const int column = x / 8 + 1;
      for (const InUseClick& c : kInUseClicks)
        if (column >= c.first && column <= c.last) return c.choice;
    }
    if (presses == 0) p.IdleWait();
  }
}

// Takes the lock of the catalog the set-up opens, keeping the one it holds
// when the catalog is the same. When another process holds it, the user
// opens it read only (nothing is saved or changed, as in restricted mode),
// chooses another catalog (the set-up again) or ends the program. A catalog
// where no lock can be made (a read-only directory) opens unlocked: no
// change can be made there anyway.
CommandOutcome HoldCatalog(Program& prog) {
  ShellState& st = prog.state;
  const std::string path = CatalogLockPath(prog.files(), st.CatalogStem);
  if (prog.catalogLock.held() && prog.catalogLock.path() == path) return CommandOutcome::GoOn();
  if (st.catalogReadOnly && ReadOnlyCatalog() == path) return CommandOutcome::GoOn();
  prog.catalogLock.Release();
  EndCatalogReadOnly(prog);
  LockAttempt attempt = TryLockCatalog(path, LockMode::kExclusive);
  if (attempt.status != LockStatus::kBusy) {
    prog.catalogLock = std::move(attempt.lock);
    return CommandOutcome::GoOn();
  }
  switch (AskAboutCatalogInUse(prog, st.CatalogStem, attempt.holder)) {
    case InUseChoice::kReadOnly:
      st.catalogReadOnly = true;
      st.Restricted = 1;
      SetReadOnlyCatalog(path);
      return CommandOutcome::GoOn();
    case InUseChoice::kChooseAnother: return ChooseCatalogAndRestart(prog);
    case InUseChoice::kEnd: break;
  }
  EndTheProgram(prog);
}

void SetFileNames(Program& prog, const std::string& name) {
  ShellState& st = prog.state;
  st.MacroFileName = name + ".MCR";
  st.MemoFileName = name + ".MEM";
  st.CatalogStem = CatalogStemOf(name);
  st.FormatFileName = st.CatalogStem + ".SET";
  st.CatalogName = st.CatalogStem + ".DAT";
}

}  // namespace

void EndCatalogReadOnly(Program& prog) {
  ShellState& st = prog.state;
  if (!st.catalogReadOnly) return;
  st.catalogReadOnly = false;
  st.Restricted = st.accessRestricted;
  SetReadOnlyCatalog("");
}

bool TakeCatalogForChange(Program& prog, const std::string& stem, CatalogLock& lock) {
  lock.Release();
  const std::string path = CatalogLockPath(prog.files(), stem);
  if (prog.catalogLock.held() && prog.catalogLock.path() == path) return true;
  LockAttempt attempt = TryLockCatalog(path, LockMode::kExclusive);
  if (attempt.status != LockStatus::kBusy) {
    lock = std::move(attempt.lock);
    return true;
  }
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kInUseAt, "The catalog " + stem + " is in use by", 7);
  PrintAt(p, kInUseByAt, DescribeLockHolder(attempt.holder) + ".", 7);
  PrintAt(p, kInUseWhyAt, "It cannot be changed while that program has it.", 7);
  p.screen().SetCursor(-1, kInUseKeyAt.row, kInUseKeyAt.column);
  WaitAnyKey(p, 7);
  return false;
}

std::string CatalogStemOf(const std::string& name) {
  std::string stem = name.substr(0, name.find(' '));
  return stem.substr(0, stem.find('.'));
}

std::string CatalogNameFromSettings(const std::string& text, int marker, bool& badName) {
  std::string name = TrimRight(text);
  badName = false;
  if (marker != kCatalogNameStored) name = "CATALOG";
  if (name.empty() || name.find(' ') != std::string::npos || ValidFileName(name + ".MCR") == 0) {
    badName = true;
  }
  return name;
}

CommandOutcome StartUpSetUp(Program& prog, int stage) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  // Windows a restart or the error trap left open go with the redrawn screen.
  prog.windows.Reset();
  if (stage <= kStageA) st.Destination = Destination::kMonitor;
  if (stage <= kStageB) {
    p.screen().SetActivePage(0);
    p.screen().SetVisualPage(0);
  }
  if (stage <= kStageC) {
    st.Activity = Activity::kMainScreen;
    if (prog.modules.resetSearch) prog.modules.resetSearch(prog);
  }
  if (stage <= kStageD) {
    if (prog.modules.setDestinationLabel) prog.modules.setDestinationLabel(prog);
    Keyboard& kb = p.keyboard();
    for (int n = 1; n <= 7; ++n) kb.SetFunctionKey(n, kKeyF1 - 1 + n);
    kb.SetFunctionKey(8, kKeyF8);
    kb.SetFunctionKey(9, kKeyF9);
    kb.SetFunctionKey(10, kKeyEsc);
  }
  // Stage E, the set-up proper.
  if (prog.modules.clearForm) prog.modules.clearForm(prog);
  prog.settings.Close();
  prog.settings.Open(prog.files());
  SettingsRecord r1 = prog.settings.Read(kSettingsColourRecord);
  int scheme = r1.Number(kColourSettingNumber) - 1;
  if (scheme <= 0) scheme = 0;
  st.colours = ColoursForScheme(scheme);
  if (scheme == 0) MouseTextCursor(p, -2, -2);
  else MouseTextCursor(p, 0, 4);
  r1.SetNumber(kSetUpMarkNumber, 0);
  prog.settings.Write(kSettingsColourRecord, r1);
  st.BeepOn = prog.settings.Read(kSettingsBeepRecord).Number(kBeepFlagNumber) == 1 ? 1 : 0;

  SettingsRecord r2 = prog.settings.Read(kSettingsCatalogRecord);
  if (!st.CommandLine.empty()) {
    r2.SetName(st.CommandLine);
    prog.settings.Write(kSettingsCatalogRecord, r2);
    st.CommandLine.clear();
  }
  bool bad = false;
  std::string name = CatalogNameFromSettings(r2.Name(), r2.Marker(), bad);
  if (bad) {
    ShowBadName(prog, name);
    name = "CATALOG";
  }
  SetFileNames(prog, name);
  if (const CommandOutcome held = HoldCatalog(prog); held.Restarts()) return held;
  // The journal of a catalog open read only is its holder's, perhaps of a
  // change under way: it is left alone.
  if (!st.catalogReadOnly) RecoverCatalog(prog, st.CatalogStem);

  prog.format.CloseFormatFile();
  prog.format.OpenFormatFile(prog.files(), st.CatalogStem);
  prog.format.LoadLineRules();
  prog.store.CloseEntryFile();
  prog.store.OpenEntryFile(prog.files(), st.CatalogStem);
  ShowShortEntryFile(prog);
  prog.format.LoadSettings();
  // A UTF-8 catalog takes typed and pasted characters as they are, on the
  // form as in its fields; a CP437 catalog's keyboard folds them as before.
  prog.platform.backend().SetKeepUnicode(prog.format.IsUtf8());
  st.ReportFormatName = prog.format.ReportFormatName;
  if (prog.modules.loadReportFormat) prog.modules.loadReportFormat(prog);
  if (prog.modules.loadMacros) prog.modules.loadMacros(prog);

  prog.settings.Close();
  prog.settings.Open(prog.files());
  SetFileNames(prog, name);
  if (prog.modules.openIndexes) {
    if (const CommandOutcome opened = prog.modules.openIndexes(prog); opened.Restarts()) return opened;
  }
  prog.format.CloseFormatFile();
  prog.format.OpenFormatFile(prog.files(), st.CatalogStem);
  prog.format.LoadSortState();

  return DrawMainScreen(prog);
}

void ErrorTrap(Program& prog, int error, const std::string& words) {
  Platform& p = prog.platform;
  prog.state.problemWords = words;
  p.screen().SetActivePage(0);
  p.screen().SetVisualPage(0);
  ScopedWindow window(p, prog.windows, kStandardWindow);
  if (prog.modules.problemReport) {
    try {
      prog.modules.problemReport(prog, error);
    } catch (const RuntimeFailure& f) {
      // The report itself failed (its help file missing, say): nothing is
      // left to report with, so the program ends and says why.
      prog.state.endMessage = "a problem (error " + std::to_string(error) +
                              (words.empty() ? "" : ": " + words) + ") could not be reported: " + f.what();
      prog.state.problemWords.clear();
      prog.CloseAllFiles();
      throw EndProgram{};
    } catch (...) {
      prog.state.problemWords.clear();
      throw;
    }
  }
  prog.state.problemWords.clear();
}

void SetAccessCode(Program& prog) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kMiddleWindow);
  PrintAt(prog.platform, kAccessCodePromptAt, "Enter three digit number: ", 7);
  std::string code;
  int column = kAccessCodeTypedAt.column;
  for (int i = 0; i < 3; ++i) {
    const Key k = WaitKey(prog);
    const char c = k.IsCommandChar() ? static_cast<char>(k.code()) : ' ';
    code += c;
    PrintAt(prog.platform, kAccessCodeTypedAt.row, column++, std::string(1, c), 7);
  }
  WaitKey(prog);
  // The number the three characters read as; a non-digit ends it.
  int value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  prog.settings.Open(prog.files());
  SettingsRecord r3 = prog.settings.Read(kSettingsAccessCodeRecord);
  r3.SetNumber(kAccessCodeNumber, value);
  prog.settings.Write(kSettingsAccessCodeRecord, r3);
  prog.state.accessCode = value;
  prog.state.accessRestricted = (value > 250 && value < 500) ? 1 : 0;
  prog.state.Restricted = prog.state.catalogReadOnly ? 1 : prog.state.accessRestricted;
}

namespace {

// Runs the error trap for a failure; the set-up then restarts at stage B.
// False when the program ended.
bool TrapFailure(Program& prog, const RuntimeFailure& failure, int& stage) {
  stage = kStageB;
  try {
    ErrorTrap(prog, failure.error(), failure.shown());
  } catch (const EndProgram&) {
    prog.CloseAllFiles();
    return false;
  }
  return true;
}

}  // namespace

void ProgramStart(Program& prog, const std::string& commandLine) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  st.CommandLine = commandLine;
  int stage = kStageA;
  try {
    st.MousePresent = MouseReset(p);
    if (prog.modules.titleScreen) {
      int code = 1007;
      prog.modules.titleScreen(prog, code);
    }
  } catch (const EndProgram&) {
    prog.CloseAllFiles();
    return;
  } catch (const RuntimeFailure& f) {
    // The title screen could not load the menu texts (no help file can be
    // found): after the problem report the program goes on with the menu
    // texts built into it, so that its menus still work.
    if (!TrapFailure(prog, f, stage)) return;
    if (st.menuTexts[0][0].empty()) LoadShippedMenuTexts(prog);
  }
  try {
    prog.settings.Open(prog.files());
    st.accessCode = prog.settings.Read(kSettingsAccessCodeRecord).Number(kAccessCodeNumber);
    st.makeItem3 = st.menuTexts[3][0];
    st.makeItem4 = st.menuTexts[4][0];
    int result = st.accessCode;
    if (prog.modules.titleScreen) prog.modules.titleScreen(prog, result);
    else result = 0;
    st.Restricted = result;
    st.accessRestricted = result;
    if (prog.modules.fillMenuColours) prog.modules.fillMenuColours(prog);
    if (st.MousePresent) MouseSpeed(p, 10);
  } catch (const EndProgram&) {
    prog.CloseAllFiles();
    return;
  } catch (const RuntimeFailure& f) {
    if (!TrapFailure(prog, f, stage)) return;
  }
  for (;;) {
    try {
      if (const CommandOutcome setUp = StartUpSetUp(prog, stage); setUp.Restarts()) {
        stage = setUp.RestartStage();
        continue;
      }
      stage = MainLoop(prog);
    } catch (const EndProgram&) {
      prog.CloseAllFiles();
      return;
    } catch (const RuntimeFailure& f) {
      if (!TrapFailure(prog, f, stage)) return;
    }
  }
}

CommandOutcome ChooseCatalogAndRestart(Program& prog) {
  int stage = kStageB;
  auto select = prog.modules.menuActions.find(MenuItem::kSelectCatalog);
  if (select != prog.modules.menuActions.end() && select->second) {
    const CommandOutcome chosen = select->second(prog);
    if (chosen.Restarts()) stage = chosen.RestartStage();
  }
  return CommandOutcome::Restart(stage);
}

}  // namespace zeb
