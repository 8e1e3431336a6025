// The title screen and the access-code prompt (module ZEBINTRO).
//
// Code 1007 at program start: the title, a first colour scheme when none
// has been chosen (record 1 of QUILSTON.SET, second number, valid 1 to 5),
// the edition check of the help file (the item after its first 133 lines
// must read 1112) and the 128 menu texts that follow it. Code 1005 before
// the end: close and clear. Any other code is the access code of record 3:
// the prompt for it.
#include <string>

#include "settings/settings.h"
#include "shell/editors.h"
#include "shell/help.h"
#include "shell/program.h"

namespace zeb {

namespace {

// Where the access code is typed: a "*", then a "+" for each key.
constexpr ScreenPoint kAccessCodeAt{10, 1};
constexpr ScreenPoint kUnderAccessCodeAt{11, 1};  // the cursor once the code is typed

constexpr int kTitleCode = 1007;
constexpr int kCloseCode = 1005;
constexpr int kTitlePause = 64;          // ticks the title stands before the help file is read
constexpr int kTitleWaitRounds = 284;    // rounds of 2 ticks, about 31 seconds
constexpr ScreenPoint kProductName{5, 24};          // in the title box
constexpr ScreenPoint kVersion{9, 30};
constexpr ScreenPoint kSupportFilesMessage{20, 30};  // below the box
constexpr ScreenPoint kViolation{12, 10};            // the access code's answers
constexpr ScreenPoint kReturning{12, 30};
constexpr int kViolationPause = 18;      // ticks, about a second, after each violation message

// The title's background: pairs of solid bars from row 2 and a shaded bar
// beside each pair from row 3, down to row 24; the title box with its shadow.
constexpr int kSolidBarColumns[] = {7, 8, 12, 13, 17, 18};
constexpr int kShadedBarColumns[] = {9, 14, 19};
constexpr int kSolidBarTop = 2, kShadedBarTop = 3, kBarBottom = 24;
constexpr Rect kTitleBox{4, 15, 11, 63};
constexpr Rect kTitleBoxShadowRight{5, 64, 12, 64};
constexpr Rect kTitleBoxShadowBelow{12, 16, 12, 64};


void ClearScreen(Platform& p) { ClearRect(p, kWholeScreen, 7, -1); }

// Closes every file and clears the screen: how both uses of the module end.
void CloseAndClear(Program& prog) {
  prog.CloseAllFiles();
  ClearScreen(prog.platform);
}

// Waits for a key or a press of the left button, at most `rounds` rounds
// of 2 ticks. A key is taken, so that it does not reach the main screen.
void WaitForKeyOrClickAtMost(Platform& p, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    const uint32_t until = p.Ticks() + 2;
    for (;;) {
      if (!p.ReadKey().empty()) return;
      int x, y, buttons;
      p.mouse().Status(x, y, buttons);
      if (buttons & kLeftButtonDown) return;
      if (static_cast<int32_t>(p.Ticks() - until) >= 0) break;
      p.IdleWait();
    }
  }
}

void DrawTitle(Platform& p, bool colour) {
  const int text = colour ? 15 : 7, background = colour ? 2 : 0, boxBackground = colour ? 1 : 7;
  // Light grey on light grey would hide the title's text on a monochrome
  // display; there it is black on the grey box.
  const int boxText = colour ? text : 0;
  ClearRect(p, kWholeScreen, MakeAttr(text, background), -1);

  const int bars = MakeAttr(8, background);
  for (int column : kSolidBarColumns)
    for (int row = kSolidBarTop; row <= kBarBottom; ++row) PrintAt(p, row, column, "\xDB", bars);
  for (int column : kShadedBarColumns)
    for (int row = kShadedBarTop; row <= kBarBottom; ++row) PrintAt(p, row, column, "\xB1", bars);

  ClearRect(p, kTitleBox, MakeAttr(boxText, boxBackground), -1);
  ClearRect(p, kTitleBoxShadowRight, 0, -1);
  ClearRect(p, kTitleBoxShadowBelow, 0, -1);

  PrintAt(p, kProductName, "Z E B U L O N", MakeAttr(boxText, boxBackground));
  PrintAt(p, kVersion, std::string("  Version  ") + kTitleEdition, MakeAttr(boxText, boxBackground));
}

void ShowTitle(Program& prog) {
  Platform& p = prog.platform;
  prog.CloseAllFiles();
  prog.settings.Open(prog.files());
  SettingsRecord r1 = prog.settings.Read(kSettingsColourRecord);
  const int stored = r1.Number(kColourSettingNumber);
  const bool valid = stored >= 1 && stored <= 5;
  bool colour = valid;
  if (!valid) {
    const bool colourAdapter = GetDisplayType(p) > 2;
    r1.SetNumber(kColourSettingNumber, colourAdapter ? 2 : 1);
    prog.settings.Write(kSettingsColourRecord, r1);
    colour = colourAdapter;
  }
  const int background = colour ? 2 : 0;
  DrawTitle(p, colour);
  p.WaitTicks(kTitlePause);

  // A missing help file is a run-time failure for the error trap.
  TextReader help;
  OpenHelpFile(prog, help);
  std::string line;
  for (int n = 1; n <= kHelpLinesBeforeStamp; ++n)
    if (!help.ReadLine(line)) break;
  FieldReader fields(help);
  if (fields.NextNumber() != kHelpEdition) {
    const std::string message = " Support files are either not available or incompatible.";
    PrintAt(p, kSupportFilesMessage, message, MakeAttr(colour ? 15 : 7, background));
    // The terminal is given back when the program ends; the message is
    // kept so that it can be shown there too.
    prog.state.endMessage = message.substr(1);
    prog.CloseAllFiles();
    throw EndProgram{};
  }
  LoadMenuTexts(prog, fields);
  help.Close();

  WaitForKeyOrClickAtMost(p, kTitleWaitRounds);
  CloseAndClear(prog);
}

// The number that typed characters read as: the digits up to the first
// character that is not one (none: 0), as the access code was stored.
int TypedNumber(const std::string& typed) {
  int value = 0;
  for (char c : typed) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The access-code prompt; returns 0 for full access, 1 for restricted mode.
int AskAccessCode(Program& prog, int accessCode) {
  Platform& p = prog.platform;
  // The stored code is 0 to 999; anything else is a damaged settings file
  // and counts as no code stored, so that nobody is locked out by it.
  if (accessCode < 0 || accessCode > 999) accessCode = 0;
  if (accessCode >= 501) return 0;
  p.screen().SetCursor(-1, kAccessCodeAt.row, kAccessCodeAt.column);
  std::string typed;
  int column = kAccessCodeAt.column;
  PrintAt(p, kAccessCodeAt.row, column++, "*", 7);
  for (int i = 0; i < 3; ++i) {
    const Key key = WaitKey(prog);
    typed += static_cast<char>(key.cp437());  // an extended key reads as character 0
    PrintAt(p, kAccessCodeAt.row, column++, "+", 7);
  }
  p.screen().SetCursor(-1, kUnderAccessCodeAt.row, kUnderAccessCodeAt.column);
  if (TypedNumber(typed) == accessCode) return 0;
  if (accessCode >= 251) return 1;
  PrintAt(p, kViolation, "Security violation... ", 7);
  p.WaitTicks(kViolationPause);
  PrintAt(p, kReturning, "returning to system. ", 7);
  p.WaitTicks(kViolationPause);
  // Said again where the terminal is given back.
  prog.state.endMessage = "the access code typed at the start was wrong";
  prog.CloseAllFiles();
  throw EndProgram{};
}

}  // namespace

void TitleScreen(Program& prog, int& code) {
  if (code == kTitleCode) {
    ShowTitle(prog);
    return;
  }
  if (code == kCloseCode) {
    CloseAndClear(prog);
    return;
  }
  code = AskAccessCode(prog, code);
  CloseAndClear(prog);
}

}  // namespace zeb
