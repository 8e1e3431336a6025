// Report destinations and the report settings of the open catalog.

#include <cmath>

#include "report/report.h"
#include "report/report_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "store/codec.h"

namespace zeb {

namespace {

// Where the destination and paper length screens print.
// The destinations in two columns: 1 to 4 on rows 8 to 11 at the left,
// 5 to 7 on rows 8 to 10 at the right; each choice's mark is the cell
// between its brackets.
constexpr int kDestinationsColumn = 10;
constexpr TextRow kDestinationRows[] = {
    {8, "[X] Monitor                         [ ] DBase File"},
    {9, "[ ] Printer - Continuous Paper      [ ] Quick View"},
    {10, "[ ] Printer - Single Sht. Feed      [ ] Labels"},
    {11, "[ ] ASCII (document) file"},
};
constexpr int kFirstDestinationRow = 8;
constexpr int kLeftDestinations = 4;  // 1 to 4 at the left, the rest at the right
constexpr int kLastDestination = 7;
constexpr int kLeftMarkColumn = 11, kRightMarkColumn = 47;
// A left press chooses by its row: at the left of pixel column 300 the
// left choices, at the right of 350 the right ones.
constexpr int kLeftChoicesEndX = 300, kRightChoicesStartX = 350;
// Where the pointer is put after a press that chose (pixels).
constexpr int kParkedPointerX = 600, kParkedPointerY = 16;
constexpr ScreenPoint kDestinationHelpAt{13, 15};
constexpr ScreenPoint kPaperTitleAt{9, 30};
constexpr ScreenPoint kPaperLengthAt{11, 10};
constexpr ScreenPoint kPaperPromptAt{13, 10};
constexpr ScreenPoint kPaperFieldAt{13, 48};  // after the prompt

}  // namespace

namespace report {

UserInput WaitInput(Program& prog) {
  Platform& p = prog.platform;
  for (;;) {
    UserInput in;
    in.key = ReadKey(prog);
    if (!in.key.empty()) return in;
    int status = 0, presses = 0;
    MouseButtonPress(p, kLeftButton, status, presses, in.x, in.y);
    if (presses > 0) {
      in.left = true;
      return in;
    }
    MouseButtonPress(p, kRightButton, status, presses, in.x, in.y);
    if (presses > 0) {
      in.right = true;
      return in;
    }
    p.IdleWait();
  }
}

}  // namespace report

using report::UserInput;

namespace {

void SetMenuText(Program& prog, int menu, int item, const std::string& text) {
  prog.state.menuTexts[static_cast<size_t>(item)][static_cast<size_t>(menu)] = text;
}

std::string OnOff(bool on) { return std::string(OnOffText(on)); }

// The marks of the destination selector.
void DrawDestinationMarks(Program& prog, int selection) {
  Platform& p = prog.platform;
  for (int row = kFirstDestinationRow; row < kFirstDestinationRow + kLeftDestinations; ++row) {
    PrintAt(p, row, kLeftMarkColumn, " ", 7);
    PrintAt(p, row, kRightMarkColumn, " ", 7);
  }
  if (selection <= kLeftDestinations) PrintAt(p, kFirstDestinationRow + selection - 1, kLeftMarkColumn, "X", 7);
  else PrintAt(p, kFirstDestinationRow + selection - kLeftDestinations - 1, kRightMarkColumn, "X", 7);
}

}  // namespace

ReportState& Reports(Program& prog) { return prog.State<ReportState>(); }

const ReportFormat& CurrentReportFormat(Program& prog) { return Reports(prog).format; }

const ReportFormat& PrintedReportFormat(Program& prog) {
  ReportState& rs = Reports(prog);
  if (HasPlacedItem(rs.format)) return rs.format;
  rs.standard = StandardLayout(CurrentReportLines(prog));
  return rs.standard;
}

ReportLines CurrentReportLines(Program& prog) {
  ReportLines lines;
  for (int i = 1; i <= kLineCount; ++i) {
    lines.widths[static_cast<size_t>(i)] = prog.store.LineWidth(i);
    lines.titles[static_cast<size_t>(i)] = prog.format.LineTitle[static_cast<size_t>(i)];
  }
  lines.widths[kEntryNumberItem] = kEntryNumberWidth;
  lines.titles[kEntryNumberItem] = std::string(kEntryNumberTitle);
  return lines;
}

namespace {

// Waits (idling) until the left button is up again.
void WaitForLeftRelease(Platform& p) {
  for (;;) {
    int x = 0, y = 0, buttons = 0;
    p.mouse().Status(x, y, buttons);
    if ((buttons & kLeftButtonDown) == 0) return;
    p.IdleWait();
  }
}

}  // namespace

Destination DestinationSelector(Program& prog) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kDialogWindow);
  PrintRows(p, kDestinationsColumn, kDestinationRows, 7);
  PrintAt(p, kDestinationHelpAt, "Push TAB to change setting.  Push ENTER when done.", 7);
  int selection = 1;
  ClearMousePresses(prog.platform);
  MouseShow(p);
  for (;;) {
    const UserInput in = report::WaitInput(prog);
    if (in.left) {
      const int row = RowOfPixel(in.y);
      const int onRow = row - kFirstDestinationRow + 1;  // 1 on the first row of choices
      if (in.x < kLeftChoicesEndX && onRow >= 1 && onRow <= kLeftDestinations) selection = onRow;
      else if (in.x > kRightChoicesStartX && onRow >= 1 && onRow <= kLastDestination - kLeftDestinations)
        selection = kLeftDestinations + onRow;
      MouseMoveTo(p, kParkedPointerX, kParkedPointerY);
      // The release belongs to this click: it is awaited here, so that it
      // does not choose an item of the menu that opens next.
      WaitForLeftRelease(p);
      break;
    }
    if (in.right) continue;
    if (IsChar(in.key, kKeyEnter) || IsChar(in.key, kKeyEsc)) break;
    if (IsChar(in.key, kKeyTab)) {
      selection = selection == kLastDestination ? 1 : selection + 1;
      DrawDestinationMarks(prog, selection);
    } else if (IsScan(in.key, kScanShiftTab)) {
      selection = selection == 1 ? kLastDestination : selection - 1;
      DrawDestinationMarks(prog, selection);
    }
  }
  MouseHide(p);
  window.Close();
  p.WaitTicks(2);
  return DestinationOf(selection);
}

void PaperLengthDialog(Program& prog) {
  Platform& p = prog.platform;
  CatalogFormat& f = prog.format;
  f.ReadFormatRecord(kRecordPaperLength);
  ScopedWindow window(p, prog.windows, kMiddleWindow);
  PrintAt(p, kPaperTitleAt, "[ SET PAPER LENGTH ]", prog.HighlightAttr());
  PrintAt(p, kPaperLengthAt, FormatNumber("Paper length is set to ### lines.", f.PaperLength), 7);
  PrintAt(p, kPaperPromptAt, "Enter any length from 1 to 999 lines: ", 7);
  p.screen().SetCursor(-1, kPaperFieldAt.row, kPaperFieldAt.column);
  double value = 0;
  const EditResult result = NumberEditor(prog, value, {.width = 4});
  window.Close();
  double whole = std::nearbyint(value);
  if (whole < 1) whole = 1;
  if (whole > 999) whole = 999;
  if (result == EditResult::kEscape) return;
  f.PaperLength = static_cast<int>(whole);
  f.WritePaperLength();
}

void ToggleDashedLine(Program& prog) {
  CatalogFormat& f = prog.format;
  f.DashedLine = !f.DashedLine;
  f.WriteDashedLine();
}

void ToggleColumnHeadings(Program& prog) {
  CatalogFormat& f = prog.format;
  f.ColumnHeadings = !f.ColumnHeadings;
  f.WriteColumnHeadings();
}

void ToggleLockTopLine(Program& prog) {
  CatalogFormat& f = prog.format;
  f.LockTopLine = !f.LockTopLine;
  f.WriteLockTopLine();
}

void ToggleCase(Program& prog) {
  CatalogFormat& f = prog.format;
  f.Case = 1 - (f.Case == 1 ? 1 : 0);
  f.WriteCase();
}

std::string SendToText(Destination destination) { return "Send To [" + DestinationName(destination) + "]"; }

std::string PageLengthText(int paperLength) { return "Page Length [" + BasicStr(paperLength) + "]"; }

std::string CaseText(int caseSetting) { return caseSetting == 1 ? "Case [Insensitive]" : "Case [ Sensitive ]"; }

void SetDestinationLabel(Program& prog) {
  SetMenuText(prog, kReportsMenu, kItemSendTo, SendToText(prog.state.Destination));
}

void RebuildReportTexts(Program& prog) {
  const CatalogFormat& f = prog.format;
  SetDestinationLabel(prog);
  SetMenuText(prog, kReportsMenu, kItemPageLength, PageLengthText(f.PaperLength));
  SetMenuText(prog, kReportsMenu, kItemDashedLine, "Dashed Line [" + OnOff(f.DashedLine) + "]");
  SetMenuText(prog, kReportsMenu, kItemColumnHeadings, "Column Headings [" + OnOff(f.ColumnHeadings) + "]");
  SetMenuText(prog, kReportsMenu, kItemLockTopLine, "Lock Top Line [" + OnOff(f.LockTopLine) + "]");
  SetMenuText(prog, kReportsMenu, kItemReportFormat, "Report Format [" + prog.state.ReportFormatName + "]");
  SetMenuText(prog, kSearchMenu, kItemCase, CaseText(f.Case));
}

std::optional<CommandOutcome> ChooseReportFormat(Program& prog) {
  ShellState& st = prog.state;
  const bool chosen = prog.modules.chooseReportFormat && prog.modules.chooseReportFormat(prog);
  if (!chosen) {
    // The selection asked for a redraw: the format file's fields are set
    // up again (record 22 may have changed on disk) and the main screen is
    // drawn.
    prog.format.CloseFormatFile();
    prog.format.OpenFormatFile(prog.files(), st.CatalogStem);
    return DrawMainScreen(prog);
  }
  // Record 22 was written through the selection's own handle: read it
  // afresh through ours.
  prog.format.CloseFormatFile();
  prog.format.OpenFormatFile(prog.files(), st.CatalogStem);
  LoadReportFormat(prog);
  return std::nullopt;
}

void ReportModule(Program& prog, int command) {
  switch (command) {
    case kCommandDestination:
      prog.state.Destination = DestinationSelector(prog);
      break;
    case kCommandBackup:
      BackupAndRecovery(prog);
      break;
    case kCommandFormatEditor:
      ReportFormatEditor(prog);
      break;
    case kCommandLoadFormat:
      LoadReportFormat(prog);
      break;
    default:
      DrawForm(prog);
      break;
  }
}

void InstallReportModules(Modules& modules) {
  modules.setDestinationLabel = SetDestinationLabel;
  modules.loadReportFormat = LoadReportFormat;
  // After a setting changes, its menu opens again with the item highlighted.
  auto thenReopen = [](void (*action)(Program&), int menu, int item) {
    return [action, menu, item](Program& prog) {
      action(prog);
      return OpenMenu(prog, menu, item);
    };
  };
  auto& a = modules.menuActions;
  a[MenuItem::kSendTo] = thenReopen([](Program& prog) { ReportModule(prog, kCommandDestination); },
                                              kReportsMenu, kItemSendTo);
  a[MenuItem::kPageLength] = thenReopen(PaperLengthDialog, kReportsMenu, kItemPageLength);
  a[MenuItem::kDashedLine] = thenReopen(ToggleDashedLine, kReportsMenu, kItemDashedLine);
  a[MenuItem::kColumnHeadings] = thenReopen(ToggleColumnHeadings, kReportsMenu, kItemColumnHeadings);
  a[MenuItem::kLockTopLine] = thenReopen(ToggleLockTopLine, kReportsMenu, kItemLockTopLine);
  a[MenuItem::kCase] = thenReopen(ToggleCase, kSearchMenu, kItemCase);
  a[MenuItem::kReportEditor] = [](Program& prog) {
    if (prog.state.Restricted != 0) return CommandOutcome::GoOn();
    ReportModule(prog, kCommandFormatEditor);
    return DrawMainScreen(prog);
  };
  a[MenuItem::kReportFormat] = [](Program& prog) {
    // A redraw asked for by the selection ends at the main screen.
    if (const std::optional<CommandOutcome> drawn = ChooseReportFormat(prog)) return *drawn;
    return OpenMenu(prog, kReportsMenu, kItemFormatEditor);
  };
  a[MenuItem::kBackup] = [](Program& prog) {
    ReportModule(prog, kCommandBackup);
    return CommandOutcome::Restart(kStageC);
  };
}

}  // namespace zeb
