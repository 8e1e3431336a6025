// The main screen: menu bar, status rules, key bar, the main key loop and
// the dispatch of menu items.
#pragma once

#include <string>

#include "platform/key.h"
#include "store/codec.h"

namespace zeb {

class Program;
class CommandOutcome;
enum class Activity : int;
enum class Destination : int;

// The 10-character name of a destination.
std::string DestinationName(Destination destination);
// The 17-character label of an activity.
std::string ActivityLabel(Activity activity);
// The first column of the catalog label "╡ stem ╞" on row 2.
int CatalogLabelColumn(int stemLength);

// The whole main screen; in Edit with the current entry, whose load a
// waiting Esc abandons (the set-up again: the outcome returned).
CommandOutcome DrawMainScreen(Program& prog);
// " ENTRY: ########," at row 1, column 61: the number of the entry shown.
void ShowEntryNumber(Program& prog, EntryNumber entry);
// A number with its picture (FormatNumber) at row 1, `column`, in the text
// colours. A number too large for its picture is shown whole after a "%"
// and reaches further right; a later, shorter text on the row blanks what
// it leaves of it, in the menu bar's colours, so that no digits stay behind.
void ShowNumberOnMenuBar(Program& prog, int column, std::string_view picture, double value);
// A text where those numbers stand (row 1, `column`), with the same blanking.
void ShowTextOnMenuBar(Program& prog, int column, std::string_view text);
void DrawKeyBar(Program& prog);
void ShowActivity(Program& prog);
void DrawBottomRule(Program& prog);
// Rebuilds the menu texts that depend on the state (restricted mode, the
// activity, the report settings).
void RebuildMenuTexts(Program& prog);

// The main loop, the only loop that waits for keys between commands: reads
// keys and the mouse and carries out their commands until one asks for the
// start-up set-up again; returns that stage. Only ProgramStart calls it; a
// command goes back to it by returning its CommandOutcome.
[[nodiscard]] int MainLoop(Program& prog);

// For a command that must keep its window until a prompt of the active run
// is answered (the index error handling): takes the run's input in a loop
// of its own while the run waits on a prompt of its own; what the answer
// leaves the key loop to do.
CommandOutcome WaitOnExclusiveRun(Program& prog);

// The menu an Alt key's scan code opens (Alt+M 0 ... Alt+H 6), or -1.
int MenuOfAltKey(int scan);

// The key the shell reads a key as: Ctrl+B is F1, Ctrl+F is F2; any other
// key is itself.
Key ShellKeyAlias(const Key& key);
// A key on the main screen: the shell's own keys (the menus, PgDn,
// Ctrl+PgDn, the macros, Esc, Ctrl+A, Ctrl+C, Ctrl+J, Ctrl+P), then the key
// router. Returns what its command leaves the key loop to do.
CommandOutcome HandleShellKey(Program& prog, const Key& key);

// Opens a menu and carries out the choice; returns what the choice leaves
// the key loop to do (the user is back at the key bar when it goes on).
CommandOutcome OpenMenu(Program& prog, int menu, int item = 1);

// Ends the program: closes every file and leaves through EndProgram.
[[noreturn]] void EndTheProgram(Program& prog);

}  // namespace zeb
