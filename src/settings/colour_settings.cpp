// The colour and beep screen (module SET).
//
// Five sample bands, one per colour scheme, at rows 2, 6, 10, 14 and 18;
// the prompt on row 23 and the two key labels on row 25. The choice is
// stored in QUILSTON.SET:
//   record 1, second number   colour setting = scheme + 1 (1 to 5)
//   record 29, first number   beep flag, 1 = on
#include <string>

#include "settings/settings.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr int kBandRows[5] = {2, 6, 10, 14, 18};
// A band is four rows across the screen: the sample on its second row, the
// line colour's rule on its third.
constexpr int kBandHeight = 4;
constexpr int kSampleRowOffset = 1, kRuleRowOffset = 2;
constexpr ScreenPoint kSchemePrompt{23, 15};
constexpr ScreenPoint kBeepKey{25, 1};  // the key bar: black on white
constexpr ScreenPoint kExitKey{25, 69};
constexpr int kKeyBarAttr = 0x70;
constexpr int kKeyBarRow = kBeepKey.row;
constexpr int kBeepKeyLastColumn = 26;  // a left press up to here toggles the beep
// Where the pointer is put when the screen ends (pixels).
constexpr int kParkedPointerX = 300, kParkedPointerY = 0;

// Prints pieces one after another along a row.
class RowWriter {
 public:
  RowWriter(Platform& p, int row, int column) : p_(p), row_(row), column_(column) {}
  void Put(std::string_view text, int attr) {
    PrintAt(p_, row_, column_, text, attr);
    column_ += static_cast<int>(text.size());
  }

 private:
  Platform& p_;
  int row_, column_;
};

void DrawBand(Platform& p, int scheme) {
  const Colours c = ColoursForScheme(scheme);
  const int r = kBandRows[scheme];
  const int text = MakeAttr(c.text, c.background);
  const int accent = MakeAttr(c.accent, c.background);
  ClearRect(p, Rect{r, 1, r + kBandHeight - 1, kScreenColumns}, text, -1);
  RowWriter w(p, r + kSampleRowOffset, 1);
  w.Put("COLOR SETTING " + std::to_string(scheme) + " ", text);
  w.Put("\x11", accent);
  w.Put(std::string(40, '\xB1'), text);
  w.Put("\x10   ", accent);
  w.Put(" PROMPT ", MakeAttr(c.background, c.text));
  w.Put("  ", text);
  w.Put(std::string(8, ' '), MakeAttr(c.text, c.memoFlag));
  PrintAt(p, r + kRuleRowOffset, 1, std::string(kScreenColumns, '\xCD'), MakeAttr(c.line, c.background));
}

void DrawScreen(Program& prog) {
  Platform& p = prog.platform;
  prog.settings.Open(prog.files());
  const bool beepOn = prog.settings.Read(kSettingsBeepRecord).Number(kBeepFlagNumber) == 1;
  prog.settings.Read(kSettingsColourRecord);
  ClearRect(p, kWholeScreen, 7, -1);
  for (int scheme = 0; scheme < 5; ++scheme) DrawBand(p, scheme);
  PrintAt(p, kSchemePrompt, "Push a number to select one of the above: ", 7);
  PrintAt(p, kBeepKey, FormatText("F1 - TOGGLE BEEP [ \\ \\ ]", beepOn ? "ON" : "OFF"), kKeyBarAttr);
  PrintAt(p, kExitKey, "ESC - Exit ", kKeyBarAttr);
}

void ToggleBeep(Program& prog) {
  SettingsRecord r = prog.settings.Read(kSettingsBeepRecord);
  r.SetNumber(kBeepFlagNumber, r.Number(kBeepFlagNumber) == 1 ? 0 : 1);
  prog.settings.Write(kSettingsBeepRecord, r);
}

void StoreScheme(Program& prog, int scheme) {
  SettingsRecord r = prog.settings.Read(kSettingsColourRecord);
  r.SetNumber(kColourSettingNumber, scheme + 1);
  prog.settings.Write(kSettingsColourRecord, r);
}

// The scheme a left press on a row chooses (rows 1 and 24 choose none).
int SchemeForRow(int row) {
  constexpr int kLastScheme = 4;
  if (row < kBandRows[0] || row == kKeyBarRow - 1) return -1;
  if (row >= kBandRows[kLastScheme]) return kLastScheme;
  return (row - kBandRows[0]) / kBandHeight;
}

// The scheme a key chooses by its numeric value: a digit from 0 to 4 that
// scheme; any other digit, and any key that is not a digit (value 0),
// scheme 0.
int SchemeForKey(const Key& key) {
  if (const int c = key.code(); c >= '0' && c <= '4') return c - '0';
  return 0;
}

}  // namespace

void ColourSettings(Program& prog) {
  Platform& p = prog.platform;
  DrawScreen(prog);
  MouseShow(p);
  // Presses are counted by the mouse driver, so none is missed between two
  // looks; those made before the screen came up are dropped.
  Mouse& mouse = p.mouse();
  int status = 0, count = 0, x = 0, y = 0;
  mouse.ButtonPress(kLeftButton - 1, status, count, x, y);
  mouse.ButtonPress(kRightButton - 1, status, count, x, y);
  for (;;) {
    const Key key = ReadKey(prog);
    int leftPresses = 0, rightPresses = 0;
    mouse.ButtonPress(kLeftButton - 1, status, leftPresses, x, y);
    const int row = RowOfPixel(y), column = ColumnOfPixel(x);
    mouse.ButtonPress(kRightButton - 1, status, rightPresses, x, y);
    const bool left = leftPresses > 0, right = rightPresses > 0;

    if (IsChar(key, kKeyEsc) || right) break;
    if (IsChar(key, kKeyF1) || (left && row == kKeyBarRow && column <= kBeepKeyLastColumn)) {
      ToggleBeep(prog);
      DrawScreen(prog);
      continue;
    }
    if (left) {
      if (row == kKeyBarRow && column >= kExitKey.column) break;
      const int scheme = SchemeForRow(row);
      if (scheme < 0) continue;
      StoreScheme(prog, scheme);
      break;
    }
    if (!key.empty()) {
      StoreScheme(prog, SchemeForKey(key));
      break;
    }
    p.IdleWait();
  }
  MouseHide(p);
  MouseMoveTo(p, kParkedPointerX, kParkedPointerY);
}

}  // namespace zeb
