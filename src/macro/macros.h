// Macros: 30 texts per catalog, each bound to an Alt key, typed into the
// entry form when the key is pressed.
//
// The macro file stem + ".MCR": random-access records of 70 bytes, record i
// for slot i (1 to 30):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       68    macro text (CP437, blank-padded)
//   68      2     Int16 marker: 2 = the record holds a macro
//
// A record without marker 2 (or past the end of the file) is an empty macro.
#pragma once

#include <array>
#include <string>

namespace zeb {

class Program;
struct Modules;

constexpr int kMacroSlots = 30;
constexpr int kMacroTextWidth = 68;
constexpr int kMacroRecordLength = 70;

// The macros loaded for typing: slot i (1..30) has its text (68 blanks when
// empty) and the scan code of its Alt key. Kept in the program's state.
struct MacroTable {
  std::array<std::string, kMacroSlots + 1> text;
  std::array<int, kMacroSlots + 1> scan{};
};

// The scan code and the editor's name ("ALT-1" ... "ALT-Z") of slot i.
int MacroScanCode(int slot);
std::string MacroSlotName(int slot);

// The macro table of the program (loaded by LoadMacros).
MacroTable& Macros(Program& prog);
// Reads the catalog's macro file (prog.state.MacroFileName) into the table.
void LoadMacros(Program& prog);
// The first slot bound to an Alt scan code, or 0.
int MacroSlotForScan(const MacroTable& table, int scan);

// The macro editor of the Utilities menu.
void MacroEditor(Program& prog, int textColour, int backgroundColour);

// Sets modules.loadMacros and the Utilities menu's macro editor item.
void InstallMacroModules(Modules& modules);

}  // namespace zeb
