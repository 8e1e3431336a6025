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
//
// Slots, their names and the scan codes of their Alt keys:
//
//   SLOT NAME   SCAN   SLOT NAME   SCAN   SLOT NAME   SCAN
//   1    ALT-1  120    11   ALT-A  30     21   ALT-L  38
//   2    ALT-2  121    12   ALT-B  48     22   ALT-N  49
//   3    ALT-3  122    13   ALT-C  46     23   ALT-O  24
//   4    ALT-4  123    14   ALT-D  32     24   ALT-P  25
//   5    ALT-5  124    15   ALT-F  33     25   ALT-Q  16
//   6    ALT-6  125    16   ALT-G  34     26   ALT-T  20
//   7    ALT-7  126    17   ALT-H  35     27   ALT-V  47
//   8    ALT-8  127    18   ALT-I  23     28   ALT-W  17
//   9    ALT-9  128    19   ALT-J  36     29   ALT-Y  21
//   10   ALT-0  129    20   ALT-K  37     30   ALT-Z  44
//
// E, M, R, S, U and X have no slot: their Alt keys open menus. Alt+H opens
// the Help menu before any macro lookup, so slot 17 is listed, edited and
// saved but never typed from the entry form.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zeb {

class FileSystem;
class Program;
struct Modules;

constexpr int kMacroSlots = 30;
constexpr int kMacroTextWidth = 68;
constexpr int kMacroRecordLength = 70;
constexpr size_t kMacroMarkerOffset = 68;  // Int16
constexpr int kMacroMarker = 2;

// The macros loaded for typing: slot i (1..30) has its text (68 blanks when
// empty) and the scan code of its Alt key. Kept in the program's state.
struct MacroTable {
  std::array<std::string, kMacroSlots + 1> text;
  std::array<int, kMacroSlots + 1> scan{};
};

// The scan code and the editor's name ("ALT-1" ... "ALT-Z") of slot i;
// 0 and "" for a number outside 1..30.
int MacroScanCode(int slot);
std::string MacroSlotName(int slot);

// The 30 texts of a macro file, [1..30].
using MacroTexts = std::array<std::string, kMacroSlots + 1>;

// Reads a macro file (created empty when missing). For typing an empty
// macro is 68 blanks and a stored one its 68 characters; for the editor an
// empty macro is a single blank and a stored one its text without trailing
// blanks (a single blank when nothing is left).
enum class MacroUse { kTyping, kEditing };
MacroTexts ReadMacroFile(const FileSystem& fs, std::string_view fileName, MacroUse use);
// Writes all 30 records: each text blank-padded or cut to 68, marker 2.
void WriteMacroFile(const FileSystem& fs, std::string_view fileName, const MacroTexts& texts);

// The macro table of the program (loaded by LoadMacros). Before the first
// load it holds the scan codes and 30 empty macros (68 blanks).
MacroTable& Macros(Program& prog);
// Reads the catalog's macro file (prog.state.MacroFileName) into the table.
void LoadMacros(Program& prog);
// The first slot bound to an Alt scan code, or 0.
int MacroSlotForScan(const MacroTable& table, int scan);

// The macro editor of the Utilities menu: edits the 30 macros of the
// catalog named in the settings file and saves them all when it is left.
void MacroEditor(Program& prog, int textColour, int backgroundColour);

// Sets modules.loadMacros and the Utilities menu's macro editor item.
void InstallMacroModules(Modules& modules);

}  // namespace zeb
