#include "shell/main_screen.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/help.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/run.h"
#include "shell/startup.h"

namespace zeb {

namespace {


constexpr const char* kMenuBarText = "Make entries  Edit  Search  Utilities  Reports  eXit  Help";
// The Alt letters that open the menus, in menu order.
constexpr std::string_view kMenuLetters = "MESURXH";

// Where the main screen prints.
constexpr ScreenPoint kMenuBarAt{1, 1};  // the menu bar and its text
constexpr ScreenPoint kMenuBarTextAt{1, 2};
constexpr ScreenPoint kEntryNumberAt{1, 61};
constexpr ScreenPoint kTopRuleAt{2, 1};  // the double line under the menu bar, and what is printed over it
constexpr int kMenuBarRow = 1;  // the menu titles
constexpr ScreenPoint kActivityRuleAt{2, 50};
constexpr ScreenPoint kSearchingAt{2, 59};
constexpr ScreenPoint kActivityAt{2, 61};
constexpr ScreenPoint kNoFormatAt{12, 20};  // the two rows of the missing format notice
constexpr ScreenPoint kNoFormatHelpAt{13, 20};
constexpr ScreenPoint kBottomRuleAt{24, 1};
constexpr ScreenPoint kDestinationAt{24, 35};
constexpr ScreenPoint kKeyBarAt{25, 1};  // the key bar and its keys
constexpr ScreenPoint kBackKeyAt{25, 1};
constexpr ScreenPoint kForwardKeyAt{25, 9};
constexpr ScreenPoint kCopyKeyAt{25, 17};
constexpr ScreenPoint kDeleteKeyAt{25, 25};
constexpr ScreenPoint kSaveKeyAt{25, 33};
constexpr ScreenPoint kAlphaKeyAt{25, 41};
constexpr ScreenPoint kClearKeyAt{25, 49};
constexpr ScreenPoint kSearchKeyAt{25, 57};
constexpr ScreenPoint kPrintKeyAt{25, 65};
constexpr ScreenPoint kEscKeyAt{25, 73};

}  // namespace

int MenuOfAltKey(int scan) {
  const char letter = AltKeyChar(scan);
  const size_t menu = letter == 0 ? std::string_view::npos : kMenuLetters.find(letter);
  return menu == std::string_view::npos ? -1 : static_cast<int>(menu);
}

std::string DestinationName(Destination destination) {
  static const char* kNames[] = {" MONITOR  ", "PRINTER -C", "PRINTER -S", "ASCII File",
                                 "dBase File", "QUICK VIEW", " LABELS   "};
  return kNames[DestinationNumber(destination) - 1];
}

std::string ActivityLabel(Activity activity) {
  switch (activity) {
    case Activity::kMainScreen: return "   Main Screen   ";
    case Activity::kMakeEntries: return "    Make Entries ";
    case Activity::kEdit: return "    Edit         ";
    case Activity::kUtility: return "    Utility      ";
    case Activity::kIndexing: return "    Indexing     ";
    case Activity::kAlphaListing: return "  Alpha Listing  ";
    case Activity::kSearch: return "    Search       ";
    case Activity::kAlphaSearch: return "  Alpha Search   ";
    case Activity::kListing: return "    Listing      ";
    case Activity::kFindDeleted: return "   Find Deleted  ";
    case Activity::kGlobalSearch: return "  Global Search  ";
    case Activity::kQuickView: return "  Quick View On  ";
  }
  return "";
}

int CatalogLabelColumn(int stemLength) {
  // 37 - length / 2, rounded to the nearest whole number, halves to even.
  return static_cast<int>(std::nearbyint(37.0 - stemLength / 2.0));
}

void DrawBottomRule(Program& prog) { PrintAt(prog.platform, kBottomRuleAt, std::string(80, '\xCD'), prog.LineAttr()); }

void ShowActivity(Program& prog) {
  const ShellState& st = prog.state;
  if (st.Destination != Destination::kQuickView) {
    PrintAt(prog.platform, kActivityRuleAt, std::string(30, '\xCD'), prog.LineAttr());
    PrintAt(prog.platform, kActivityAt, ActivityLabel(st.Activity), prog.LineAttr());
  }
  if (st.Destination != Destination::kMonitor)
    PrintAt(prog.platform, kDestinationAt, FormatText("[\\        \\]", DestinationName(st.Destination)),
          prog.HighlightAttr());
}

void DrawKeyBar(Program& prog) {
  const ShellState& st = prog.state;
  PrintAt(prog.platform, kKeyBarAt, std::string(80, ' '), prog.TextAttr());
  const int bar = prog.MenuBarAttr();
  const bool edit = st.Activity == Activity::kEdit;
  if (st.quickViewCount == 0) {
    PrintAt(prog.platform, kCopyKeyAt, "3 Copy", bar);
    if (edit) PrintAt(prog.platform, kDeleteKeyAt, "4 Del ", bar);
    PrintAt(prog.platform, kAlphaKeyAt, "6 Alph", bar);
    PrintAt(prog.platform, kSearchKeyAt, "8 Srch", bar);
  }
  if (prog.store.CurrentEntry() != 1) PrintAt(prog.platform, kBackKeyAt, "1 Back", bar);
  if (prog.store.CurrentEntry() != prog.store.EntryCount()) PrintAt(prog.platform, kForwardKeyAt, "2 Fwrd", bar);
  PrintAt(prog.platform, kSaveKeyAt, "5 Save", bar);
  PrintAt(prog.platform, kClearKeyAt, "7 Clr ", bar);
  PrintAt(prog.platform, kPrintKeyAt, "^P PRT", bar);
  PrintAt(prog.platform, kEscKeyAt, "10 Esc", bar);
  // The lock indicators were wiped: show them again when next due.
  prog.state.capsShown = prog.state.numShown = false;
}

namespace {

void ShowOnMenuBar(Program& prog, int column, std::string_view text, bool overflowed) {
  PrintAt(prog.platform, {kEntryNumberAt.row, column}, text, prog.TextAttr());
  const int end = column + static_cast<int>(text.size());
  int& overflowEnd = prog.state.overflowEnd;
  if (end < overflowEnd)
    PrintAt(prog.platform, {kEntryNumberAt.row, end}, std::string(static_cast<size_t>(overflowEnd - end), ' '),
            prog.MenuBarAttr());
  overflowEnd = overflowed ? end : 0;
}

}  // namespace

void ShowNumberOnMenuBar(Program& prog, int column, std::string_view picture, double value) {
  const std::string text = FormatNumber(picture, value);
  ShowOnMenuBar(prog, column, text, text.size() > picture.size());
}

void ShowTextOnMenuBar(Program& prog, int column, std::string_view text) { ShowOnMenuBar(prog, column, text, false); }

void ShowEntryNumber(Program& prog, EntryNumber entry) {
  ShowNumberOnMenuBar(prog, kEntryNumberAt.column, " ENTRY: ########,", static_cast<double>(entry));
}

CommandOutcome DrawMainScreen(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  ClearRect(p, kWholeScreen, prog.TextAttr(), -1);
  st.overflowEnd = 0;
  PrintAt(prog.platform, kMenuBarAt, std::string(80, ' '), prog.MenuBarAttr());
  PrintAt(prog.platform, kMenuBarTextAt, kMenuBarText, prog.MenuBarAttr());
  DrawBottomRule(prog);
  PrintAt(prog.platform, kTopRuleAt, std::string(80, '\xCD'), prog.LineAttr());
  const std::string& stem = st.CatalogStem;
  PrintAt(prog.platform, 2, CatalogLabelColumn(static_cast<int>(stem.size())), "\xB5 " + stem + " \xC6", prog.LineAttr());
  DrawForm(prog);
  if (st.insertMode) PrintAt(prog.platform, kFormInsertFlagAt, " INS ", prog.LineAttr());
  if (st.Activity == Activity::kEdit && prog.modules.showCurrentEntry) {
    if (const CommandOutcome shown = prog.modules.showCurrentEntry(prog); shown.Restarts()) return shown;
  }

  const EndCheckResult check = prog.store.RunEndCheck([&](EntryNumber shown) {
    PrintAt(prog.platform, kSearchingAt, FormatNumber(" SEARCHING ########,", static_cast<double>(shown)), prog.MenuBarAttr());
    return !IsChar(ReadKey(prog), kKeyEsc);
  });
  if (check.stopped) EndTheProgram(prog);

  ShowActivity(prog);
  ShowEntryNumber(prog, prog.store.CurrentEntry());
  if (!prog.store.FormatSetUp()) {
    p.screen().SetCursor(-1, 13, 65);
    PrintAt(prog.platform, kNoFormatAt, " No format set up for this catalog name.    ", prog.ReverseAttr());
    PrintAt(prog.platform, kNoFormatHelpAt, " Push ALT-U and select SETUP NEW CAT. FORMAT ", prog.ReverseAttr());
  }
  DrawKeyBar(prog);
  return CommandOutcome::GoOn();
}

void RebuildMenuTexts(Program& prog) {
  ShellState& st = prog.state;
  MenuTexts& t = st.menuTexts;
  auto set = [&](int menu, int item, const std::string& text) {
    t[static_cast<size_t>(item)][static_cast<size_t>(menu)] = text;
  };
  if (IsSearchOrListing(st.Activity)) {
    set(0, 3, "-");
    set(0, 4, "-");
  } else {
    set(0, 3, st.makeItem3);
    set(0, 4, st.makeItem4);
  }
  if (prog.modules.rebuildMenuTexts) prog.modules.rebuildMenuTexts(prog);
  if (st.Restricted == 1) {
    set(0, 1, "-");
    for (int i : {6, 7, 8, 9, 10}) set(1, i, "-");
    for (int i : {12, 13}) set(2, i, "-");
    for (int i = 1; i <= 11; ++i) set(3, i, "-");
    set(3, 14, "-");
    for (int i : {6, 8}) set(4, i, "-");
  }
  if (st.catalogReadOnly) {
    // Read only: the report settings stored in the catalog stay as they are.
    set(1, 8, "-");
    set(2, 10, "-");
    for (int i : {2, 3, 4, 5, 9}) set(4, i, "-");
  }
}

[[noreturn]] void EndTheProgram(Program& prog) {
  if (prog.modules.titleScreen) {
    int code = 1005;
    prog.modules.titleScreen(prog, code);
  }
  prog.CloseAllFiles();
  throw EndProgram{};
}

namespace {

// The items that are not carried out in restricted mode.
bool FullAccessOnly(MenuItem choice) {
  switch (choice) {
    case MenuItem::kSaveEntry:
    case MenuItem::kEditSave:
    case MenuItem::kEditStore:
    case MenuItem::kSearchSave:
    case MenuItem::kReportEditor: return true;
    default: return MenuOf(choice) == kUtilitiesMenu && ItemOf(choice) >= 1 && ItemOf(choice) <= 12;  // Utilities 1 to 12
  }
}

// The colour settings, after which the whole screen is set up again in the
// new colours.
CommandOutcome ColourSettings(Program& prog) {
  prog.modules.colourSettings(prog);
  return CommandOutcome::Restart(kStageE);
}

// The items that write to the catalog's files beyond those restricted mode
// leaves out: not carried out while the catalog is open read only.
bool ChangesTheCatalog(MenuItem choice) {
  switch (choice) {
    case MenuItem::kEraseMemo:
    case MenuItem::kCase:
    case MenuItem::kPageLength:
    case MenuItem::kDashedLine:
    case MenuItem::kColumnHeadings:
    case MenuItem::kLockTopLine:
    case MenuItem::kReportFormat: return true;
    default: return false;
  }
}

// Carries out a menu choice: what it leaves the key loop to do, or no value
// when the menu should open again (an item without an action).
std::optional<CommandOutcome> Dispatch(Program& prog, int menu, int item) {
  const MenuItem choice = MenuItemOf(menu, item);
  if (prog.state.Restricted != 0 && FullAccessOnly(choice)) return std::nullopt;
  if (prog.state.catalogReadOnly && ChangesTheCatalog(choice)) return std::nullopt;
  switch (choice) {
    case MenuItem::kAccessCode: SetAccessCode(prog); return CommandOutcome::GoOn();
    case MenuItem::kColourSettings:
      if (prog.modules.colourSettings) return ColourSettings(prog);
      break;
    case MenuItem::kEndProgram:
      // Unlike the documented steps, which close the files and end at
      // once, an entry typed or changed on the form and not saved is
      // offered for saving first (beforeEnd): typed work was lost without
      // a word.
      if (prog.modules.beforeEnd) {
        if (const std::optional<CommandOutcome> stay = prog.modules.beforeEnd(prog)) return *stay;
      }
      EndTheProgram(prog);
    case MenuItem::kDosShell: DosShell(prog); return CommandOutcome::GoOn();
    default: break;
  }
  if (menu == kHelpMenu && item >= 1 && item <= 7) {  // Help: the page of the item
    ShowHelpPage(prog, item);
    return CommandOutcome::GoOn();
  }
  auto it = prog.modules.menuActions.find(choice);
  if (it == prog.modules.menuActions.end() || !it->second) return std::nullopt;
  return it->second(prog);
}

}  // namespace

CommandOutcome OpenMenu(Program& prog, int menu, int item) {
  for (;;) {
    RebuildMenuTexts(prog);
    PrintAt(prog.platform, kKeyBarAt, std::string(80, ' '), prog.TextAttr());
    MouseShow(prog.platform);
    MenuChoice c = PullDownMenu(prog, menu, item);
    MouseHide(prog.platform);
    ShowActivity(prog);
    if (c.menu == kNoMenuChosen) break;
    if (const std::optional<CommandOutcome> done = Dispatch(prog, c.menu, c.item)) {
      if (done->Restarts()) return *done;
      // The command left a run waiting on a prompt of its own: the key bar
      // comes when that wait is over.
      if (prog.runs().exclusive()) {
        prog.runs().keyBarDue = true;
        return CommandOutcome::GoOn();
      }
      break;
    }
    menu = c.menu;
    item = c.item < 1 ? 1 : c.item;
  }
  DrawKeyBar(prog);
  if (Run* run = prog.runs().active()) run->DrawLabels(prog);
  return CommandOutcome::GoOn();
}


namespace {

// A key for the key router; a key nothing takes is ignored.
CommandOutcome RouteKey(Program& prog, const Key& key) {
  if (!prog.modules.routeKey) return CommandOutcome::GoOn();
  return prog.modules.routeKey(prog, key).value_or(CommandOutcome::GoOn());
}

// A module's command that leaves the screen as it is.
template <typename Hook, typename... Args>
std::optional<CommandOutcome> Call(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
  return CommandOutcome::GoOn();
}

// --- The shell's bindings ---------------------------------------------------
//
// What a key or a click does on the main screen before the key router sees
// it. A row names the keys it matches and its command; the rows are looked
// at in order, and the first whose command takes the key (returns a value)
// decides. A key no row takes goes to the key router (app/router.cpp: the
// active run, then the entry form). To bind another shell key, add a row;
// a key that a run or the form should see must not be bound here.

enum class KeyKind {
  kChar,     // the command character `code`
  kScan,     // the extended key with scan code `code`
  kAltMenu,  // Alt and a menu letter (MenuOfAltKey)
  kAltKey,   // any Alt and a letter or digit (AltKeyChar)
};

struct ShellBinding {
  KeyKind kind;
  int code;
  const char* does;  // what the key does, as the table's reader needs it
  std::optional<CommandOutcome> (*command)(Program& prog, const Key& key);
};

constexpr ShellBinding kShellKeys[] = {
    {KeyKind::kAltMenu, 0, "opens the menu of its letter",
     [](Program& prog, const Key& key) -> std::optional<CommandOutcome> {
       return OpenMenu(prog, MenuOfAltKey(key.scan()));
     }},
    {KeyKind::kScan, kScanPgDn, "the memo of the entry",
     [](Program& prog, const Key&) { return Call(prog.modules.memo, prog); }},
    {KeyKind::kScan, kScanCtrlPgDn, "the picture of the entry",
     [](Program& prog, const Key&) { return Call(prog.modules.picture, prog); }},
    {KeyKind::kAltKey, 0, "types the macro bound to it; an Alt key without one goes on to the router",
     [](Program& prog, const Key& key) -> std::optional<CommandOutcome> {
       if (prog.modules.macroKey && prog.modules.macroKey(prog, key.scan())) return CommandOutcome::GoOn();
       return std::nullopt;
     }},
    {KeyKind::kChar, kKeyEsc, "opens the eXit menu",
     [](Program& prog, const Key&) -> std::optional<CommandOutcome> { return OpenMenu(prog, kExitMenu); }},
    {KeyKind::kChar, kKeyCtrlA, "the colour and beep settings",
     [](Program& prog, const Key&) -> std::optional<CommandOutcome> {
       if (prog.modules.colourSettings) return ColourSettings(prog);
       return CommandOutcome::GoOn();
     }},
    {KeyKind::kChar, kKeyCtrlC, "the calculator",
     [](Program& prog, const Key&) {
       const ShellState& st = prog.state;
       return Call(prog.modules.calculator, prog, 5, 50, st.colours.accent, st.colours.text);
     }},
    {KeyKind::kChar, kKeyCtrlJ, "the running totals",
     [](Program& prog, const Key&) { return Call(prog.modules.totals, prog); }},
    {KeyKind::kChar, kKeyCtrlP, "prints the entry",
     [](Program& prog, const Key&) { return Call(prog.modules.printEntry, prog); }},
};

// Keys the shell reads as other keys before anything looks at them.
constexpr struct {
  int from, to;
} kShellAliases[] = {{kKeyCtrlB, kKeyF1}, {kKeyCtrlF, kKeyF2}};

bool Matches(const ShellBinding& b, const Key& key) {
  switch (b.kind) {
    case KeyKind::kChar: return key.IsChar(b.code);
    case KeyKind::kScan: return key.IsScan(b.code);
    case KeyKind::kAltMenu: return key.IsExtended() && MenuOfAltKey(key.scan()) >= 0;
    case KeyKind::kAltKey: return key.IsExtended() && AltKeyChar(key.scan()) != 0;
  }
  return false;
}

// The menu bar's titles, each up to the pixel column where the next begins;
// Help takes the rest of the bar.
constexpr struct {
  int endX;
  int menu;
} kMenuTitleHits[] = {{112, kMakeEntriesMenu}, {160, kEditMenu},    {224, kSearchMenu},
                      {312, kUtilitiesMenu},   {384, kReportsMenu}, {432, kExitMenu}};

// The key bar's labels, each up to the pixel column where the next begins:
// F1 to F8 are the keys themselves (through the router), F9 PRINT prints the
// entry, F10 EXIT opens the eXit menu; a click past EXIT does nothing.
enum class KeyBarHit { kKey, kPrint, kExit };
constexpr struct {
  int endX;
  KeyBarHit hit;
  int key;
} kKeyBarHits[] = {{48, KeyBarHit::kKey, kKeyF1},  {112, KeyBarHit::kKey, kKeyF2}, {176, KeyBarHit::kKey, kKeyF3},
                   {240, KeyBarHit::kKey, kKeyF4}, {304, KeyBarHit::kKey, kKeyF5}, {368, KeyBarHit::kKey, kKeyF6},
                   {432, KeyBarHit::kKey, kKeyF7}, {496, KeyBarHit::kKey, kKeyF8}, {560, KeyBarHit::kPrint, 0},
                   {633, KeyBarHit::kExit, 0}};

CommandOutcome HandleClick(Program& prog, int x, int y) {
  if (y == PixelOfRow(kMenuBarRow)) {
    for (const auto& t : kMenuTitleHits)
      if (x < t.endX) return OpenMenu(prog, t.menu);
    return OpenMenu(prog, kHelpMenu);
  }
  if (y == PixelOfRow(kKeyBarAt.row)) {
    for (const auto& k : kKeyBarHits) {
      if (x >= k.endX) continue;
      switch (k.hit) {
        case KeyBarHit::kKey: return RouteKey(prog, Key::Char(k.key));
        case KeyBarHit::kPrint: return *Call(prog.modules.printEntry, prog);
        case KeyBarHit::kExit: return OpenMenu(prog, kExitMenu);
      }
    }
    return CommandOutcome::GoOn();
  }
  if (prog.modules.entryClick) prog.modules.entryClick(prog, RowOfPixel(y) - 1, ColumnOfPixel(x));
  return CommandOutcome::GoOn();
}

}  // namespace

Key ShellKeyAlias(const Key& key) {
  for (const auto& a : kShellAliases)
    if (key.IsChar(a.from)) return Key::Char(a.to, key.unicode());
  return key;
}

CommandOutcome HandleShellKey(Program& prog, const Key& typed) {
  const Key key = ShellKeyAlias(typed);
  for (const ShellBinding& b : kShellKeys) {
    if (!Matches(b, key)) continue;
    if (std::optional<CommandOutcome> done = b.command(prog, key)) return *done;
  }
  return RouteKey(prog, key);
}

namespace {

// One look for a run that waits on a prompt of its own: the key and the
// buttons pressed go to the run alone; the cursor and the pointer stay as
// the run left them.
CommandOutcome ExclusiveLook(Program& prog) {
  Platform& p = prog.platform;
  RunSlot& runs = prog.runs();
  RunInput input;
  input.key = ReadKey(prog);
  input.pressed = runs.presses.Look(p, input.x, input.y);
  if (input.key.empty() && input.pressed == 0) {
    p.IdleWait();
    return CommandOutcome::GoOn();
  }
  const CommandOutcome done = runs.Offer(prog, input).value_or(CommandOutcome::GoOn());
  if (done.Restarts()) {
    runs.keyBarDue = false;
  } else if (runs.keyBarDue && !runs.exclusive()) {
    // The menu command that put the prompt up is over.
    runs.keyBarDue = false;
    DrawKeyBar(prog);
  }
  return done;
}

// The key loop proper, left when a command asks for the set-up again (the
// stage returned) or by an exception (the error trap, the end).
int ReadKeys(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  // A click is a button going down while the shell watches: a button
  // already held when the loop starts or when a command ends (the press
  // a screen before it took, still held) is no click of the shell's.
  PressEdge presses;
  presses.NoteHeld(p);
  for (;;) {
    prog.runs().FreeRetired();
    if (prog.runs().exclusive()) {
      if (const CommandOutcome done = ExclusiveLook(prog); done.Restarts()) return done.RestartStage();
      if (!prog.runs().exclusive()) presses.NoteHeld(p);
      continue;
    }
    TextScreen& s = p.screen();
    s.SetCursor(-1, static_cast<int>(st.CursorRow), static_cast<int>(st.CursorColumn));
    s.SetCursorShape(1, 5);
    s.SetCursorVisible(true);
    const Key key = ReadKey(prog);
    MouseShow(p);
    int x = 0, y = 0;
    const bool pressed = (presses.Look(p, x, y) & kLeftButtonDown) != 0;
    CommandOutcome done = CommandOutcome::GoOn();
    if (pressed) {
      done = HandleClick(prog, x, y);
    } else if (key.empty()) {
      p.IdleWait();
    } else {
      done = HandleShellKey(prog, key);
    }
    if (done.Restarts()) return done.RestartStage();
    if (pressed || !key.empty()) presses.NoteHeld(p);
  }
}

}  // namespace

CommandOutcome WaitOnExclusiveRun(Program& prog) {
  while (prog.runs().exclusive()) {
    if (const CommandOutcome done = ExclusiveLook(prog); done.Restarts()) return done;
  }
  return CommandOutcome::GoOn();
}

int MainLoop(Program& prog) {
  int stage = 0;
  try {
    stage = ReadKeys(prog);
  } catch (...) {
    // The error trap and the end set everything up again: no run survives.
    prog.runs().Drop();
    throw;
  }
  // The set-up from stage C on forgets the runs (the activity is the main
  // screen again); later stages keep a paused or stopped run's keys, but
  // no prompt of a run outlives the screen it was drawn on.
  if (stage <= kStageC || prog.runs().exclusive()) prog.runs().Drop();
  return stage;
}

}  // namespace zeb
