// Eliminating deleted entries (the CO module), reserving space and erasing
// an index file.
#include <algorithm>
#include <memory>

#include "index/index.h"
#include "platform/journal.h"
#include "index/index_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/run.h"
#include "shell/windows.h"
#include "store/codec.h"

namespace zeb {

namespace {

// Where Eliminate deleted and Reserve space print.
constexpr ScreenPoint kTitleBarAt{1, 1};
constexpr ScreenPoint kWarningAt{5, 10};  // the two rows of the warning
constexpr ScreenPoint kWarningEndAt{6, 10};
constexpr ScreenPoint kContinueQuestionAt{8, 10};
constexpr ScreenPoint kContinueAnswerAt{8, 41};
constexpr ScreenPoint kContinueYesAt{8, 35};  // the "Y" and the "N" of "(Y/N)", which a click answers
constexpr ScreenPoint kContinueNoAt{8, 37};
constexpr ScreenPoint kCheckingAt{12, 10};
constexpr ScreenPoint kCheckedNumberAt{12, 27};
constexpr ScreenPoint kEntryShownAt{14, 10};  // the entry deleted or blanked
constexpr ScreenPoint kDeletedCountAt{16, 10};
constexpr ScreenPoint kReindexNoteAt{17, 10};
constexpr ScreenPoint kSortOffNoteAt{18, 10};
constexpr ScreenPoint kContinueKeyAt{19, 20};
constexpr ScreenPoint kReserveTitleAt{7, 35};
constexpr ScreenPoint kReserveCountAt{9, 10};
constexpr ScreenPoint kReservePromptAt{10, 10};  // the two rows of the prompt, and the number typed
constexpr ScreenPoint kReservePromptEndAt{11, 10};
constexpr ScreenPoint kReserveTypedAt{11, 43};
constexpr ScreenPoint kReserveCursorAt{11, 49};
constexpr ScreenPoint kReservingAt{13, 10};

// The answer at row 8: Y or a left click on its "Y" (column 35); a click
// on the "N" (column 37), the right button or any other key is no; other
// left clicks are ignored.
bool ConfirmElimination(Program& prog) {
  MouseShow(prog.platform);
  return AskYesNo(prog, kContinueYesAt.row, kContinueYesAt.column, kContinueNoAt.column, OtherClicks::kIgnored);
}

// The elimination's closing wait, a run of the key loop that takes every
// key and click: a key or a press of either button ends it, and the shell
// is set up again from stage C. The buttons are read by their press
// counters (the left one first), so that a press made while the entries
// were checked ends it at once, and a button merely still held from the
// answer does not.
class ClosingWait final : public Run {
 public:
  RunStep Step(Program& prog) override { return Taken(prog, ReadKey(prog)); }
  std::optional<RunStep> Input(Program& prog, const RunInput& in) override { return Taken(prog, in.key); }
  bool Exclusive() const override { return true; }

 private:
  static RunStep Taken(Program& prog, const Key& key) {
    if (!key.empty() || Pressed(prog, kLeftButton) || Pressed(prog, kRightButton))
      return RunStep::End(CommandOutcome::Restart(kStageC));
    return RunStep::Wait();
  }
  static bool Pressed(Program& prog, int button) {
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(prog.platform, button, status, presses, x, y);
    prog.runs().presses.Note(status);
    return presses > 0;
  }
};

}  // namespace

CommandOutcome EliminateDeletedEntries(Program& prog, const std::array<int, kFieldCount>& widths, int recordLength,
                                       const std::string& catalogName) {
  Platform& p = prog.platform;
  CatalogStore& store = prog.store;
  const std::string name = catalogName.substr(0, catalogName.find('.'));
  store.CloseEntryFile();
  store.OpenEntryFile(prog.files(), name);
  // The layout comes from the header; the one the shell passed must agree.
  if (store.RecordLength() != recordLength || store.LineWidths() != widths) {
    throw RuntimeFailure(kErrBadRecordLength, "the entry file's layout changed");
  }
  const int attr = prog.TextAttr();
  TextScreen& s = p.screen();
  ClearRect(p, kWholeScreen, attr, s.activePage());
  const EntryNumber count = std::max<EntryNumber>(0, store.EntryCount());

  PrintAt(p, kTitleBarAt, std::string(20, '\xB1') + " ELIMINATED DELETED ENTRIES " + std::string(20, '\xB1'), attr);
  PrintAt(p, kWarningAt, "This function will permanently erase deleted", attr);
  PrintAt(p, kWarningEndAt, "entries from the " + name + FormatNumber(" file with ####### entries.", count), attr);
  PrintAt(p, kContinueQuestionAt, "Do you want to continue (Y/N)? ", attr);
  CursorAt(p, kContinueAnswerAt);
  if (!ConfirmElimination(prog)) return CommandOutcome::Restart(kStageC);
  PrintAt(p, kContinueAnswerAt, "YES ", attr);
  PrintAt(p, kCheckingAt, "Checking entry: ", attr);

  EntryNumber deleted = 0;
  EntryNumber target = 1;  // a record number: entry target - 1
  const double sortFlagBefore = prog.format.SortFlag;
  bool sortOff = false, reindexed = false;
  std::optional<IndexRebuild> rebuild;  // a stopped rebuild: the change keeps what it wrote
  // Moving the entries down, blanking the freed records, the count, the sort
  // switched off and the indexes built anew are one change.
  RunJournaled(prog.files(), name, [&] {
    store.File().SetWriteBatching(true);
    for (EntryNumber e = 1; e <= count; ++e) {
      PrintAt(p, kCheckedNumberAt, BasicStr(e) + " ", attr);
      store.ReadEntry(e);
      if (store.StatusValue() == kStatusDeleted) {
        PrintAt(p, kEntryShownAt, "Deleted entry: " + BasicStr(e), attr);
        deleted += 1;
      } else {
        target += 1;
        store.WriteEntry(target - 1);
      }
    }
    // The records freed at the end: status 0 (never filled), line 1
    // "Blanked". Their links and memo reference are cleared too, since a
    // new entry saved over such a record takes them over.
    store.ClearRecord();
    store.SetLineText(1, "Blanked");
    for (int i = 2; i <= kLineCount; ++i) store.SetLineText(i, "");
    store.SetStatus(kStatusEmpty);
    for (EntryNumber r = target + 1; r <= count + 1; ++r) {
      PrintAt(p, kEntryShownAt, "Blanking entry: " + BasicStr(r), attr);
      store.WriteEntry(r - 1);
    }
    store.File().SetWriteBatching(false);
    store.WriteCount(target - 1);
    store.SetEntryCount(target - 1);
    // The chain names entries by their old numbers: once any entry has moved
    // it is no longer true, so the sort is switched off until the next sort.
    sortOff = deleted > 0 && sortFlagBefore == 1 && SwitchSortOff(prog.format);
    // The indexes name entries by their old numbers too: they are built anew.
    if (deleted > 0) {
      rebuild.emplace(RebuildCatalogIndexes(prog, name, AfterRebuild::kReopenShellIndexes, kStageC));
      reindexed = rebuild->built;
    }
  });
  if (rebuild)
    if (const std::optional<CommandOutcome> stopped = EndRebuild(prog, *rebuild)) return *stopped;

  PrintAt(p, kDeletedCountAt, FormatNumber("There were ######, entries deleted.", deleted), attr);
  PrintAt(p, kReindexNoteAt, reindexed ? "The indexes have been built anew." : "If you are using indexes, reindexing is suggested.",
          attr);
  if (sortOff) PrintAt(p, kSortOffNoteAt, "The sort is off now: sort again to use the sorted order.", attr);
  const std::string prompt = "Push any key to continue... ";
  PrintAt(p, kContinueKeyAt, prompt, attr);
  CursorAfter(p, kContinueKeyAt, prompt);
  return prog.runs().Start(prog, std::make_unique<ClosingWait>());
}

void ReserveSpace(Program& prog) {
  Platform& p = prog.platform;
  CatalogStore& store = prog.store;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kReserveTitleAt, " RESERVE SPACE ", prog.ReverseAttr());
  const EntryNumber count = std::max<EntryNumber>(0, store.EntryCount());
  PrintAt(p, kReserveCountAt, FormatNumber("THERE ARE CURRENTLY ######## ENTRIES", count), kWindowTextAttr);
  PrintAt(p, kReservePromptAt, "ENTER THE ADDITIONAL NUMBER OF ENTRIES FOR", kWindowTextAttr);
  PrintAt(p, kReservePromptEndAt, "WHICH TO RESERVE SPACE: ", kWindowTextAttr);
  // At most what the number field shows.
  constexpr double kMostReserved = 9999999;
  double n = 0;
  std::string typed;
  for (;;) {
    p.screen().SetCursorVisible(false);
    PrintAt(p, kReserveTypedAt, FormatNumber("####### ", n), kWindowTextAttr);
    CursorAt(p, kReserveCursorAt);
    const Key key = WaitKey(prog);
    if (IsChar(key, kKeyEsc)) return;  // nothing is written
    if (IsChar(key, kKeyEnter)) break;
    // The number is read up to the first key that is no typed digit: an
    // extended key ends it, a text character after its own character.
    if (key.IsCommandChar()) {
      typed += static_cast<char>(key.code());
    } else {
      if (key.IsText()) typed += static_cast<char>(key.cp437());
      typed += '\0';
    }
    n = std::min(BasicVal(typed), kMostReserved);
  }
  // A record of blanks, the status included, counts as never filled.
  uint8_t* bytes = store.RecordBytes();
  const int fieldsEnd = store.FieldOffset(kMemoField) + 4;
  std::fill(bytes, bytes + fieldsEnd, static_cast<uint8_t>(' '));
  RunJournaled(prog.files(), prog.state.CatalogStem, [&] {
    store.File().SetWriteBatching(true);
    // n may be a fraction: the last record is the last whole number within it.
    for (EntryNumber r = count + 1; static_cast<double>(r) <= static_cast<double>(count + 1) + n; ++r) {
      store.WriteEntry(r);
      PrintAt(p, kReservingAt, FormatNumber("Reserving number: ######## ", r), kWindowTextAttr);
    }
    store.File().SetWriteBatching(false);
  });
}

void EraseIndexFile(Program& prog, const std::string& stem, const std::string& indexName) {
  RunJournaled(prog.files(), stem, [&] { prog.files().DeleteFileIfPresent(indexName + ".NDX"); });
}

}  // namespace zeb
