// The Quick View list: one row per entry a run passes on, kept in the work
// file QUIKVIEW.TMP and shown on display page 1, browsed with the cursor
// keys and the mouse; Enter opens the selected entry on the form.
//
// QUIKVIEW.TMP: fixed-length records numbered from 1 in the order the
// entries were listed. P is the sum, over the lines 1..21 whose width is
// not 0, of (width + 1).
//
//   OFFSET  SIZE  DESCRIPTION
//   0       P     row text: per existing line "\xB3" + its stored text cut to
//                 the Quick View width; the whole blank-filled to P
//   P       4     entry number, Real4
#include <algorithm>

#include "entry/entry.h"
#include "search/search.h"
#include "search/search_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/run.h"
#include "store/codec.h"

namespace zeb {

namespace {

constexpr const char* kOpenName = "QuikView.TMP";
constexpr const char* kDeleteName = "QUIKVIEW.TMP";
constexpr int kFirstRow = 2, kLastRow = 22, kShownColumns = 79;
constexpr Rect kListRows{2, 1, 22, 80};
constexpr ScreenPoint kEntryCountAt{1, 61};      // the entry number shown
constexpr ScreenPoint kActivityRuleAt{2, 50};    // the rule under the activity label
constexpr ScreenPoint kActivityLabelAt{2, 61};
constexpr ScreenPoint kStatusRowAt{24, 1};       // the two bottom rows, blanked
constexpr ScreenPoint kKeyRowAt{25, 1};
constexpr ScreenPoint kSelectLabelAt{25, 57};    // "PUSH ENTER TO SELECT "
constexpr ScreenPoint kEndOfSearchAt{25, 35};    // the end with nothing selected
constexpr ScreenPoint kEntriesListedAt{25, 31};  // the count listed, before its blanks are cut
// The list page's bars and title.
constexpr ScreenPoint kMatchesBarAt{1, 1};
constexpr ScreenPoint kMatchesTitleAt{1, 35};
constexpr ScreenPoint kMatchesFootAt{23, 1};

}  // namespace

int QuickViewRowLength(const CatalogStore& store) {
  int p = 0;
  for (int line = 1; line <= kLineCount; ++line)
    if (store.LineWidth(line) > 0) p += store.LineWidth(line) + 1;
  return p;
}

std::string QuickViewRowText(const CatalogStore& store, int quickViewWidth) {
  if (quickViewWidth < 2 || quickViewWidth > kMaxLineWidth) quickViewWidth = kMaxLineWidth;
  std::string row;
  for (int line = 1; line <= kLineCount; ++line) {
    if (store.LineWidth(line) <= 0) continue;
    row += '\xB3';
    std::string_view text = store.LineView(line);
    if (text.size() > static_cast<size_t>(quickViewWidth)) text = text.substr(0, static_cast<size_t>(quickViewWidth));
    row += text;
  }
  row.resize(static_cast<size_t>(QuickViewRowLength(store)), ' ');
  return row;
}

namespace {

struct ListRecord {
  std::string text;
  double entry = 0;
};

ListRecord ReadListRecord(QuickViewState& qv, int r) {
  ListRecord rec;
  if (!qv.open || r < 1 || r > qv.count) return rec;
  std::vector<uint8_t> buf(static_cast<size_t>(qv.rowLength + 4));
  qv.file.Read(r, buf.data());
  rec.text.assign(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(qv.rowLength));
  rec.entry = DecodeReal4(buf.data() + qv.rowLength);
  return rec;
}

void ShowRow(Program& prog, QuickViewState& qv, int record, int row) {
  Platform& p = prog.platform;
  std::string shown;
  double entry = 0;
  if (record >= 1 && record <= qv.count) {
    const ListRecord rec = ReadListRecord(qv, record);
    entry = rec.entry;
    const size_t from = static_cast<size_t>(std::max(qv.offset, 1) - 1);
    if (from < rec.text.size()) shown = rec.text.substr(from, kShownColumns);
  }
  shown.resize(kShownColumns, ' ');
  const bool selected = record == qv.selected;
  PrintAt(p, row, 1, shown, selected ? prog.ReverseAttr() : prog.TextAttr());
  if (selected) {
    PrintAt(p, kEntryCountAt, FormatNumber(" ENTRY: ######### ", entry), prog.TextAttr());
    p.screen().SetCursorVisible(false);
  }
}

void ShowPage(Program& prog, QuickViewState& qv) {
  for (int row = kFirstRow; row <= kLastRow; ++row) ShowRow(prog, qv, qv.top + row - kFirstRow, row);
}

void ShowListPage(Program& prog) {
  TextScreen& s = prog.platform.screen();
  s.SetActivePage(1);
  s.SetVisualPage(1);
}

void ShowFormPage(Program& prog) {
  TextScreen& s = prog.platform.screen();
  s.SetActivePage(0);
  s.SetVisualPage(0);
}

// Keeps the selection on a listed record and a row of the page.
void PlaceSelection(QuickViewState& qv) {
  qv.selected = qv.top + qv.selectedRow - kFirstRow;
  if (qv.selected > qv.count) {
    qv.selected = qv.count;
    qv.selectedRow = qv.selected - qv.top + kFirstRow;
  }
  if (qv.selected < 1) {
    qv.selected = 1;
    qv.top = 1;
    qv.selectedRow = kFirstRow;
  }
}

// Closes the list; the shell is then set up again from stage D.
CommandOutcome CloseList(Program& prog) {
  DiscardQuickView(prog);
  prog.state.Activity = Activity::kMakeEntries;
  ResetTotals(prog);
  // Stage D keeps the activity; the search state is reset here instead.
  prog.modules.resetSearch ? prog.modules.resetSearch(prog) : void();
  return CommandOutcome::Restart(kStageD);
}

// Opens the selected entry on the form; the outcome of its load (an Esc
// waiting abandons it).
CommandOutcome OpenSelected(Program& prog, QuickViewState& qv) {
  const ListRecord rec = ReadListRecord(qv, qv.selected);
  const EntryNumber n = EntryNumberOf(rec.entry);
  if (n < 1 || n > prog.store.EntryCount()) return CommandOutcome::GoOn();  // not an entry: the list stays
  qv.remembered = qv.selected;
  qv.rememberedRow = qv.selectedRow;
  prog.state.Activity = Activity::kQuickView;
  ShowFormPage(prog);
  if (const CommandOutcome shown = LoadEntry(prog, n); shown.Restarts()) return shown;
  // The form's top border names the entry now open and the activity: the
  // load's note and the number of the entry shown before do not stay.
  Platform& p = prog.platform;
  ShowEntryNumber(prog, n);
  PrintAt(p, kActivityRuleAt, std::string(30, '\xCD'), prog.LineAttr());
  PrintAt(p, kActivityLabelAt, ActivityLabel(Activity::kQuickView), prog.LineAttr());
  return CommandOutcome::GoOn();
}

void StatusLine(Program& prog, QuickViewState& qv) {
  Platform& p = prog.platform;
  PrintAt(p, kStatusRowAt, std::string(80, ' '), prog.TextAttr());
  PrintAt(p, kKeyRowAt, std::string(80, ' '), prog.TextAttr());
  PrintAt(p, kSelectLabelAt, "PUSH ENTER TO SELECT ", prog.ReverseAttr());
  if (qv.selected == 0) PrintAt(p, kEndOfSearchAt, " END OF SEARCH - Push ENTER to continue. ", prog.ReverseAttr());
  else {
    // Room for 7 digits: a longer count starts further left and ends at
    // column 53 as a count of up to 3 digits does from column 35.
    const std::string text = FormatNumber("####### ENTRIES LISTED ", qv.count);
    const size_t surplus = std::min<size_t>(text.find_first_not_of(' '), 4);
    PrintAt(p, kEntriesListedAt.row, kEntriesListedAt.column + static_cast<int>(surplus), text.substr(surplus), prog.ReverseAttr());
  }
}

// The Quick View list as a run: it shows the list and browses it on a
// prompt of its own (the cursor keys, PgUp, PgDn, Home, End, the mouse);
// Enter or a held click opens the selected entry on the form, after which
// the run waits, without keys of its own but F1 and F2 (activity Quick
// View On), to show the list again.
class QuickViewRun final : public Run {
 public:
  RunStep Step(Program& prog) override;
  std::optional<RunStep> Input(Program& prog, const RunInput& input) override;
  bool Exclusive() const override { return browsing_; }

 private:
  // One look while browsing.
  RunStep Browse(Program& prog, const RunInput& input);
  void MoveTo(Program& prog, QuickViewState& qv, int record, int row);

  bool presented_ = false;  // the list was shown once; later steps show it again
  bool browsing_ = false;
};

RunStep QuickViewRun::Step(Program& prog) {
  QuickViewState& qv = prog.State<QuickViewState>();
  if (!presented_) {
    presented_ = true;
    // The whole list is on disk while it is browsed.
    if (qv.open) qv.file.Flush();
    ShowListPage(prog);
    if (qv.count == 0) return RunStep::End(CloseList(prog));
    qv.selected = qv.count;
    qv.selectedRow = std::min(qv.nextRow - 1, kLastRow);
    if (qv.selectedRow < kFirstRow) qv.selectedRow = kFirstRow;
    qv.top = std::max(1, qv.selected - (qv.selectedRow - kFirstRow));
  } else {
    // Back from the entry opened: the selection it was opened from.
    if (!qv.open || qv.count == 0) return RunStep::Wait();
    ShowListPage(prog);
    qv.selected = std::clamp(qv.remembered, 1, qv.count);
    qv.selectedRow = std::clamp(qv.rememberedRow, kFirstRow, kLastRow);
    qv.top = std::max(1, qv.selected - (qv.selectedRow - kFirstRow));
    qv.selectedRow = qv.selected - qv.top + kFirstRow;
  }
  StatusLine(prog, qv);
  ShowPage(prog, qv);
  browsing_ = true;
  return RunStep::Wait();
}

std::optional<RunStep> QuickViewRun::Input(Program& prog, const RunInput& input) {
  if (browsing_) return Browse(prog, input);
  // An entry from the list is open: F1 and F2 show the list again.
  if (prog.state.Activity != Activity::kQuickView || input.pressed != 0) return std::nullopt;
  if (IsChar(input.key, kKeyF1) || IsChar(input.key, kKeyF2)) return RunStep::Continue();
  return std::nullopt;
}

void QuickViewRun::MoveTo(Program& prog, QuickViewState& qv, int record, int row) {
  const int old = qv.selected, oldRow = qv.selectedRow;
  qv.selected = record;
  qv.selectedRow = row;
  ShowRow(prog, qv, old, oldRow);
  ShowRow(prog, qv, qv.selected, qv.selectedRow);
}

RunStep QuickViewRun::Browse(Program& prog, const RunInput& input) {
  Platform& p = prog.platform;
  QuickViewState& qv = prog.State<QuickViewState>();
  const Key& key = input.key;
  const bool left = input.Pressed(kLeftButtonDown);
  if (input.Pressed(kRightButtonDown) || IsChar(key, kKeyEsc)) {
    browsing_ = false;
    return RunStep::End(CloseList(prog));
  }
  bool enter = IsChar(key, kKeyEnter);
  if (left) {
    const int row = RowOfPixel(input.y), column = ColumnOfPixel(input.x);
    if (row == 25) {
      enter = column >= 63;
    } else {
      // The selection moves by the row difference, within the listed
      // records and the page.
      int target = qv.selected + (row - qv.selectedRow);
      const int firstOnPage = qv.top, lastOnPage = std::min(qv.count, qv.top + kLastRow - kFirstRow);
      target = std::clamp(target, firstOnPage, lastOnPage);
      MoveTo(prog, qv, target, target - qv.top + kFirstRow);
      WaitTicks(p, 4);
      int bx = 0, by = 0, held = 0;
      p.mouse().Status(bx, by, held);
      enter = (held & 1) != 0;
      // The release seen here ends this click: the next press is a new one.
      prog.runs().presses.Note(held);
    }
  }
  if (enter) {
    if (qv.selected == 0) {
      browsing_ = false;
      return RunStep::End(ClearForNewEntry(prog));
    }
    if (const CommandOutcome opened = OpenSelected(prog, qv); opened.Restarts()) {
      browsing_ = false;
      return RunStep::End(opened);
    }
    // Open on the form: the run waits for F1 or F2.
    if (prog.state.Activity == Activity::kQuickView) browsing_ = false;
    return RunStep::Wait();
  }
  if (IsScan(key, kScanDown)) {
    if (qv.selected >= qv.count) return RunStep::Wait();
    if (qv.selectedRow + 1 > kLastRow) {
      qv.selected += 1;
      qv.selectedRow = kLastRow;
      qv.top = std::max(1, qv.selected - 20);
      ShowPage(prog, qv);
    } else {
      MoveTo(prog, qv, qv.selected + 1, qv.selectedRow + 1);
    }
  } else if (IsScan(key, kScanUp)) {
    if (qv.selected <= 1) return RunStep::Wait();
    if (qv.selectedRow - 1 < kFirstRow) {
      qv.selected -= 1;
      qv.selectedRow = kFirstRow;
      qv.top = qv.selected;
      ShowPage(prog, qv);
    } else {
      MoveTo(prog, qv, qv.selected - 1, qv.selectedRow - 1);
    }
  } else if (IsScan(key, kScanPgDn)) {
    qv.top += 20;
    if (qv.top + 20 > qv.count + 1) qv.top = qv.count - 20;
    qv.top = std::max(1, qv.top);
    PlaceSelection(qv);
    ShowPage(prog, qv);
  } else if (IsScan(key, kScanPgUp)) {
    qv.top = std::max(1, qv.top - 20);
    PlaceSelection(qv);
    ShowPage(prog, qv);
  } else if (IsScan(key, kScanHome)) {
    qv.top = 1;
    PlaceSelection(qv);
    ShowPage(prog, qv);
  } else if (IsScan(key, kScanEnd)) {
    qv.top = std::max(1, qv.count - 20);
    PlaceSelection(qv);
    ShowPage(prog, qv);
  } else if (IsScan(key, kScanRight)) {
    const std::string text = ReadListRecord(qv, qv.selected).text;
    const size_t found = text.find('\xB3', static_cast<size_t>(qv.offset));  // after the offset
    qv.offset = found == std::string::npos ? 1 : static_cast<int>(found) + 1;
    ShowPage(prog, qv);
  } else if (IsScan(key, kScanLeft)) {
    const std::string text = ReadListRecord(qv, qv.selected).text;
    if (qv.offset < 3) qv.offset = qv.rowLength;
    int pos = qv.offset - 2;
    while (pos > 1 && (pos > static_cast<int>(text.size()) || text[static_cast<size_t>(pos - 1)] != '\xB3')) --pos;
    qv.offset = std::max(pos, 1);
    ShowPage(prog, qv);
  }
  return RunStep::Wait();
}

}  // namespace

void OpenQuickView(Program& prog) {
  Platform& p = prog.platform;
  QuickViewState& qv = prog.State<QuickViewState>();
  qv.offset = 1;
  qv.nextRow = kFirstRow;
  qv.count = 0;
  qv.selected = 0;
  qv.top = 1;
  prog.state.quickViewCount = 0;
  ShowListPage(prog);
  ClearRect(p, kWholeScreen, prog.TextAttr(), 1);
  const int bar = Program::Attr(0, prog.state.colours.menuBar);
  PrintAt(p, kMatchesBarAt, std::string(80, ' '), bar, 1);
  PrintAt(p, kMatchesTitleAt, " MATCHES ", bar, 1);
  PrintAt(p, kMatchesFootAt, std::string(80, ' '), bar, 1);
  PrintAt(p, kStatusRowAt, std::string(80, ' '), 0, 1);
  PrintAt(p, kKeyRowAt, std::string(80, ' '), 0, 1);
  qv.file.Close();
  qv.open = false;
  // A new list starts an empty file, so that no row of an older list stays
  // behind the new one.
  prog.files().DeleteFileIfPresent(kDeleteName);
  qv.rowLength = QuickViewRowLength(prog.store);
  qv.file.Open(prog.files(), kOpenName, qv.rowLength + 4);
  // The rows go to the file in large pieces; the browse reads them back
  // from the batch as well.
  qv.file.SetWriteBatching(true);
  qv.open = true;
}

void AddToQuickView(Program& prog, EntryNumber entry) {
  Platform& p = prog.platform;
  QuickViewState& qv = prog.State<QuickViewState>();
  if (!qv.open) OpenQuickView(prog);
  prog.store.ReadEntry(entry);
  prog.store.SetCurrentEntry(entry);
  std::string row = QuickViewRowText(prog.store, prog.format.QuickViewWidth);
  std::vector<uint8_t> buf(row.begin(), row.end());
  buf.resize(static_cast<size_t>(qv.rowLength + 4), 0);
  EncodeReal4(static_cast<double>(entry), buf.data() + qv.rowLength);
  qv.file.Write(qv.count + 1, buf.data());
  if (qv.nextRow > kLastRow) {
    ScrollUp(p, kListRows, 1, 1);
    qv.nextRow = kLastRow;
  }
  row.resize(kShownColumns, ' ');
  PrintAt(p, qv.nextRow, 1, row, prog.TextAttr(), 1);
  qv.nextRow += 1;
  qv.count += 1;
  prog.state.quickViewCount = qv.count;
}

CommandOutcome PresentQuickView(Program& prog) { return prog.runs().Start(prog, std::make_unique<QuickViewRun>()); }

CommandOutcome PresentQuickViewAndWait(Program& prog) {
  if (const CommandOutcome shown = PresentQuickView(prog); shown.Restarts()) return shown;
  return WaitOnExclusiveRun(prog);
}

void DiscardQuickView(Program& prog) {
  Platform& p = prog.platform;
  QuickViewState& qv = prog.State<QuickViewState>();
  const bool had = qv.open;
  if (had) ClearRect(p, kWholeScreen, prog.TextAttr(), 1);
  qv.count = 0;
  prog.state.quickViewCount = 0;
  ShowFormPage(prog);
  qv.file.Close();
  qv.open = false;
  // A failing delete is ignored: the next list deletes the file before it
  // starts.
  if (had) (void)DeleteFile(p, kDeleteName);
}

}  // namespace zeb
