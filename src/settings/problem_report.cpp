// The problem report (module PROB), shown by the error trap.
//
// The trap has opened its window over rows 7 to 14, columns 3 to 77. The
// report explains the error with two lines of the help file, shows its
// number, and for an error that comes from a bad or unreachable catalog
// name sets the current catalog back to "CATALOG" (record 2 of
// QUILSTON.SET: 40-byte name, Int16 marker 2 when a name is stored), so
// that the restart can open a catalog again.
#include <string>

#include "platform/charset.h"
#include "platform/errors.h"
#include "settings/settings.h"
#include "shell/editors.h"
#include "shell/help.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr int kReportF1 = 171;     // the character F1 delivers while the report waits
constexpr int kLastColumn = 76;    // the last column inside the trap's window
// The report's texts inside the trap's window.
constexpr ScreenPoint kReportTitle{8, 6};
constexpr ScreenPoint kExplanationFirst{9, 6};
constexpr ScreenPoint kExplanationSecond{10, 7};
constexpr ScreenPoint kChanging{11, 7};
constexpr ScreenPoint kFailureWords{11, 7};
constexpr ScreenPoint kErrorCode{12, 7};
constexpr ScreenPoint kStartOverPrompt{13, 7};
// The offer of a reset: three rows of 37 columns below the window.
constexpr Rect kOfferBox{19, 24, 21, 60};

// The offer of a reset, below the window, for errors that do not reset the
// catalog by themselves.
void ShowOffer(Platform& p) {
  const std::string blank(kOfferBox.right - kOfferBox.left + 1, ' ');
  PrintAt(p, kOfferBox.top, kOfferBox.left, blank, 7);
  PrintAt(p, kOfferBox.top + 1, kOfferBox.left, " Push F1 to set filename to default. ", 7);
  PrintAt(p, kOfferBox.bottom, kOfferBox.left, blank, 7);
}

// Reads the explanation lines of the help file. A help file that cannot be
// opened gives no lines; one that ends early gives blank lines for what is
// missing: the report must still come up, since it is the program's only
// way of telling what went wrong.
void ReadExplanation(Program& prog, const ExplanationLines& which, std::string& first, std::string& second) {
  first.clear();
  second.clear();
  if (which.first == 0) return;
  try {
    TextReader in;
    OpenHelpFile(prog, in);
    std::string line;
    for (int n = 1; n <= which.second; ++n) {
      if (!in.ReadLine(line)) break;
      if (n == which.first) first = line;
      if (n == which.second) second = line;
    }
  } catch (const RuntimeFailure&) {
    // Whatever was read before the failure is shown.
  }
}

std::string FitFrom(int column, const std::string& text) {
  return text.substr(0, static_cast<size_t>(kLastColumn - column + 1));
}

// Sets the current catalog back to "CATALOG". When the settings file
// cannot be written the success message is not shown.
void ResetCatalog(Program& prog) {
  Platform& p = prog.platform;
  const std::string changing = "Changing filename... ";
  PrintAt(p, kChanging, changing, 7);
  try {
    prog.settings.Close();
    prog.settings.Open(prog.files());
    SettingsRecord r = prog.settings.Read(kSettingsCatalogRecord);
    r.SetMarker(kCatalogNameStored);
    r.SetName("CATALOG");
    prog.settings.Write(kSettingsCatalogRecord, r);
  } catch (const RuntimeFailure&) {
    return;
  }
  PrintAt(p, kChanging.row, kChanging.column + static_cast<int>(changing.size()), "Filename set to default of CATALOG ", 7);
}

}  // namespace

ExplanationLines ExplanationLinesFor(int error) {
  struct Range {
    int low, high, line;
  };
  static constexpr Range kRanges[] = {
      {6, 6, 104},   {7, 7, 106},   {24, 24, 108}, {57, 57, 108}, {25, 25, 110}, {27, 27, 112},
      {52, 55, 114}, {61, 61, 116}, {63, 64, 118}, {67, 67, 120}, {68, 68, 122}, {70, 70, 124},
      {71, 71, 126}, {72, 72, 128}, {75, 75, 130}, {76, 76, 132},
  };
  if (error < 6 || (error >= 8 && error <= 23)) return {102, 103};
  for (const Range& r : kRanges)
    if (error >= r.low && error <= r.high) return {r.line, r.line + 1};
  return {};
}

bool IsFileNameError(int error) {
  switch (error) {
    case 52: case 53: case 54: case 64: case 71: case 75: case 76:
      return true;
    default:
      return false;
  }
}

void ProblemReport(Program& prog, int& error) {
  Platform& p = prog.platform;
  p.keyboard().SetFunctionKey(1, kReportF1);
  const bool fileNameError = IsFileNameError(error);

  if (!fileNameError) ShowOffer(p);
  PrintAt(p, kReportTitle, "PROBLEM REPORT -", 7);

  prog.CloseAllFiles();
  std::string first, second;
  ReadExplanation(prog, ExplanationLinesFor(error), first, second);
  PrintAt(p, kExplanationFirst, FitFrom(kExplanationFirst.column, first), 7);
  PrintAt(p, kExplanationSecond, FitFrom(kExplanationSecond.column, second), 7);
  // What the failure itself said (a printer program's first line of
  // error), on the row a reset's messages would take.
  if (!prog.state.problemWords.empty())
    PrintAt(p, kFailureWords, FitFrom(kFailureWords.column, charset::Utf8ToCp437(prog.state.problemWords)), 7);

  if (fileNameError) ResetCatalog(prog);

  PrintAt(p, kErrorCode, "Basic Error code: " + std::to_string(error), 7);
  PrintAt(p, kStartOverPrompt, "Push any key to start over (ESC to exit)... ", 7);

  // Only a key ends the wait; the buttons are read once, as they are when
  // the key arrives.
  const Key key = WaitKey(prog);
  int x = 0, y = 0, buttons = 0;
  p.mouse().Status(x, y, buttons);
  if (buttons & kLeftButtonDown) return;
  if ((buttons & kRightButtonDown) || IsChar(key, kKeyEsc)) {
    prog.CloseAllFiles();
    throw EndProgram{};
  }
  if (IsChar(key, kReportF1)) ResetCatalog(prog);
}

}  // namespace zeb
