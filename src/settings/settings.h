// Settings and diagnostics: the colour and beep screen (SET), the menu
// colour table (SETCNF), the problem report of the error trap (PROB) and the
// title screen with the access-code prompt (ZEBINTRO).
#pragma once

namespace zeb {

class Program;
struct Modules;

// The edition the title screen shows ("Version  5.34"); the program's own
// version (zeb --version) is the build's.
constexpr const char* kTitleEdition = "5.34";

// Shows the five colour schemes side by side; a number or a click chooses
// one (stored in record 1 of QUILSTON.SET as scheme + 1), F1 toggles the
// beep flag (record 29). The shell applies both when it next runs its
// start-up set-up.
void ColourSettings(Program& prog);

// Fills the menu and pick-list colour table for the display adapter:
// entry 1 the adapter type, entries 2 to 9 attributes, entry 10 the mouse.
void FillMenuColours(Program& prog);

// The problem report, shown by the error trap inside its window over rows 7
// to 14: an explanation from the help file, the error number, and for the
// errors of a bad or unreachable catalog name the reset of the current
// catalog to "CATALOG". Returns to restart the shell; Esc or the right
// button ends the program (EndProgram).
void ProblemReport(Program& prog, int& error);

// Code 1007: the title screen, the first colour choice, the help file's
// edition check and the loading of the menu texts. Code 1005: closes all
// files and clears the screen. Any other code is the stored access code:
// the prompt for it, with the result in `code` (0 full access, 1 restricted
// mode); a wrong answer to a code of 250 or less ends the program.
void TitleScreen(Program& prog, int& code);

// Wires the four operations above into the shell's module table.
void InstallSettingsModules(Modules& modules);

// The two help-file lines that explain an error number (0 and 0 when the
// number has none).
struct ExplanationLines {
  int first = 0, second = 0;
};
ExplanationLines ExplanationLinesFor(int error);

// Whether an error number comes from a bad or unreachable catalog file name.
bool IsFileNameError(int error);

}  // namespace zeb
