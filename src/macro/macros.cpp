#include "macro/macros.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "store/codec.h"

namespace zeb {

namespace {

// [slot - 1]: the Alt key of each slot, as the editor names it ("ALT-" and
// the key); its scan code is AltScanFor of the key.
constexpr char kSlotKeys[kMacroSlots + 1] = "1234567890ABCDFGHIJKLNOPQTVWYZ";

bool ValidSlot(int slot) { return slot >= 1 && slot <= kMacroSlots; }

void FillScanCodes(MacroTable& table) {
  for (int i = 1; i <= kMacroSlots; ++i) table.scan[static_cast<size_t>(i)] = MacroScanCode(i);
}

}  // namespace

// Slot 10 takes kSlotKeys[9], the key 0, giving 129; slot 0 would index before the string, hence
// the check.
int MacroScanCode(int slot) { return ValidSlot(slot) ? AltScanFor(static_cast<uint8_t>(kSlotKeys[slot - 1])) : 0; }

std::string MacroSlotName(int slot) { return ValidSlot(slot) ? std::string("ALT-") + kSlotKeys[slot - 1] : ""; }

MacroTexts ReadMacroFile(const FileSystem& fs, std::string_view fileName, MacroUse use) {
  RecordFile file;
  file.Open(fs, fileName, kMacroRecordLength);
  MacroTexts texts;
  uint8_t record[kMacroRecordLength];
  for (int i = 1; i <= kMacroSlots; ++i) {
    file.Read(i, record);
    std::string& text = texts[static_cast<size_t>(i)];
    if (DecodeInt16(record + kMacroMarkerOffset) == kMacroMarker) {
      text = DecodeText(record, kMacroTextWidth);
      if (use == MacroUse::kEditing) {
        // For a text of blanks alone, find_last_not_of gives npos and npos + 1 wraps to 0, so
        // everything is erased and the next line restores one blank.
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.empty()) text = " ";
      }
    } else {
      text = use == MacroUse::kTyping ? std::string(kMacroTextWidth, ' ') : " ";
    }
  }
  return texts;
}

void WriteMacroFile(const FileSystem& fs, std::string_view fileName, const MacroTexts& texts) {
  RecordFile file;
  file.Open(fs, fileName, kMacroRecordLength);
  uint8_t record[kMacroRecordLength];
  for (int i = 1; i <= kMacroSlots; ++i) {
    EncodeText(texts[static_cast<size_t>(i)], record, kMacroTextWidth);
    EncodeInt16(kMacroMarker, record + kMacroMarkerOffset);
    file.Write(i, record);
  }
}

MacroTable& Macros(Program& prog) {
  MacroTable& table = prog.State<MacroTable>();
  // The scan codes start at zero and slot 1 gets 120, so zero marks the first use; without this
  // test each call would blank the loaded texts.
  if (table.scan[1] == 0) {
    FillScanCodes(table);
    for (int i = 1; i <= kMacroSlots; ++i) table.text[static_cast<size_t>(i)] = std::string(kMacroTextWidth, ' ');
  }
  return table;
}

void LoadMacros(Program& prog) {
  MacroTable& table = Macros(prog);
  // Before the set-up has named a catalog there is no macro file to read:
  // every macro is empty.
  if (prog.state.MacroFileName.empty()) {
    for (int i = 1; i <= kMacroSlots; ++i) table.text[static_cast<size_t>(i)] = std::string(kMacroTextWidth, ' ');
    return;
  }
  table.text = ReadMacroFile(prog.files(), prog.state.MacroFileName, MacroUse::kTyping);
  FillScanCodes(table);
}

int MacroSlotForScan(const MacroTable& table, int scan) {
  // Entries not yet filled hold 0, so a zero scan would match slot 1 of an unprepared table.
  if (scan == 0) return 0;
  for (int i = 1; i <= kMacroSlots; ++i)
    if (table.scan[static_cast<size_t>(i)] == scan) return i;
  return 0;
}

void InstallMacroModules(Modules& modules) {
  modules.loadMacros = LoadMacros;
  modules.macroText = [](Program& prog, int scan) -> std::optional<std::string> {
    const MacroTable& table = Macros(prog);
    const int slot = MacroSlotForScan(table, scan);
    if (slot < 1 || slot > kMacroSlots) return std::nullopt;
    return table.text[static_cast<size_t>(slot)];
  };
  modules.menuActions[MenuItem::kMacroEditor] = [](Program& prog) {
    MacroEditor(prog, prog.state.colours.text, prog.state.colours.background);
    LoadMacros(prog);
    DrawKeyBar(prog);
  };
}

}  // namespace zeb
