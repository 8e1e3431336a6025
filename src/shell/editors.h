// Key input and the two field editors every screen uses.
#pragma once

#include <optional>
#include <string>

#include "platform/keyboard.h"  // AltScanFor, AltKeyChar

namespace zeb {

class Program;

// Key codes as the function-key table of the start-up set-up delivers them.
constexpr int kKeyF1 = 169, kKeyF2 = 170, kKeyF3 = 171, kKeyF4 = 172, kKeyF5 = 173, kKeyF6 = 174, kKeyF7 = 175,
              kKeyF8 = 176, kKeyF9 = 177;
// The one-character keys the screens take as commands (F10 delivers Esc).
constexpr int kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27;
constexpr int kKeyCtrlN = 14, kKeyCtrlT = 20, kKeyCtrlY = 25;


// A key string without waiting: empty, one character, or 0 + scan code.
std::string ReadKey(Program& prog);
// Waits for a key (sleeping meanwhile) and returns its key string.
std::string WaitKey(Program& prog);
// Between the entries of a long run: takes Esc (stop) or F8 (pause) from
// the keyboard when it is the next key waiting; any other key typed ahead
// stays for whatever reads keys next.
enum class WaitingKey { kNone, kEscape, kPause };
[[nodiscard]] WaitingKey TakeEscOrPause(Program& prog);
// Whether a key string is the extended key with this scan code.
inline bool IsScan(const std::string& key, int scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scan;
}
inline bool IsChar(const std::string& key, int ch) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) == ch;
}
// The character 32-255 a key string types as text, or 0: a typed ASCII
// character, or a text character (a typed character from 127 up, any pasted
// one). A one-character key from 127 up is a command code (the function-key
// table's), never text.
inline int TextChar(const std::string& key) {
  const int c = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  if (key.size() == 1) return c >= 32 && c < 127 ? c : 0;
  if (key.size() == 2 && key[1] == '\0' && c >= 32) return c;
  return 0;
}
// A typed or pasted character that CP437 cannot show in any form: the
// editors refuse it with a beep.
inline bool IsRefusedChar(const std::string& key) { return key.size() == 2 && key[0] == '\0' && key[1] == '\0'; }
// The end of a line in a paste: the next line, as Enter goes there.
inline bool IsPastedLineEnd(const std::string& key) {
  return key.size() == 2 && key[0] == '\r' && key[1] == '\0';
}

// How an editor finished.
enum class EditResult {
  kForward,   // Enter, Tab, Down, the field filled up or the cursor left it to the right
  kBackward,  // Shift+Tab, Up, Left at the first position of the line editor
  kEscape,    // Esc or the right mouse button
  kClick,     // a left click (line editor only); the text is left unchanged
  kTooLong,   // the text was longer than its field: nothing was edited
};

// How a key finishes a field: forward for Enter, Tab and Down, backward for
// Shift+Tab and Up, escape for Esc; nothing for any other key.
[[nodiscard]] std::optional<EditResult> FieldExit(const std::string& key);

// Refreshes " CAP " (row 25, column 69) and " NUM " (row 25, column 75)
// when the lock states have changed since they were last shown.
void ShowLockKeys(Program& prog);

// The normal and the block cursor shapes of the display.
void NormalCursor(Program& prog);
void BlockCursor(Program& prog);

// Waits for a yes or no answer: a key ("Y" or "y" is yes, any other key no),
// the right button (no), or a left click: on the "Y" at (row, yesColumn)
// yes, on the "N" at (row, noColumn) no, and anywhere else what `otherClicks`
// says.
enum class OtherClicks {
  kAnswerNo,  // a click beside both letters is no
  kIgnored,   // a click beside both letters does nothing; the question stays
};
[[nodiscard]] bool AskYesNo(Program& prog, int row, int yesColumn, int noColumn = 0,
                            OtherClicks otherClicks = OtherClicks::kAnswerNo);

// Waits for yes, no or neither: "Y" or "y" (or a left click on the "Y" at
// (row, yesColumn)) is yes, "N" or "n" (or a click on the "N" at (row,
// noColumn)) no, Esc (F10) or the right button neither; other keys and
// clicks are passed over.
enum class YesNoEsc { kYes, kNo, kEscape };
[[nodiscard]] YesNoEsc AskYesNoOrEsc(Program& prog, int row, int yesColumn, int noColumn);

struct ClickPosition {
  int x = 0, y = 0;  // pixels
};

// The field the line editor edits at the cursor.
struct LineField {
  int maxLength = 0;
  int attr = 7;
  bool digitsOnly = false;           // other characters are refused with the warning tune
  bool upperCase = false;            // letters are typed in upper case
  ClickPosition* click = nullptr;    // where a left click finished the field
  bool keepOnClick = false;          // a left click keeps the text as typed, as Enter does;
                                     // otherwise the text is left as it was passed in
};

// Edits `text` in a field of `field.maxLength` characters at the cursor.
[[nodiscard]] EditResult LineEditor(Program& prog, std::string& text, const LineField& field);

// The field the number editor edits at the cursor.
struct NumberField {
  int width = 0;
  int attr = 7;
};

// Edits a whole number right-aligned in a field of `field.width` characters.
[[nodiscard]] EditResult NumberEditor(Program& prog, double& value, const NumberField& field);

}  // namespace zeb
