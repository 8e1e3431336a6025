// The entry form's commands on whole entries: copy, copy line, delete and
// undelete, the memo, the picture viewer and the macro keys.
#include <optional>
#include <vector>

#include "entry/entry.h"
#include "platform/journal.h"
#include "entry/entry_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "store/codec.h"
#include "store/memo_file.h"

namespace zeb {

using namespace entry_detail;

namespace {

// The copy prompt's window.
constexpr ScreenPoint kCopyPromptAt{10, 7};  // the prompt, then the typed number
constexpr ScreenPoint kCopyRefusedAt{12, 8};  // a number beyond the entries ...
constexpr ScreenPoint kCopyRefusedWaitAt{13, 8};  // ... and the wait for a key
// The window's row 10 inside its frame, blanked when the prompt gives way to
// a message.
constexpr ScreenPoint kPromptRowAt{kCopyPromptAt.row, kStandardWindow.left + 1};
constexpr int kPromptRowWidth = kStandardWindow.right - kStandardWindow.left - 1;
constexpr ScreenPoint kNoPreviousAt{10, 8};  // "There is no previous entry." ...
constexpr ScreenPoint kNoPreviousWaitAt{12, 8};  // ... and the wait for a key
// The digits of the entry number on the menu bar (ShowEntryNumber's
// " ENTRY: ########," from column 61) and a blank after them.
constexpr ScreenPoint kEntryDigitsAt{1, 69};

// The memo command.
constexpr TextRow kDeletedMemoRows[] = {
    {8, "This entry is deleted"},
    {10, "Undelete it before writing a memo."},
};
constexpr int kDeletedMemoColumn = 10;
constexpr ScreenPoint kDeletedMemoWaitAt{12, kDeletedMemoColumn};
constexpr ScreenPoint kMemoEditorCornerAt{2, 3};  // the memo editor's frame, top left
constexpr ScreenPoint kSavingMemoAt{2, 30};       // on the editor's top frame row

// The picture command: line 21 names the picture, in its window.
constexpr int kPictureLine = 21;
constexpr std::string_view kSettingUp = "Setting up graphics image... ";
constexpr ScreenPoint kSettingUpAt{11, 30};
// Without a name on line 21: the heading and its error on one row, the
// explanation and the wait for a key below, all from column 10.
constexpr int kNoPictureColumn = 10;
constexpr ScreenPoint kNoPictureHeadingAt{9, kNoPictureColumn};
constexpr TextRow kNoPictureRows[] = {
    {11, "There is no line 21 or there is no filename on line 21."},
    {12, "Line #21 is used to identify the filename used to specify"},
    {13, "the graphic file to be displayed.  Either the filename on"},
    {14, "on line 21 does not specify a valid graphic file or this"},
    {15, "this catalog format does not include a line 21."},
    {17, "Push any key to continue... "},
};
// The mouse pointer waits in the bottom right cell while the viewer runs.
constexpr int kPointerParkX = 632, kPointerParkY = 192;

constexpr double kPreviousEntry = 0, kNoCopy = -1, kNoEntry = -2;

// The copy prompt. Returns the entry to copy, kPreviousEntry, kNoEntry for
// a number below 1, or kNoCopy when the command ends without a copy.
double AskCopySource(Program& prog, EntryNumber c, EntryNumber source) {
  Platform& p = prog.platform;
  const std::string prompt =
      FormatNumber(" ENTRY TO COPY: ########,", source) + "  TO CHANGE ENTER NEW NUMBER: ";
  PrintAt(prog.platform, kCopyPromptAt, prompt, prog.ReverseAttr());
  const int echoColumn = kCopyPromptAt.column + static_cast<int>(prompt.size());
  std::string typed;
  PressEdge presses;  // a button held when the prompt comes is a click too
  for (;;) {
    int x = 0, y = 0;
    const Key key = ReadKey(prog);
    const bool click = (presses.Look(p, x, y) & kLeftButtonDown) != 0;
    if (click) return kPreviousEntry;
    if (key.empty()) {
      p.IdleWait();
      continue;
    }
    if (IsChar(key, kKeyEnter)) {
      const double n = typed.empty() ? source : BasicVal(typed);
      if (n > c - 1) {
        PrintAt(prog.platform, kCopyRefusedAt, "THIS NUMBER IS GREATER THAN THE TOTAL ENTRIES.   ", prog.LineAttr());
        WaitAnyKeyAt(prog, kCopyRefusedWaitAt);
        return kNoCopy;
      }
      return n < 1 ? kNoEntry : n;  // the header is no entry to copy
    }
    if (!key.IsCommandChar()) continue;  // extended keys are not echoed
    const std::string echo(1, static_cast<char>(key.code()));
    PrintAt(prog.platform, kCopyPromptAt.row, echoColumn + static_cast<int>(typed.size()), echo, prog.ReverseAttr());
    typed += echo;
    if (BasicVal(typed) >= c) return kPreviousEntry;
  }
}

}  // namespace

CommandOutcome CopyEntry(Program& prog, CopyFrom from) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  EntryFormState& form = prog.State<EntryFormState>();
  ShowActivity(prog);
  const EntryNumber c = prog.store.CurrentEntry();
  if (form.copySource == 0) form.copySource = c - 1;
  double chosen = kPreviousEntry;
  // The prompt's window, open from the prompt to the copy or the message.
  std::optional<ScopedWindow> window;
  if (from == CopyFrom::kChosenEntry) {
    window.emplace(p, prog.windows, kStandardWindow);
    chosen = AskCopySource(prog, c, form.copySource);
    if (chosen == kNoCopy) {
      window->Close();
      DrawKeyBar(prog);
      return CommandOutcome::GoOn();
    }
  }
  if (chosen == kPreviousEntry) chosen = static_cast<double>(c - 1);
  // A typed number is rounded to the entry it names.
  const EntryNumber source = chosen == kNoEntry ? 0 : EntryNumberOf(chosen);
  if (source < 1) {
    if (window) PrintAt(prog.platform, kPromptRowAt, std::string(kPromptRowWidth, ' '), 7);  // the message stands alone
    else window.emplace(p, prog.windows, kStandardWindow);
    PrintAt(prog.platform, kNoPreviousAt, "There is no previous entry.", 7);
    WaitAnyKeyAt(prog, kNoPreviousWaitAt);
    window->Close();
    if (!IsNewEntryActivity(st.Activity)) return DrawMainScreen(prog);
    DrawKeyBar(prog);
    return CommandOutcome::GoOn();
  }
  form.copySource = source;
  if (window) window->Close();
  if (const CommandOutcome shown = LoadEntry(prog, source); shown.Restarts()) return shown;
  prog.store.SetCurrentEntry(c);
  ShowNumberOnMenuBar(prog, kEntryDigitsAt.column, "########, ", c);
  if (!IsFormActivity(st.Activity)) return DrawMainScreen(prog);
  DrawKeyBar(prog);
  return CommandOutcome::GoOn();
}

void CopyLine(Program& prog) {
  CatalogStore& store = prog.store;
  const EntryNumber c = store.CurrentEntry();
  if (c <= 1) return;
  const int line = CursorLine(prog);
  if (Width(prog, line) == 0) return;
  std::string text;
  {
    KeepRecord keep(store);
    store.ReadEntry(c - 1);
    text = store.LineText(line);
    keep.Restore();
  }
  // Characters are taken as a load shows them, so that no control byte of
  // a record never filled in reaches the form.
  for (char& ch : text) ch = static_cast<char>(ShownCharacter(static_cast<unsigned char>(ch)));
  TypeText(prog, text);
}

CommandOutcome ToggleDeleted(Program& prog) {
  if (prog.state.Restricted == 1) return CommandOutcome::GoOn();
  CatalogStore& store = prog.store;
  const EntryNumber e = store.CurrentEntry();
  if (e < 1) return CommandOutcome::GoOn();
  if (e <= store.EntryCount()) {
    store.ReadEntry(e);
    store.SetStatus(store.StatusValue() == kStatusDeleted ? kStatusSaved : kStatusDeleted);
    store.WriteEntry(e);
  }
  if (const CommandOutcome shown = LoadEntry(prog, e); shown.Restarts()) return shown;
  DrawKeyBar(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome EraseMemo(Program& prog) {
  CatalogStore& store = prog.store;
  const EntryNumber e = store.CurrentEntry();
  if (e < 1) return CommandOutcome::GoOn();
  store.ReadEntry(e);
  if (store.Memo() >= 1) {
    store.SetMemo(-store.Memo());
    store.WriteEntry(e);
  }
  return LoadEntry(prog, e);
}

void MemoCommand(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  CatalogStore& store = prog.store;
  const EntryNumber e = store.CurrentEntry();
  if (e < 1) return;
  if (!prog.modules.memoEditor) return;  // a program without the memo editor
  // A catalog open read only shows a memo it has and saves none.
  const bool readOnly = st.catalogReadOnly;
  if (readOnly && !prog.files().Exists(st.MemoFileName)) return;
  prog.windows.SaveRegion(p, kWholeScreen, 0);
  double nextFree = prog.format.ReadNextFreeMemo();
  MemoFile memo;
  memo.OpenMemoFile(prog.files(), st.MemoFileName);
  std::vector<std::string> lines(kMemoLineCount + 1);

  store.ReadEntry(e);
  double r = store.Memo();
  const int s = store.StatusValue();
  double old = 0;
  if (readOnly && !(r > 0.5)) {
    prog.windows.RestoreRegion(p);
    return;
  }
  if (r > 0.5) {
    r = RoundWhole(r);
    const MemoLines stored = memo.ReadMemo(r);
    for (int k = 0; k < kMemoLineCount; ++k) lines[static_cast<size_t>(k + 1)] = stored[static_cast<size_t>(k)];
  } else if (e > store.EntryCount()) {
    r = nextFree;
  } else if (s == kStatusDeleted) {
    ScopedWindow window(p, prog.windows, kStandardWindow);
    PrintRows(p, kDeletedMemoColumn, kDeletedMemoRows, 7);
    WaitAnyKeyAt(prog, kDeletedMemoWaitAt);
    window.Close();
    prog.windows.RestoreRegion(p);
    DrawKeyBar(prog);
    return;
  } else {
    old = r;
    r = nextFree;
  }

  ClearRect(p, kWholeScreen, prog.TextAttr(), -1);
  const std::string shade(static_cast<size_t>(kWholeScreen.right - kWholeScreen.left + 1), '\xDB');
  for (int row = kWholeScreen.top; row <= kWholeScreen.bottom; ++row)
    PrintAt(prog.platform, row, kWholeScreen.left, shade, prog.TextAttr());
  p.screen().SetCursor(-1, kMemoEditorCornerAt.row, kMemoEditorCornerAt.column);
  // The memo editor keeps its own geometry and colour whatever it is asked
  // for, and writes them back; an action other than 0 leaves its screen for
  // this command to redraw.
  const int display = GetDisplayType(p);
  int width = 74, height = 20, margin = 70, frame = 1;
  int colour = IsColourDisplay(display) ? 23 : 7;
  int action = 1;
  prog.modules.memoEditor(prog, lines, width, height, margin, frame, colour, action);

  if (!readOnly) {
    PrintAt(prog.platform, kSavingMemoAt, " SAVING MEMO ", prog.TextAttr());
    MemoLines text;
    for (int k = 0; k < kMemoLineCount; ++k) text[static_cast<size_t>(k)] = lines[static_cast<size_t>(k + 1)];
    if (old < 0 && RoundWhole(-old) >= 1) r = RoundWhole(-old);
    // The memo record, the entry's reference to it and the next free record
    // are one change.
    RunJournaled(prog.files(), st.CatalogStem, [&] {
      memo.WriteMemo(r, text);
      memo.Close();

      store.ReadEntry(e);
      // A deleted entry whose memo is read again stays deleted.
      if (store.StatusValue() != kStatusDeleted) store.SetStatus(kStatusSaved);
      store.SetMemo(r);
      store.WriteEntry(e);
      if (r == nextFree) nextFree += 1;
      prog.format.WriteNextFreeMemo(nextFree);
    });
  }

  ClearRect(p, kWholeScreen, prog.TextAttr(), -1);
  prog.windows.RestoreRegion(p);
  ShowActivity(prog);
  DrawForm(prog);
  ShowFormCells(prog);
  ShowActivity(prog);
  ShowEntryNumber(prog, prog.store.CurrentEntry());
  DrawKeyBar(prog);
}

std::string PictureName(std::string_view line21) {
  std::string text(line21);
  const size_t dot = text.find('.');
  std::string name = (dot == std::string::npos || dot + 1 > 8) ? text.substr(0, 8) : text.substr(0, dot);
  // A program argument cannot carry a zero byte: it ends the name like a
  // blank does.
  const size_t end = name.find_first_of(std::string(" \0", 2));
  if (end != std::string::npos) name.resize(end);
  return name;
}

void ShowPicture(Program& prog) {
  Platform& p = prog.platform;
  int mx = 0, my = 0, buttons = 0;
  MouseStatus(p, mx, my, buttons);
  MouseMoveTo(p, kPointerParkX, kPointerParkY);
  ScopedWindow window(p, prog.windows, kFullWindow);
  if (prog.store.LineWidth(kPictureLine) == 0) {
    // The heading and the error after it are 60 characters: from column 30
    // they would run past the window's right edge and wrap round over its
    // left one. They stand together on a row of their own above the
    // explanation instead.
    PrintAt(prog.platform, kNoPictureHeadingAt, std::string(kSettingUp) + "ERROR MESSAGE: Using filename: ", 7);
    PrintRows(p, kNoPictureColumn, kNoPictureRows, 7);
    WaitKey(prog);
    window.Close();
    MouseMoveTo(p, mx, my);
    DrawKeyBar(prog);
    return;
  }
  PrintAt(prog.platform, kSettingUpAt, kSettingUp, 7);
  const std::string name = PictureName(prog.store.LineView(kPictureLine));
  const std::string viewer = p.environment().GetOr("ZEB_VIEWER", "ZEBOVL");
  // A viewer that cannot be started (-1) is passed over like one that ran.
  (void)p.RunProgram({viewer, name});
  window.Close();
  MouseMoveTo(p, mx, my);
}

void ExpandMacro(Program& prog, int scan) {
  const std::optional<std::string> text = prog.modules.macroText ? prog.modules.macroText(prog, scan) : std::nullopt;
  if (!text) {
    DrawKeyBar(prog);
    return;
  }
  TypeText(prog, *text);
}

}  // namespace zeb
