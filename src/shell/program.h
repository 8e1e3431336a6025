// The program-wide state and the objects every screen works on.
//
// One Program object holds the shared state (ShellState), the catalog store,
// the catalog format, the window stack and the settings file, and refers to
// the platform. Every module takes it by reference; there are no globals, so
// a test can run several programs side by side.
//
// Control flow: one key loop, MainLoop, waits for keys between commands; it
// is started by ProgramStart alone and never calls itself. A command (a
// menu item, a key) returns a CommandOutcome: go on reading keys, or run
// the start-up set-up again from a stage. A run (a search, a listing ...)
// is an object the loop owns and resumes (runs(), shell/run.h). The end of the
// program (EndProgram) and any RuntimeFailure (the error trap) are
// exceptions caught by ProgramStart; nothing else leaves a command by an
// exception.
#pragma once

#include <array>
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "lowlevel/lowlevel.h"
#include "platform/catalog_lock.h"
#include "platform/platform.h"
#include "shell/settings_file.h"
#include "shell/windows.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;
class RunSlot;

// The colour roles of the current scheme.
struct Colours {
  int text = 7;        // text foreground
  int background = 0;  // background
  int accent = 7;      // accent foreground
  int field = 0;       // entry-field background
  int menuBar = 7;     // menu-bar background
  int line = 7;        // line and bar foreground
  int memoFlag = 7;    // memo-flag background
};

// The roles of scheme 0 to 4 (a scheme outside that range is scheme 0).
Colours ColoursForScheme(int scheme);

// Stages of the start-up set-up.
enum Stage : int { kStageA = 1, kStageB, kStageC, kStageD, kStageE };

// What a command leaves the key loop to do next: go on reading keys with
// the screen as it is, or run the start-up set-up again from a stage (which
// redraws the whole screen). Menu items and keys return it.
class [[nodiscard]] CommandOutcome {
 public:
  static constexpr CommandOutcome GoOn() { return CommandOutcome(0); }
  static constexpr CommandOutcome Restart(int stage) { return CommandOutcome(stage); }
  constexpr bool Restarts() const { return stage_ != 0; }
  constexpr int RestartStage() const { return stage_; }
  constexpr bool operator==(const CommandOutcome&) const = default;

 private:
  explicit constexpr CommandOutcome(int stage) : stage_(stage) {}
  int stage_;
};

// Ends the program: all files are closed and control returns to the caller
// of ProgramStart.
struct EndProgram {};

// What the user is doing, shown as the activity label of row 2. The values
// are the activity numbers the label table and the Continue command go by.
enum class Activity : int {
  kMakeEntries = 0,
  kEdit = 1,
  kUtility = 2,
  kIndexing = 3,
  kAlphaListing = 4,
  kSearch = 5,  // a sequential search in progress, and after it ended
  kAlphaSearch = 6,
  kListing = 7,  // an indexed search in progress
  kFindDeleted = 8,
  kGlobalSearch = 9,
  kQuickView = 11,
  kMainScreen = 13,
};
// The form holds a new entry (Main Screen and Make Entries).
constexpr bool IsNewEntryActivity(Activity a) { return a == Activity::kMainScreen || a == Activity::kMakeEntries; }
// The user works on the form itself (Make Entries, Edit, the main screen),
// not in a utility, a search, a listing or Quick View.
constexpr bool IsFormActivity(Activity a) { return IsNewEntryActivity(a) || a == Activity::kEdit; }
// The listings and searches (activities 4 to 9).
constexpr bool IsSearchOrListing(Activity a) {
  switch (a) {
    case Activity::kAlphaListing:
    case Activity::kSearch:
    case Activity::kAlphaSearch:
    case Activity::kListing:
    case Activity::kFindDeleted:
    case Activity::kGlobalSearch:
      return true;
    case Activity::kMakeEntries:
    case Activity::kEdit:
    case Activity::kUtility:
    case Activity::kIndexing:
    case Activity::kQuickView:
    case Activity::kMainScreen:
      return false;
  }
  return false;
}
// The runs that walk a line's index: the alphabetical listing and the
// indexed searches (activities 4, 6 and 7).
constexpr bool IsIndexWalk(Activity a) {
  return a == Activity::kAlphaListing || a == Activity::kAlphaSearch || a == Activity::kListing;
}
// A run whose output an index error ends: a listing, a search, or the Quick
// View list being filled or shown. The main screen is none, so an index
// error of a save there ends no output.
constexpr bool IsOutputActivity(Activity a) { return IsSearchOrListing(a) || a == Activity::kQuickView; }

// Where reports, listings and searches send the entries they pass. The
// values are the destination numbers of the Send To selector (1 to 7).
enum class Destination : int {
  kMonitor = 1,
  kPrinterContinuous = 2,
  kPrinterSingle = 3,
  kAscii = 4,
  kDbase = 5,
  kQuickView = 6,
  kLabels = 7,
};
constexpr int DestinationNumber(Destination d) { return static_cast<int>(d); }
// The destination of a number; any number outside 1..7 is the monitor.
constexpr Destination DestinationOf(int number) {
  return number >= 1 && number <= 7 ? static_cast<Destination>(number) : Destination::kMonitor;
}

// Menu texts: item k (0 to 15) of menu m (0 to 7); item 0 is the title.
using MenuTexts = std::array<std::array<std::string, 8>, 16>;

// The items of the menu dispatch, named after what they do. A value holds
// the menu (0 Make entries, 1 Edit, 2 Search, 3 Utilities, 4 Reports,
// 5 eXit, 6 Help) times 16 plus the item's number in it.
enum class MenuItem : int {
  kSaveEntry = 0 * 16 + 1,
  kCopyEntryByNumber = 0 * 16 + 3,
  kCopyPreviousEntry = 0 * 16 + 4,
  kNewEntry = 0 * 16 + 6,
  kBlankForm = 0 * 16 + 8,
  kEditByNumber = 1 * 16 + 1,
  kPreviousEntry = 1 * 16 + 3,
  kNextEntry = 1 * 16 + 4,
  kToggleDeleted = 1 * 16 + 6,
  kEditSave = 1 * 16 + 7,
  kEraseMemo = 1 * 16 + 8,
  kEditStore = 1 * 16 + 10,
  kListing = 2 * 16 + 1,
  kAlphabeticalListing = 2 * 16 + 2,
  kSearchByExample = 2 * 16 + 4,
  kIndexedSearch = 2 * 16 + 5,
  kFindDeleted = 2 * 16 + 6,
  kGlobalSearch = 2 * 16 + 7,
  kStartingPoint = 2 * 16 + 9,
  kCase = 2 * 16 + 10,
  kSearchSave = 2 * 16 + 13,
  kContinueActivity = 2 * 16 + 14,
  kCatalogCopy = 3 * 16 + 1,
  kDbaseImport = 3 * 16 + 2,
  kMakeIndexes = 3 * 16 + 4,
  kSort = 3 * 16 + 5,
  kReserveSpace = 3 * 16 + 6,
  kEliminateDeleted = 3 * 16 + 7,
  kFormatSetup = 3 * 16 + 9,
  kMacroEditor = 3 * 16 + 10,
  kAccessCode = 3 * 16 + 11,
  kColourSettings = 3 * 16 + 12,
  kDeleteCatalog = 3 * 16 + 14,
  kSelectCatalog = 3 * 16 + 15,
  kSendTo = 4 * 16 + 1,
  kPageLength = 4 * 16 + 2,
  kDashedLine = 4 * 16 + 3,
  kColumnHeadings = 4 * 16 + 4,
  kLockTopLine = 4 * 16 + 5,
  kReportEditor = 4 * 16 + 7,
  kDeleteReportFormat = 4 * 16 + 8,
  kReportFormat = 4 * 16 + 9,
  kEndProgram = 5 * 16 + 1,
  kDosShell = 5 * 16 + 3,
  kBackup = 5 * 16 + 4,
};
// The menus of the menu bar by their number (MenuItem, the menu texts,
// OpenMenu), and what the pull-down menu gives when it was left without a
// choice (Esc).
constexpr int kMakeEntriesMenu = 0, kEditMenu = 1, kSearchMenu = 2, kUtilitiesMenu = 3, kReportsMenu = 4,
              kExitMenu = 5, kHelpMenu = 6;
constexpr int kNoMenuChosen = 7;
constexpr MenuItem MenuItemOf(int menu, int item) { return static_cast<MenuItem>(menu * 16 + item); }
constexpr int MenuOf(MenuItem i) { return static_cast<int>(i) / 16; }
constexpr int ItemOf(MenuItem i) { return static_cast<int>(i) % 16; }

struct ShellState {
  // The catalog's journal could not be played back: opening the indexes
  // shows their status window, which sends the user to Make new indexes.
  bool journalFailed = false;
  std::string CatalogName;       // during the set-up: stem + ".DAT"
  std::string CatalogStem;       // the name up to its first "."
  std::string FormatFileName;    // stem + ".SET"
  std::string MemoFileName;      // name + ".MEM"
  std::string MacroFileName;     // name + ".MCR"
  std::string ReportFormatName;  // the current report format
  Colours colours;
  std::array<int, 11> MenuColours{};
  int MousePresent = 0;
  int Restricted = 0;            // 1: nothing is saved (the access code, or a catalog open read only)
  int accessRestricted = 0;      // what the access code alone gives Restricted
  // The catalog is open read only: another process holds it, and the user
  // chose to look at it without changing it (Restricted is 1 meanwhile).
  bool catalogReadOnly = false;
  int BeepOn = 0;
  zeb::Activity Activity = zeb::Activity::kMainScreen;
  zeb::Destination Destination = zeb::Destination::kMonitor;
  double CursorRow = 3;
  double CursorColumn = 16;
  std::string CommandLine;  // consumed by the first set-up

  MenuTexts menuTexts;
  // Copies of Make entries items 3 and 4, restored when the report
  // settings rebuild the menu texts.
  std::string makeItem3, makeItem4;
  int accessCode = 0;
  // The entry form's insert mode, shown as " INS " on the status rule.
  bool insertMode = false;
  // Entries in the Quick View list; the key bar leaves out some keys then.
  int quickViewCount = 0;
  // Caps Lock and Num Lock as last shown on row 25.
  bool capsShown = false, numShown = false;
  // The column after a number on the menu bar row that overflowed its
  // picture (0 when none did): what a later, shorter text there does not
  // cover is blanked.
  int overflowEnd = 0;
  // The first help-file line of the help page last shown.
  int helpFirstLine = 0;
  // Why the program ended, when it ended on a failure it could not report.
  std::string endMessage;
  // The words of the failure the error trap is reporting, for the problem
  // report to show beside its number (RuntimeFailure::shown: the first line
  // a failing printer program wrote, say); empty for most failures.
  std::string problemWords;
  std::string shortEntryFileTold;  // the entry file last said to hold fewer entries than its count
};

// A menu item's action: a command that returns its CommandOutcome, or one that
// always goes on (a function returning nothing).
class MenuAction {
 public:
  MenuAction() = default;
  template <class F>
    requires std::is_invocable_r_v<CommandOutcome, F&, Program&>
  MenuAction(F f) : run_(std::move(f)) {}
  template <class F>
    requires std::is_void_v<std::invoke_result_t<F&, Program&>>
  MenuAction(F f) : run_([f = std::move(f)](Program& prog) mutable {
                      f(prog);
                      return CommandOutcome::GoOn();
                    }) {}
  explicit operator bool() const { return static_cast<bool>(run_); }
  CommandOutcome operator()(Program& prog) const { return run_(prog); }

 private:
  std::function<CommandOutcome(Program&)> run_;
};

// The menu dispatch table: the menu items carried out by other modules.
// Each item has one installer: a second action for the same item would
// overwrite the first in silence, so it is a fault (asserted).
class MenuActions {
 public:
  using Map = std::map<MenuItem, MenuAction>;
  // One item's action, as an installer sets it.
  class Slot {
   public:
    explicit Slot(MenuAction& action) : action_(action) {}
    Slot& operator=(MenuAction action) {
      assert(!action_ && "a menu item has one installer");
      action_ = std::move(action);
      return *this;
    }
    explicit operator bool() const { return static_cast<bool>(action_); }
    CommandOutcome operator()(Program& prog) const { return action_(prog); }

   private:
    MenuAction& action_;
  };
  Slot operator[](MenuItem item) { return Slot(actions_[item]); }
  Map::const_iterator find(MenuItem item) const { return actions_.find(item); }
  Map::const_iterator end() const { return actions_.end(); }
  size_t count(MenuItem item) const { return actions_.count(item); }
  const MenuAction& at(MenuItem item) const { return actions_.at(item); }

 private:
  Map actions_;
};

// What the index error handling (index/) leaves to the searches and the
// report output (search/, which sets them when it is installed); each hook
// is optional.
struct IndexErrorHooks {
  // At an end of the run: the list its destination gathered, presented
  // and browsed (Quick View): what that leaves the key loop to do; no value
  // when the destination gathers none.
  std::function<std::optional<CommandOutcome>(Program&)> presentList;
  std::function<void(Program&)> showTotals;        // running totals on the screen
  std::function<CommandOutcome(Program&)> endOutput;  // ends printer, ASCII and dBase output (a failed dBase close: its restart)
  // The continue prompt that ends an indexed search (activity 7): what the
  // choice leaves the key loop to do.
  std::function<CommandOutcome(Program&)> searchContinuePrompt;
};

// What a command shows once its journaled change is made, since no key is
// waited for inside a change (platform/journal.h): a prompt whose outcome
// the command returns. Empty when there is nothing to show.
using AfterChange = std::function<CommandOutcome(Program&)>;

// The modules the shell calls. Each is optional: a menu item whose module
// is absent does nothing and its menu opens again, as for an item without
// an action; keys whose module is absent are ignored.
struct Modules {
  // ZEBINTRO: 1007 title screen and menu loading, 1005 close before the end,
  // any other value the access code to check (out: 0 full access, 1 restricted).
  std::function<void(Program&, int& code)> titleScreen;
  std::function<void(Program&)> fillMenuColours;           // SETCNF
  std::function<void(Program&)> colourSettings;            // SET
  std::function<void(Program&, int& error)> problemReport;  // PROB
  std::function<void(Program&, int row, int column, int accent, int text)> calculator;  // CALC
  // The key router (set up by app/): a key the shell's own keys leave goes
  // to the active run (a search, listing or Quick View), then to the entry
  // form. Returns what the key's command leaves the loop to do, or no value
  // when neither takes it (the key is then ignored).
  std::function<std::optional<CommandOutcome>(Program&, const Key& key)> routeKey;
  // A click on the entry form: the cursor row and column it asks for
  // (the row above the clicked one, which the form's Down command then
  // moves onto).
  std::function<void(Program&, int cursorRow, int cursorColumn)> entryClick;
  // Shows the current entry when the main screen is drawn in Edit.
  // Its outcome: a load abandoned by a waiting Esc sets the shell up again.
  std::function<CommandOutcome(Program&)> showCurrentEntry;
  // Stage E's loads: the report format, the macros, the indexes.
  std::function<void(Program&)> loadReportFormat;
  std::function<void(Program&)> loadMacros;
  // Opening the indexes may refuse the catalog: the set-up again then.
  std::function<CommandOutcome(Program&)> openIndexes;
  // Keeps the indexes true when an entry is saved: called inside the save's
  // change after the entry's record is written, with its number and whether
  // it was a new entry. Empty when done; after an index error, the error's
  // handling, which the save shows once its change is made and whose outcome
  // it returns (the save ends there).
  std::function<AfterChange(Program&, EntryNumber entry, bool newEntry)> updateIndexes;
  // The text of line `line` of the entry last loaded on the form as its
  // record stores it (entry/): the index upkeep on save removes an edited
  // entry's old keys by these texts.
  std::function<std::string(Program&, int line)> loadedStoredText;
  // Every running total and the listed count back to 0 (entry/): the index
  // error handling ends the run that counted them.
  std::function<void(Program&)> resetRunningTotals;
  std::function<void(Program&)> closeIndexes;
  // After a copy or an import into the catalog `stem` (the shell's files
  // closed), inside the change that wrote the entries: builds its indexes
  // anew and switches its sort off (index/). Empty when the build ran its
  // course; a stopped build's warning or error handling otherwise, which the
  // command shows once its change is made and whose outcome it returns;
  // `sortSwitchedOff` tells whether the sort was on and is off now.
  std::function<AfterChange(Program&, const std::string& stem, bool& sortSwitchedOff)> rebuildAfterBulkChange;
  IndexErrorHooks indexErrorHooks;
  // Asked before eXit's End the program ends it: whether work typed on the
  // entry form and not saved keeps the program going. No value when the
  // program may end (nothing unsaved, saved now, or dropped by the user);
  // otherwise what the key loop is to do (the user stays).
  std::function<std::optional<CommandOutcome>(Program&)> beforeEnd;
  // Rebuilds the menu texts that carry the settings of other modules (the
  // report settings, the Sort switch); set up by app/.
  std::function<void(Program&)> rebuildMenuTexts;
  // Sets the destination label (stage D).
  std::function<void(Program&)> setDestinationLabel;
  // Resets the search state (stage C) and clears the form (stage E).
  std::function<void(Program&)> resetSearch;
  std::function<void(Program&)> clearForm;
  // Keys the shell hands on: Ctrl+J totals, Ctrl+P print, PgDn memo,
  // Ctrl+PgDn picture, and Alt keys that no menu takes (macros).
  std::function<void(Program&)> totals;
  std::function<void(Program&)> printEntry;
  std::function<void(Program&)> memo;
  std::function<void(Program&)> picture;
  std::function<bool(Program&, int altScan)> macroKey;
  // The memo editor (memo/), which the entry form's memo command opens: it
  // edits lines[1..] in place and writes its geometry back (memo/qedit.h).
  std::function<void(Program&, std::vector<std::string>& lines, int& width, int& height, int& margin, int& frame,
                     int& colour, int& action)>
      memoEditor;
  // The text of the macro bound to an Alt key (macro/), which the entry
  // form types; no value when no macro is bound to it.
  std::function<std::optional<std::string>(Program&, int altScan)> macroText;
  // The file screens' choice of a report format (files/): on a choice the
  // name is in record 22 of the format file (written through a handle of its
  // own) and in ShellState::ReportFormatName; false when the user left
  // without choosing one.
  std::function<bool(Program&)> chooseReportFormat;
  // The menu dispatch table: the menu items carried out by other modules.
  MenuActions menuActions;
};

class Program {
 public:
  Program(Platform& platform, Modules modules = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform& platform;
  Modules modules;
  ShellState state;
  CatalogStore store;
  CatalogFormat format;
  WindowStack windows;
  SettingsFile settings;
  // The lock on the open catalog, held from the set-up that opens it until
  // another catalog is opened or the program ends (CloseAllFiles keeps it:
  // the set-up closes and reopens the files of the same catalog).
  CatalogLock catalogLock;

  const FileSystem& files() const { return platform.files(); }
  // The character set of the open catalog's text (its format file's record
  // 39, read by the set-up): what the form, the editors, searches and
  // reports ask before they treat a line's bytes as characters.
  TextCharset CatalogCharset() const { return format.Charset; }
  // The active run (a search, listing, Quick View list ...) that the key
  // loop resumes: shell/run.h.
  RunSlot& runs() { return *runs_; }
  // The attribute of a foreground on a background.
  static int Attr(int foreground, int background) { return MakeAttr(foreground, background); }
  int TextAttr() const { return Attr(state.colours.text, state.colours.background); }
  int LineAttr() const { return Attr(state.colours.line, 0); }
  int ReverseAttr() const { return Attr(state.colours.background, state.colours.text); }
  int MenuBarAttr() const { return Attr(0, state.colours.menuBar); }
  // The highlight colour: the accent foreground on black.
  int HighlightAttr() const { return Attr(state.colours.accent, 0); }

  // The beep, when beeps are on.
  void Beep();
  // The warning tune: two short notes, E then C of the third octave.
  void WarningTune();

  // Closes every file the shell holds (settings, format, entry file, and the
  // indexes through their module).
  void CloseAllFiles();

  // The state a subsystem keeps for the whole run (the entry form's cells,
  // the search position, the macros ...), made on first use. The shell does
  // not know these types; each subsystem asks for its own.
  template <class T>
  T& State() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::unique_ptr<RunSlot> runs_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace zeb
