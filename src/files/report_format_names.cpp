// Report format names: FL modes 192 (choose the current report format, from
// the list of name.FMT files of the current directory or by typing a new
// name) and 292 (delete a report format file).
//
// Both screens work in a window over rows 1 to 24. Mode 192 writes record
// 22 of the catalog format file (code 2, the name as the title) and nothing
// else; mode 292 deletes one name.FMT file and writes nothing. A report
// format name is used as a file name only when it holds no ":", "\" or "."
// and name.FMT passes the file-name check, so it always names a file of the
// current directory.

#include <string>
#include <vector>

#include "files/files.h"
#include "files/fl_screen.h"
#include "files/transfer.h"
#include "lowlevel/lowlevel.h"
#include "platform/files.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/windows.h"
#include "store/catalog_format.h"
#include "store/codec.h"

namespace zeb {

namespace {

constexpr Rect kNamesWindow{1, 1, 24, 80};
constexpr int kWindowTextAttr = 7;
constexpr ScreenPoint kHelpAt{3, 3};          // two rows: the current name, the way out
constexpr ScreenPoint kHelpSecondAt{kHelpAt.row + 1, kHelpAt.column};
constexpr ScreenPoint kListAt{6, 5};          // the list of names: its corner, width and lowest row
constexpr int kListWidth = 24;
constexpr int kListBottomRow = 22;
constexpr ScreenPoint kNewNamePrompt{20, 7};
constexpr ScreenPoint kSavingLabel{24, 1};
constexpr ScreenPoint kNoFormatsMessage{6, 5};
constexpr ScreenPoint kDeleteRule{24, 2};      // the rule above the delete question
constexpr ScreenPoint kDeleteQuestion{22, 5};
constexpr ScreenPoint kDeleteYesAt{22, 33};    // the "Y" of the question's "(Y/N)"
constexpr ScreenPoint kDeletingLabel{23, 5};
// The refusal of a name that is no report format name.
constexpr int kMessageColumn = 3;
constexpr fl::BlockLine kNotValidName[] = {
    {3, " This is not a valid report name.  Report names can not have"},
    {4, " more than 8 characters.  They may not contain spaces or    "},
    {5, " punctuation such as \\, :, or periods.  Push any key...    "},
};
constexpr int kTypedNameLength = 30;
constexpr size_t kCurrentNameLength = 8;
constexpr size_t kDirectoryNameWidth = 12;

// The list items: each .FMT file's name without extension and 12 blanks.
std::vector<std::string> ReportFormatItems(Program& prog) {
  Platform& p = prog.platform;
  std::vector<std::string> items(1, "");
  const int count = CountMatches(p, "*.FMT");
  if (count <= 0) return items;
  std::vector<std::string> found(static_cast<size_t>(count) + 1, std::string(kDirectoryNameWidth, ' '));
  found[0] = "*.FMT";
  ReadDirectory(p, found);
  for (int i = 1; i <= count; ++i) {
    const std::string file = TrimRight(found[static_cast<size_t>(i)]);
    if (file.empty()) break;  // the directory changed between the count and the read
    items.push_back(file.substr(0, file.find('.')) + std::string(12, ' '));
  }
  return items;
}

std::string UpToFirstBlank(const std::string& item) { return item.substr(0, item.find(' ')); }

// Whether a file name is the one the shell's format file was opened under.
bool SameFileName(std::string a, std::string b) {
  UpperCase(a);
  UpperCase(b);
  return a == b;
}

// Stores the name in record 22 of the format file (code 2, the name as the
// title) and keeps the shell's open format file and its copy of the name in
// step with the disk.
void StoreReportFormatName(Program& prog, const std::string& formatFileName, const std::string& name) {
  if (formatFileName.empty()) return;
  std::string stored;
  {
    CatalogFormat file;
    file.OpenFormatFileNamed(prog.files(), formatFileName);
    file.WriteReportFormatName(name);
    stored = file.ReportFormatName;
  }
  if (SameFileName(formatFileName, prog.state.FormatFileName)) {
    prog.format.ReportFormatName = stored;
    if (prog.format.isOpen()) {
      // The shell's handle may hold record 22 as it was.
      prog.format.CloseFormatFile();
      prog.format.OpenFormatFile(prog.files(), prog.state.CatalogStem);
    }
  }
}

void CloseNamesWindow(Program& prog, ScopedWindow& window) {
  MouseHide(prog.platform);
  window.Close();
}

// The list of names at its place; false when the user left it with Esc.
bool PickName(Program& prog, const std::vector<std::string>& items, const MenuColourTable& menuColours, int& choice) {
  fl::PlaceCursor(prog, kListAt);
  int exitKey = 0;
  choice = 1;
  PickList(prog, items, choice, kListWidth, kListBottomRow, exitKey, 0, menuColours);
  return exitKey == kKeyEnter;
}

}  // namespace

bool IsValidReportFormatName(const std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_of(":\\.") != std::string::npos) return false;
  return ValidFileName(name + ".FMT") != 0;
}

void ChooseReportFormat(Program& prog, int& mode, const MenuColourTable& menuColours, std::string& reportFormatName,
                        const std::string& formatFileName) {
  Platform& p = prog.platform;
  for (;;) {
    ScopedWindow window(p, prog.windows, kNamesWindow);
    const std::vector<std::string> items = ReportFormatItems(prog);
    fl::PrintAt(prog, kHelpAt, "The current report format name is: " + reportFormatName, kWindowTextAttr);
    fl::PrintAt(prog, kHelpSecondAt, "Push ESC to exit or to enter new format name.", kWindowTextAttr);

    std::string name;
    bool picked = false;
    if (items.size() > 1) {
      int choice = 1;
      const bool entered = PickName(prog, items, menuColours, choice);
      WaitTicks(p, 4);
      if (entered && choice >= 1 && choice < static_cast<int>(items.size())) {
        name = UpToFirstBlank(items[static_cast<size_t>(choice)]);
        picked = true;
      }
    }
    if (!picked) {
      fl::PrintAt(prog, kNewNamePrompt, "Enter new report format name (ESC to exit): ", kWindowTextAttr);
      if (LineEditor(prog, name, {.maxLength = kTypedNameLength, .attr = kWindowTextAttr}) == EditResult::kEscape) {
        // Nothing chosen: the caller redraws instead of loading a format.
        CloseNamesWindow(prog, window);
        mode = kReportFormatNotChosen;
        return;
      }
      if (name.empty()) name = std::string(kStandardReportFormat);
    }
    fl::PrintAt(prog, kSavingLabel, "SAVING NEW NAME... ", kWindowTextAttr);

    if (!IsValidReportFormatName(name)) {
      const int attr = prog.TextAttr();
      fl::PrintBlock(prog, kMessageColumn, kNotValidName, attr);
      (void)WaitKey(prog);  // any key goes on
      continue;  // the window closes and opens again
    }

    StoreReportFormatName(prog, formatFileName, name);
    reportFormatName = name.substr(0, kCurrentNameLength);
    CloseNamesWindow(prog, window);
    return;
  }
}

void DeleteReportFormat(Program& prog, const MenuColourTable& menuColours, const std::string& reportFormatName) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kNamesWindow);
  const std::vector<std::string> items = ReportFormatItems(prog);
  fl::PrintAt(prog, kHelpAt, "DELETE A REPORT FORMAT.  The current format name is: " + reportFormatName,
              kWindowTextAttr);
  if (items.size() <= 1) {
    // Nothing to delete.
    fl::PrintAt(prog, kNoFormatsMessage, "No report format files found.  Push any key... ", kWindowTextAttr);
    int button = 0, row = 0, column = 0;
    (void)fl::WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
    CloseNamesWindow(prog, window);
    return;
  }
  fl::PrintAt(prog, kHelpSecondAt, "Push ESC to exit.", kWindowTextAttr);
  int choice = 1;
  if (!PickName(prog, items, menuColours, choice) || choice < 1 || choice >= static_cast<int>(items.size())) {
    CloseNamesWindow(prog, window);
    return;
  }

  const std::string name = UpToFirstBlank(items[static_cast<size_t>(choice)]);
  fl::PrintAt(prog, kDeleteRule, std::string(78, static_cast<char>(205)), kWindowTextAttr);
  fl::PrintAt(prog, kDeleteQuestion, "OK to delete file " + PadText(name, 8) + " (Y/N)? ", kWindowTextAttr);
  MouseShow(p);
  int button = 0, row = 0, column = 0;
  const Key key = fl::WaitKeyOrPress(prog, button, row, column);
  const bool confirmed = IsChar(key, 'Y') || IsChar(key, 'y') || (button == kLeftButton && row == kDeleteYesAt.row && column == kDeleteYesAt.column);
  if (confirmed && IsValidReportFormatName(name)) {
    fl::PrintAt(prog, kDeletingLabel, "Deleting " + name + ".FMT", kWindowTextAttr);
    WaitTicks(p, 20);
    // Not examined: a format that could not be deleted is still listed next time.
    (void)DeleteFile(p, name + ".FMT");
  }
  CloseNamesWindow(prog, window);
}

}  // namespace zeb
