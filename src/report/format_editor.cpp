// Loading the report format, and the " SET REPORT FORMAT " editor.

#include <algorithm>

#include "report/report.h"
#include "report/report_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/screen_text.h"

namespace zeb {

namespace {

// Where the report format editor prints.
constexpr ScreenPoint kTitleBarAt{1, 1};
constexpr ScreenPoint kEditorTitleAt{1, 10};
constexpr ScreenPoint kTitlesModeAt{1, 40};
constexpr ScreenPoint kCursorRowAt{1, 60};
constexpr ScreenPoint kCursorColumnAt{1, 71};
constexpr ScreenPoint kF2KeyAt{24, 1};  // the function keys on the two bottom rows
constexpr ScreenPoint kItemAt{24, 6};  // the item in the F2 box
constexpr ScreenPoint kLengthFieldAt{24, 21};  // the length typed after F4
constexpr ScreenPoint kF3KeyAt{24, 26};
constexpr ScreenPoint kF4KeyAt{24, 37};
constexpr ScreenPoint kF8KeyAt{24, 55};
constexpr ScreenPoint kF9KeyAt{24, 68};
constexpr ScreenPoint kF5KeyAt{25, 1};
constexpr ScreenPoint kF6KeyAt{25, 15};
constexpr ScreenPoint kRowsFieldAt{25, 35};  // the report length typed after F6
constexpr ScreenPoint kF7KeyAt{25, 42};
constexpr ScreenPoint kF10KeyAt{25, 69};
constexpr ScreenPoint kSavingAt{23, 69};
// No catalog format yet: two rows and the key prompt.
constexpr int kNoFormatColumn = 10;
constexpr TextRow kNoFormatRows[] = {
    {10, "A CATALOG FORMAT MUST BE SETUP BEFORE A"},
    {12, "REPORT FORMAT CAN BE CREATED"},
    {14, " Push any key... "},
};
// The key labels that say the same at every redraw (F6 and F7 show the
// report length and the format's name), in the order they are printed.
constexpr PlacedText kFixedKeyLabels[] = {
    {kF2KeyAt, " F2 [                 ] "}, {kF3KeyAt, " F3 - SET "},    {kF4KeyAt, " F4 - SET LENGTH "},
    {kF8KeyAt, " F8 - CLEAR "},              {kF9KeyAt, " F9 - DELETE "},
};
constexpr PlacedText kLowerKeyLabels[] = {{kF5KeyAt, " F5 - SAVE "}, {kF10KeyAt, " F10 - EXIT "}};
constexpr Rect kNoFormatWindow = kNarrowWindow;
// The layout area: report row r on screen row r + 1, below the title bar;
// the lower frame on the row under the last report row. The standard
// layout's note stands on row 23 while no item is placed.
constexpr int kLayoutTopRow = 2;  // report row 1
constexpr int kLayoutColumns = kScreenColumns;
constexpr ScreenPoint kStandardNoteAt{23, 12};
constexpr int kShiftedCursorColumn = 40;  // where the cursor stands after the view moves
// A left press on the key rows: each key's place ends before the pixel
// column given (8 pixels a text column), in the order of the keys.
constexpr int kKeysRow = 24, kLowerKeysRow = 25;
constexpr int kKeysPressEnds[] = {192, 280, 424, 528, 624};  // F2, F3, F4, F8, F9
constexpr int kKeysPressKeys[] = {kKeyF2, kKeyF3, kKeyF4, kKeyF8, kKeyF9};
constexpr int kLowerKeysPressEnds[] = {104, 320, 536};  // F5, F6, F7; then F10 up to 632
constexpr int kLowerKeysPressKeys[] = {kKeyF5, kKeyF6, kKeyF7};
constexpr int kExitPressEnd = 632;

// The screen row of a report row, and the report row of a screen row.
constexpr int ScreenRowOf(int reportRow) { return kLayoutTopRow + reportRow - 1; }
constexpr int ReportRowOf(int screenRow) { return screenRow - kLayoutTopRow + 1; }

// Opens the format file of the current name and reads it; a file that
// cannot be opened or read loads as the blank format (nothing is written
// until the user saves).
void LoadNamedFormat(Program& prog) {
  ReportState& rs = Reports(prog);
  ShellState& st = prog.state;
  const ReportLines lines = CurrentReportLines(prog);
  st.ReportFormatName = ReportFormatFileStem(st.ReportFormatName);
  rs.format.name = st.ReportFormatName;
  rs.file.Close();
  // Opening a missing format makes it (empty); a catalog open read only
  // makes nothing and takes the blank format.
  if (st.catalogReadOnly && !prog.files().Exists(rs.format.name + ".FMT")) {
    MakeBlankFormat(rs.format, lines);
    return;
  }
  try {
    rs.file.Open(prog.files(), rs.format.name);
    (void)ReadReportFormat(rs.file, rs.format, lines);  // a blank format is edited like any other
  } catch (const RuntimeFailure&) {
    rs.file.Close();
    MakeBlankFormat(rs.format, lines);
  }
}

constexpr int kGridColumns = 256;  // report columns 0..255
constexpr int kViewLimit = 230;    // the largest view offset
constexpr int kViewStep = 40;

enum class Outcome { kContinue, kRestart, kReload, kEnd };

class FormatEditor {
 public:
  explicit FormatEditor(Program& prog)
      : prog_(prog), p_(prog.platform), rs_(Reports(prog)), lines_(CurrentReportLines(prog)) {}

  void Run();

 private:
  ReportFormat& fmt() { return rs_.format; }
  ReportItem& item(int i) { return rs_.format.items[static_cast<size_t>(i)]; }
  int reverse() const { return prog_.ReverseAttr(); }
  int normal() const { return prog_.TextAttr(); }
  bool Usable(int i) const { return lines_.widths[static_cast<size_t>(i)] > 0; }
  // The row under the last report row.
  int LowerFrameRow() { return ScreenRowOf(fmt().rows) + 1; }

  void ClearGrid();
  void Mark(int i, int value);
  bool Free(int row, int column, int length) const;
  void DrawItem(int i, bool erase);
  void Erase(int i);
  void DrawLayout();
  void RedrawArea();
  void DrawBars();
  void DrawItemBox();
  void DrawLowerFrame(bool blank);
  void DrawStandardNote();
  void Load();

  void StepItem(int direction);
  void Place();
  void PlaceAt(int row, int column);
  Outcome SetLength();
  Outcome SetRows();
  void Save();
  void Clear();
  void Delete();
  void ToggleTitles();
  Outcome ChooseFormat();
  Outcome Click(int x, int y);
  Outcome OnKey(const Key& key);
  void ShiftView(int by);
  // Reads up to `count` characters at the row and column; false on Esc.
  bool ReadDigits(int row, int column, int count, std::string& typed);

  Program& prog_;
  Platform& p_;
  ReportState& rs_;
  ReportLines lines_;
  std::array<std::array<uint8_t, kGridColumns>, kMaxReportRows + 1> grid_{};  // [row 1..21][column]
  int cursorRow_ = kLayoutTopRow;  // screen row kLayoutTopRow .. ScreenRowOf(rows)
  int cursorColumn_ = 1;  // screen column 1..kLayoutColumns
  int current_ = 1;
  int view_ = 0;          // the report column shown at screen column 1 is view_ + 1
};

void FormatEditor::ClearGrid() {
  for (auto& row : grid_) row.fill(0);
}

void FormatEditor::Mark(int i, int value) {
  const ReportItem& it = item(i);
  if (it.row < 1 || it.row > kMaxReportRows) return;
  const int first = std::max(it.column, 0);
  const int last = std::min(it.column + it.length, kGridColumns - 1);
  for (int c = first; c <= last; ++c) grid_[static_cast<size_t>(it.row)][static_cast<size_t>(c)] =
      static_cast<uint8_t>(value);
}

bool FormatEditor::Free(int row, int column, int length) const {
  if (row < 1 || row > kMaxReportRows) return false;
  for (int c = std::max(column, 0); c <= column + length && c < kGridColumns; ++c)
    if (grid_[static_cast<size_t>(row)][static_cast<size_t>(c)] != 0) return false;
  return true;
}

void FormatEditor::DrawItem(int i, bool erase) {
  const ReportItem& it = item(i);
  const int screenRow = ScreenRowOf(it.row);
  if (it.row < 1 || it.row > fmt().rows) return;
  const int column = it.column, length = it.length, v = view_;
  if (length < 1 || column + length < v || column > v + kLayoutColumns) return;
  const std::string text = erase ? std::string(static_cast<size_t>(length), ' ')
                                 : ItemDisplayText(lines_.titles[static_cast<size_t>(i)], length);
  std::string shown;
  int at = 1;
  if (column <= v + 1) {
    const int n = length + column - v - 1;
    if (n < 1) return;
    shown = text.substr(static_cast<size_t>(length - n));
  } else {
    at = column - v;
    shown = column + length < v + kLayoutColumns ? text : text.substr(0, static_cast<size_t>(v + kLayoutColumns - column));
  }
  const int room = kLayoutColumns + 1 - at;  // the cells from `at` to the right edge
  if (static_cast<int>(shown.size()) > room) shown.resize(static_cast<size_t>(room));
  PrintAt(p_, screenRow, at, shown, normal());
}

void FormatEditor::Erase(int i) {
  Mark(i, 0);
  DrawItem(i, true);
}

void FormatEditor::DrawLayout() {
  for (int i = 1; i <= kReportItems; ++i) {
    const ReportItem& it = item(i);
    if (it.row < 1 || it.row > fmt().rows) continue;
    Mark(i, i);
    DrawItem(i, false);
  }
}

void FormatEditor::RedrawArea() {
  ClearRect(p_, Rect{kLayoutTopRow, 1, ScreenRowOf(fmt().rows), kLayoutColumns}, normal(), -1);
  ClearGrid();
  DrawLayout();
}

void FormatEditor::DrawLowerFrame(bool blank) {
  PrintAt(p_, LowerFrameRow(), 1, std::string(kLayoutColumns, blank ? ' ' : '\xB1'), normal());
}

// Row 23, above the keys: while no item is placed, the note that reports
// use the standard layout; otherwise what the row holds without it (the
// lower frame when the layout area reaches down to it, or blanks).
void FormatEditor::DrawStandardNote() {
  if (!HasPlacedItem(fmt())) {
    PrintAt(p_, kStandardNoteAt, " REPORTS USE THE STANDARD LAYOUT UNTIL AN ITEM IS PLACED ", reverse());
  } else if (LowerFrameRow() == kStandardNoteAt.row) {
    DrawLowerFrame(false);
  } else {
    PrintAt(p_, kStandardNoteAt.row, 1, std::string(kScreenColumns, ' '), normal());
  }
}

void FormatEditor::DrawBars() {
  const int rv = reverse();
  PrintTexts(p_, kFixedKeyLabels, rv);
  PrintAt(p_, kF6KeyAt, FormatNumber(" F6 - RPRT LENGTH [ ## ] ", fmt().rows), rv);
  PrintAt(p_, kF7KeyAt, FormatText(" F7 - FORMAT [ \\      \\ ] ", fmt().name), rv);
  PrintTexts(p_, kLowerKeyLabels, rv);
  PrintAt(p_, kTitleBarAt, std::string(kScreenColumns, '\xB1'), normal());
  DrawLowerFrame(false);
}

void FormatEditor::DrawItemBox() {
  const int rv = reverse();
  PrintAt(p_, kEditorTitleAt, " SET REPORT FORMAT ", rv);
  PrintAt(p_, kTitlesModeAt, fmt().includeTitles ? " include titles " : "   no titles    ", rv);
  PrintAt(p_, kItemAt,
          FormatText("\\            \\", lines_.titles[static_cast<size_t>(current_)]) +
              FormatNumber(" ##", item(current_).length),
          rv);
}

void FormatEditor::Load() {
  ClearRect(p_, kWholeScreen, normal(), -1);
  ClearGrid();
  view_ = 0;
  LoadNamedFormat(prog_);
  DrawLayout();
  if (cursorRow_ > ScreenRowOf(fmt().rows)) cursorRow_ = ScreenRowOf(fmt().rows);
  DrawBars();
  DrawItemBox();
}

void FormatEditor::StepItem(int direction) {
  int i = current_;
  for (int n = 0; n < kReportItems; ++n) {
    i += direction;
    if (i > kReportItems) i = 1;
    if (i < 1) i = kReportItems;
    if (Usable(i)) break;
  }
  current_ = i;
  DrawItemBox();
}

void FormatEditor::Place() {
  if (item(current_).placed()) Erase(current_);
  PlaceAt(ReportRowOf(cursorRow_), view_ + cursorColumn_);
}

void FormatEditor::PlaceAt(int row, int column) {
  ReportItem& it = item(current_);
  it.row = row;
  it.column = column;
  if (it.column + it.length >= kGridColumns - 1 || !Free(it.row, it.column, it.length)) {
    it.row = 0;
    prog_.Beep();
    return;
  }
  // The cells are reserved at once, so later placements are tested
  // against this one.
  Mark(current_, current_);
  DrawItem(current_, false);
}

bool FormatEditor::ReadDigits(int row, int column, int count, std::string& typed) {
  typed.clear();
  TextScreen& s = p_.screen();
  while (static_cast<int>(typed.size()) < count) {
    s.SetCursor(-1, row, column + static_cast<int>(typed.size()));
    s.SetCursorVisible(true);
    const Key key = WaitKey(prog_);
    if (IsRefusedChar(key)) {
      prog_.Beep();
      continue;
    }
    // Typed and pasted characters count; command codes (127 up) do not.
    const int code = IsPastedLineEnd(key) ? 13 : key.IsCommandChar() ? key.code() : TextChar(key);
    if (code == 0 || (key.IsCommandChar() && code >= 127)) continue;
    const char c = static_cast<char>(code);
    if (c == kKeyEsc) return false;
    if (c == kKeyEnter) break;
    if (c == '.') continue;
    PrintAt(p_, row, column + static_cast<int>(typed.size()), std::string(1, c), reverse());
    typed += c;
  }
  return true;
}

Outcome FormatEditor::SetLength() {
  ReportItem& it = item(current_);
  if (it.column < view_ || it.column > view_ + kLayoutColumns) return Outcome::kContinue;
  PrintAt(p_, kLengthFieldAt, "  ", reverse());
  std::string typed;
  if (!ReadDigits(kLengthFieldAt.row, kLengthFieldAt.column, 2, typed)) return Outcome::kEnd;
  int value = static_cast<int>(BasicVal(typed));
  PrintAt(p_, kLengthFieldAt, FormatNumber("##", value), reverse());
  value = std::clamp(value, 1, kMaxEditLength);
  const bool wasPlaced = it.placed();
  const int row = it.row, column = it.column;
  if (wasPlaced) Erase(current_);
  it.length = value;
  if (wasPlaced) {
    // Placed again as F3 places it, with the cursor on its first cell.
    cursorRow_ = ScreenRowOf(row);
    cursorColumn_ = std::clamp(column - view_, 1, kLayoutColumns);
    PlaceAt(row, column);
  }
  DrawItemBox();
  return Outcome::kContinue;
}

Outcome FormatEditor::SetRows() {
  PrintAt(p_, kRowsFieldAt, "  ", reverse());
  std::string typed;
  if (!ReadDigits(kRowsFieldAt.row, kRowsFieldAt.column, 2, typed)) return Outcome::kEnd;
  const int value = std::clamp(static_cast<int>(BasicVal(typed)), 1, kMaxReportRows);
  DrawLowerFrame(true);
  const int oldRows = fmt().rows;
  // Items on rows beyond the new count leave the screen and the grid but
  // keep their places, so they are saved as they stand; items brought back
  // into range by a larger count show again.
  ClearRect(p_, Rect{kLayoutTopRow, 1, ScreenRowOf(std::max(oldRows, value)), kLayoutColumns}, normal(), -1);
  fmt().rows = value;
  ClearGrid();
  DrawLayout();
  DrawLowerFrame(false);
  PrintAt(p_, kRowsFieldAt, FormatNumber("##", value), reverse());
  if (cursorRow_ > ScreenRowOf(value)) cursorRow_ = ScreenRowOf(value);
  return Outcome::kContinue;
}

void FormatEditor::Save() {
  view_ = 0;
  PrintAt(p_, kSavingAt, " SAVING... ", normal());
  if (!rs_.file.isOpen()) rs_.file.Open(prog_.files(), fmt().name);
  WriteReportFormat(rs_.file, fmt());
}

void FormatEditor::Clear() {
  for (int i = 1; i <= kReportItems; ++i) {
    item(i).row = 0;
    item(i).column = 0;
  }
  RedrawArea();
}

void FormatEditor::Delete() {
  ReportItem& it = item(current_);
  if (!it.placed() || it.column + it.length < view_ || it.column > view_ + kLayoutColumns) return;
  Erase(current_);
  it.row = 0;
}

void FormatEditor::ToggleTitles() {
  fmt().includeTitles = !fmt().includeTitles;
  const int change = fmt().includeTitles ? kTitleExtra : -kTitleExtra;
  for (int i = 1; i <= kReportItems; ++i) item(i).length += change;
  Save();
}

Outcome FormatEditor::ChooseFormat() {
  ShellState& st = prog_.state;
  const bool chosen = prog_.modules.chooseReportFormat && prog_.modules.chooseReportFormat(prog_);
  // Record 22 may have been written through the selection's own handle.
  prog_.format.CloseFormatFile();
  prog_.format.OpenFormatFile(prog_.files(), st.CatalogStem);
  return chosen ? Outcome::kRestart : Outcome::kEnd;
}

void FormatEditor::ShiftView(int by) {
  view_ = std::clamp(view_ + by, 0, kViewLimit);
  cursorColumn_ = kShiftedCursorColumn;
  RedrawArea();
}

Outcome FormatEditor::Click(int x, int y) {
  p_.WaitTicks(4);
  if (y == PixelOfRow(kLowerKeysRow)) {
    for (size_t k = 0; k < std::size(kLowerKeysPressEnds); ++k)
      if (x < kLowerKeysPressEnds[k]) return OnKey(Key::Char(kLowerKeysPressKeys[k]));
    if (x < kExitPressEnd) return Outcome::kEnd;
    return Outcome::kContinue;
  }
  if (y == PixelOfRow(kKeysRow)) {
    for (size_t k = 0; k < std::size(kKeysPressEnds); ++k)
      if (x < kKeysPressEnds[k]) return OnKey(Key::Char(kKeysPressKeys[k]));
    return Outcome::kContinue;
  }
  cursorRow_ = std::clamp(RowOfPixel(y), kLayoutTopRow, ScreenRowOf(fmt().rows));
  cursorColumn_ = std::clamp(ColumnOfPixel(x), 1, kLayoutColumns);
  return Outcome::kContinue;
}

Outcome FormatEditor::OnKey(const Key& key) {
  const int rows = fmt().rows;
  if (key.IsExtended()) {
    switch (key.scan()) {
      case kScanDown:
        cursorRow_ = cursorRow_ >= ScreenRowOf(rows) ? kLayoutTopRow : cursorRow_ + 1;
        break;
      case kScanUp:
        cursorRow_ = cursorRow_ <= kLayoutTopRow ? ScreenRowOf(rows) : cursorRow_ - 1;
        break;
      case kScanRight:
        if (cursorColumn_ < kLayoutColumns - 1) ++cursorColumn_;
        else if (view_ < kViewLimit) ShiftView(kViewStep);
        break;
      case kScanLeft:
        // Shifting stops only at the left end, so every column can be
        // reached with Left (the view offset need not be a multiple of 40).
        if (cursorColumn_ > 1) --cursorColumn_;
        else if (view_ > 0) ShiftView(-kViewStep);
        break;
      case kScanCtrlRight:
        ShiftView(kViewStep);
        break;
      case kScanCtrlLeft:
        ShiftView(-kViewStep);
        break;
      default:
        break;
    }
    return Outcome::kContinue;
  }
  if (!key.IsCommandChar()) return Outcome::kContinue;
  switch (key.code()) {
    case kKeyF1:
      StepItem(-1);
      break;
    case kKeyF2:
      StepItem(1);
      break;
    case kKeyF3:
      Place();
      break;
    case kKeyF4:
      return SetLength();
    case kKeyF5:
      Save();
      return Outcome::kReload;
    case kKeyF6:
      return SetRows();
    case kKeyF7:
      return ChooseFormat();
    case kKeyF8:
      Clear();
      break;
    case kKeyF9:
      Delete();
      break;
    case kKeyCtrlT:
      ToggleTitles();
      return Outcome::kReload;
    case kKeyEnter:
      cursorColumn_ = 1;
      cursorRow_ = cursorRow_ >= ScreenRowOf(rows) ? kLayoutTopRow : cursorRow_ + 1;
      break;
    case kKeyEsc:
      return Outcome::kEnd;
    default:
      break;
  }
  return Outcome::kContinue;
}

void FormatEditor::Run() {
  bool any = false;
  for (int i = 1; i <= kLineCount; ++i) any = any || Usable(i);
  if (!any) {
    ScopedWindow window(p_, prog_.windows, kNoFormatWindow);
    PrintRows(p_, kNoFormatColumn, kNoFormatRows, 7);
    WaitKey(prog_);
    return;
  }
  TextScreen& s = p_.screen();
  for (;;) {  // step 2: a fresh start
    cursorRow_ = kLayoutTopRow;
    cursorColumn_ = 1;
    // The current item is the first that can be chosen.
    current_ = 1;
    while (!Usable(current_)) ++current_;
    view_ = 0;
    Outcome outcome = Outcome::kReload;
    while (outcome == Outcome::kReload) {  // step 3
      Load();
      ClearMousePresses(prog_.platform);
      outcome = Outcome::kContinue;
      while (outcome == Outcome::kContinue) {
        PrintAt(p_, kCursorRowAt, FormatNumber(" ROW ## ", ReportRowOf(cursorRow_)), reverse());
        PrintAt(p_, kCursorColumnAt, FormatNumber(" COL ### ", view_ + cursorColumn_), reverse());
        DrawStandardNote();
        MouseShow(p_);
        s.SetCursor(-1, cursorRow_, cursorColumn_);
        s.SetCursorVisible(true);
        const report::UserInput in = report::WaitInput(prog_);
        MouseHide(p_);
        if (in.right) outcome = Outcome::kEnd;
        else if (in.left) outcome = Click(in.x, in.y);
        else outcome = OnKey(in.key);
      }
    }
    if (outcome == Outcome::kEnd) break;
  }
  s.SetCursorVisible(false);
  p_.WaitTicks(2);
}

}  // namespace

void LoadReportFormat(Program& prog) { LoadNamedFormat(prog); }

void CloseReportFormatFile(Program& prog) { Reports(prog).file.Close(); }

void ReportFormatEditor(Program& prog) {
  FormatEditor editor(prog);
  editor.Run();
}

}  // namespace zeb
