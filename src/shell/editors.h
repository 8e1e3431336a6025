// Key input and the two field editors every screen uses.
//
// Exit codes of both editors: 0 finished forward (Enter, Tab, Down, the
// field filled up or the cursor left it to the right), 1 backward
// (Shift+Tab, Up, Left at the first position of the line editor), 2 Esc or
// the right mouse button, 5 a left click (line editor only).
#pragma once

#include <string>

namespace zeb {

class Program;

// Key codes as the function-key table of the start-up set-up delivers them.
constexpr int kKeyF1 = 169, kKeyF2 = 170, kKeyF3 = 171, kKeyF4 = 172, kKeyF5 = 173, kKeyF6 = 174, kKeyF7 = 175,
              kKeyF8 = 176, kKeyF9 = 177;

// The letters and digits in the order of their Alt scan codes.
inline constexpr const char kAltLetters[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
inline constexpr const char kAltDigits[] = "1234567890";
// The letter or digit of an Alt scan code, or 0.
char AltKeyChar(int scan);

// A key string without waiting: empty, one character, or 0 + scan code.
std::string ReadKey(Program& prog);
// Waits for a key (sleeping meanwhile) and returns its key string.
std::string WaitKey(Program& prog);
// Whether a key string is the extended key with this scan code.
inline bool IsScan(const std::string& key, int scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scan;
}
inline bool IsChar(const std::string& key, int ch) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) == ch;
}

// The exit code a key finishes a field with: 0 for Enter, Tab and Down, 1
// for Shift+Tab and Up, 2 for Esc; -1 for any other key.
int FieldExitCode(const std::string& key);

// Refreshes " CAP " (row 25, column 69) and " NUM " (row 25, column 75)
// when the lock states have changed since they were last shown.
void ShowLockKeys(Program& prog);

// The normal and the block cursor shapes of the display.
void NormalCursor(Program& prog);
void BlockCursor(Program& prog);

// Waits for a yes or no answer: a key ("Y" or "y" is yes, any other key no),
// the right button (no), or a left click: on the "Y" at (row, yesColumn)
// yes, on the "N" at (row, noColumn) no, and anywhere else no, or nothing
// when `ignoreOtherClicks`.
bool AskYesNo(Program& prog, int row, int yesColumn, int noColumn = 0, bool ignoreOtherClicks = false);

struct ClickPosition {
  int x = 0, y = 0;  // pixels
};

// Edits `text` in a field of `maxLength` characters at the cursor.
void LineEditor(Program& prog, std::string& text, int maxLength, bool digitsOnly, bool upperCase, int& exitCode,
                int attr, ClickPosition* click = nullptr);

// Edits a whole number right-aligned in a field of `width` characters.
void NumberEditor(Program& prog, double& value, int width, int decimals, int& exitCode, int attr);

}  // namespace zeb
