// The entry form: loading and showing entries, typing, the cursor keys,
// saving with the sort chain upkeep, edit by number, back, forward, clear,
// and the key table by activity.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "entry/entry.h"
#include "platform/journal.h"
#include "platform/screen.h"
#include "entry/entry_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "store/codec.h"

namespace zeb {

namespace {

// Texts over the rules above and below the form.
constexpr int kInsertFlagRuleWidth = 6;       // the rule again over the insert flag
constexpr ScreenPoint kDeletedFlagAt{2, 6};     // " DELETED ", or the rule again
constexpr int kDeletedFlagRuleWidth = 14;
constexpr ScreenPoint kFormNoteAt{2, 59};       // what the form is doing: loading, saving
constexpr ScreenPoint kEmptyEntryNoteAt{24, 1}; // " NO INFORMATION ENTERED. "
constexpr ScreenPoint kPauseNoteAt{24, 25};     // the F8 pause's wait for a key
constexpr ScreenPoint kMemoFlagAreaAt{24, 69};  // the column before the memo flag and the flag
constexpr int kMemoFlagAreaWidth = 11;
constexpr ScreenPoint kMemoFlagAt{24, 70};      // " SEE MEMO "

// Edit by number's window.
constexpr ScreenPoint kClearNoteAt{14, 29};  // on the window's bottom frame
constexpr std::string_view kEditPrompt = "ENTRY NUMBER TO EDIT: ";
constexpr ScreenPoint kEditPromptAt{10, 20};
constexpr int kEditNumberWidth = 7;
constexpr ScreenPoint kEditNumberAt{kEditPromptAt.row, kEditPromptAt.column + static_cast<int>(kEditPrompt.size())};
constexpr ScreenPoint kEditEchoAt{kEditNumberAt.row, kEditNumberAt.column + kEditNumberWidth - 1};
// A number beyond the entries: two rows of explanation, the typed field and
// its echo blanked, and the wait for a key below.
constexpr ScreenPoint kTooGreatAt{9, 15};
constexpr ScreenPoint kTotalEntriesAt{10, 15};
constexpr ScreenPoint kTypedFieldAt{10, 40};  // columns 40 to 56: the field (42 to 48) and its echo (48 to 56)
constexpr int kTypedFieldWidth = 17;
constexpr ScreenPoint kTooGreatWaitAt{11, 15};

// Tab moves the cursor this many positions right.
constexpr int kTabStep = 5;

// The question before the program ends with an entry typed and not saved,
// in the small window; a click answers it on its "Y" or its "N".
constexpr std::string_view kUnsavedNote = "This entry has not been saved.";
constexpr ScreenPoint kUnsavedNoteAt{10, 18};
constexpr std::string_view kSaveQuestion = "Save it before the program ends (Y/N)? ";
constexpr ScreenPoint kSaveQuestionAt{12, 18};
constexpr ScreenPoint kSaveYesAt{12, kSaveQuestionAt.column + 33};
constexpr ScreenPoint kSaveNoAt{12, kSaveYesAt.column + 2};
constexpr ScreenPoint kStayNoteAt{14, 32};  // on the window's bottom frame

}  // namespace

// --- FormCells --------------------------------------------------------------------

void FormCells::Clear() {
  for (auto& line : cells_) line.fill(-1);
}

int FormCells::Get(int line, int pos) const {
  if (!InRange(line, pos)) return -1;
  return cells_[static_cast<size_t>(line)][static_cast<size_t>(pos)];
}

void FormCells::Set(int line, int pos, unsigned char c) {
  if (InRange(line, pos)) cells_[static_cast<size_t>(line)][static_cast<size_t>(pos)] = c;
}

void FormCells::SetEmpty(int line, int pos) {
  if (InRange(line, pos)) cells_[static_cast<size_t>(line)][static_cast<size_t>(pos)] = -1;
}

std::string FormCells::Concatenated(int line, int width) const {
  std::string text;
  for (int p = 1; p <= width; ++p) {
    const int c = Get(line, p);
    if (c >= 0) text += static_cast<char>(c);
  }
  return text;
}

namespace entry_detail {

int Width(Program& prog, int line) {
  const int w = prog.store.LineWidth(line);
  return (line >= 1 && line <= kLineCount && w >= 1 && w <= kMaxLineWidth) ? w : 0;
}

int CursorLine(Program& prog) { return LineOfRow(static_cast<int>(prog.state.CursorRow)); }

int CursorWidth(Program& prog) { return Width(prog, CursorLine(prog)); }

void ClampLeft(Program& prog) {
  if (prog.state.CursorColumn < FieldColumn(2)) {
    prog.Beep();
    prog.state.CursorColumn = kFieldColumn;
  }
}

void ClampRight(Program& prog) {
  const int last = FieldColumn(CursorWidth(prog));
  if (prog.state.CursorColumn > last) {
    prog.Beep();
    prog.state.CursorColumn = last;
  }
}

// The next row from `row` in a direction (+1 or -1) that holds a line,
// wrapping from the last line's row to the first line's and back; `row`
// itself when no line exists (every line's row was looked at).
int NextLineRow(Program& prog, int row, int step) {
  int r = row;
  for (int i = 0; i < kLineCount; ++i) {
    r += step;
    if (r > kLastFormRow) r = kFirstFormRow;
    if (r < kFirstFormRow) r = step > 0 ? kFirstFormRow : kLastFormRow;
    if (Width(prog, LineOfRow(r)) > 0) return r;
  }
  return row;
}

void MoveDown(Program& prog) {
  prog.state.CursorRow = NextLineRow(prog, static_cast<int>(prog.state.CursorRow), 1);
  if (CursorWidth(prog) > 0) ClampRight(prog);
}

void MoveUp(Program& prog) {
  prog.state.CursorRow = NextLineRow(prog, static_cast<int>(prog.state.CursorRow), -1);
  if (CursorWidth(prog) > 0) ClampRight(prog);
}

unsigned char ShownCharacter(unsigned char c) {
  // Every character from 32 up shows and stays, so that saving an entry
  // never writes blanks over the characters it was loaded with.
  return c < 32 ? ' ' : c;
}

void TypeText(Program& prog, std::string_view text) {
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  if (width == 0) return;
  int pos = PositionOfColumn(static_cast<int>(prog.state.CursorColumn));
  if (pos < 1) pos = 1;
  FormCells& cells = prog.State<FormCells>();
  for (size_t k = 0; k < text.size() && pos <= width; ++k, ++pos) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    cells.Set(line, pos, c);
    PrintAt(prog.platform, FormCell(line, pos), std::string(1, static_cast<char>(c)), prog.ReverseAttr());
  }
  prog.state.CursorColumn = kFieldColumn;
  MoveDown(prog);
}

void WaitAnyKeyAt(Program& prog, ScreenPoint at) {
  prog.platform.screen().SetCursor(-1, at.row, at.column);
  WaitAnyKey(prog.platform, 7);
}

void KeepRecord::Restore() { std::copy(bytes.begin(), bytes.end(), store.RecordBytes()); }

KeepRecord::KeepRecord(CatalogStore& s)
    : store(s), bytes(s.RecordBytes(), s.RecordBytes() + s.RecordLength()) {}

}  // namespace entry_detail

using namespace entry_detail;

namespace {

constexpr unsigned char kFieldChar = 177;

// --- A UTF-8 catalog's lines ------------------------------------------------------
//
// In a UTF-8 catalog a line's width counts bytes, as the entry file stores
// them, and the form shows and edits characters: the form's cells of a line
// hold its bytes (position = byte), the screen shows the characters they make
// (a double-width one over two columns), and typing, Backspace and Del change
// whole characters. A character that does not fit the bytes left is refused
// with the warning tune; a line is never cut inside a character.

bool Utf8Form(const Program& prog) { return prog.format.IsUtf8(); }

// The bytes of the UTF-8 character that starts with `lead` (1 for a byte that
// does not start a sequence, so that a malformed byte is one character).
int SequenceBytes(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t DecodeAt(std::string_view s, size_t at, int n) {
  const unsigned char lead = static_cast<unsigned char>(s[at]);
  if (n == 1) return lead;
  char32_t c = lead & (0x7F >> n);
  for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + static_cast<size_t>(k)]) & 0x3F);
  return c;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The line's bytes, `width` of them (an empty cell is a blank).
std::string LineBytes(const FormCells& cells, int line, int width) {
  std::string bytes;
  for (int p = 1; p <= width; ++p) {
    const int c = cells.Get(line, p);
    bytes += static_cast<char>(c < 0 ? ' ' : c);
  }
  return bytes;
}

// One character of a line: its first byte (from 0), its bytes, its cells.
struct LineCharacter {
  size_t at;
  int bytes;
  int cells;
};

std::vector<LineCharacter> Characters(std::string_view bytes) {
  std::vector<LineCharacter> out;
  for (size_t at = 0; at < bytes.size();) {
    int n = SequenceBytes(static_cast<unsigned char>(bytes[at]));
    if (at + static_cast<size_t>(n) > bytes.size()) n = 1;
    const int w = CharacterWidth(DecodeAt(bytes, at, n));
    out.push_back({at, n, w == 2 ? 2 : (w == 0 && n > 1 ? 0 : 1)});
    at += static_cast<size_t>(n);
  }
  return out;
}

// The character whose cells cover screen column `column` of the field (the
// one after the last when the column is past the text), and the column it
// starts at.
struct CharacterAtColumn {
  size_t index;
  int column;
};

CharacterAtColumn CharacterAt(const std::vector<LineCharacter>& chars, int column) {
  int c = kFieldColumn;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].cells > 0 && column < c + chars[i].cells) return {i, c};
    c += chars[i].cells;
  }
  return {chars.size(), c};
}

// Stores a line's new bytes in the cells (cut to `width` at a whole
// character, blank-padded). Cells that were empty stay empty past the last
// one that holds a letter or was typed (up to `typedEnd`, a byte count), so
// that a search criterion typed on the form has no blanks after it.
void SetUtf8Line(Program& prog, int line, int width, std::string bytes, size_t typedEnd = 0) {
  if (static_cast<int>(bytes.size()) > width) {
    size_t keep = 0;
    for (const LineCharacter& ch : Characters(bytes))
      if (ch.at + static_cast<size_t>(ch.bytes) <= static_cast<size_t>(width)) keep = ch.at + static_cast<size_t>(ch.bytes);
    bytes.resize(keep);
  }
  bytes.resize(static_cast<size_t>(width), ' ');
  FormCells& cells = prog.State<FormCells>();
  int last = static_cast<int>(std::min(typedEnd, bytes.size()));
  for (int p = 1; p <= width; ++p)
    if (bytes[static_cast<size_t>(p - 1)] != ' ' || cells.Get(line, p) >= 0) last = std::max(last, p);
  for (int p = 1; p <= width; ++p) {
    if (p <= last) cells.Set(line, p, static_cast<unsigned char>(bytes[static_cast<size_t>(p - 1)]));
    else cells.SetEmpty(line, p);
  }
}

void ShowUtf8Line(Program& prog, int line, int width, int attr) {
  const std::string bytes = LineBytes(prog.State<FormCells>(), line, width);
  PrintAt(prog.platform, FormCell(line, 1), std::string(static_cast<size_t>(width), ' '), attr);
  PrintUtf8At(prog.platform, FormRow(line), kFieldColumn, bytes, attr, -1, width);
}

void TypeUtf8Character(Program& prog, char32_t u) {
  ShellState& st = prog.state;
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  if (width == 0) return;
  ClampRight(prog);
  const std::string bytes = LineBytes(prog.State<FormCells>(), line, width);
  const std::vector<LineCharacter> chars = Characters(bytes);
  const CharacterAtColumn here = CharacterAt(chars, static_cast<int>(st.CursorColumn));
  const size_t at = here.index < chars.size() ? chars[here.index].at : bytes.size();
  const std::string typed = EncodeUtf8(u);
  const int cells = CharacterWidth(u) == 2 ? 2 : 1;
  if (at + typed.size() > static_cast<size_t>(width) || here.column + cells - 1 > FieldColumn(width)) {
    prog.Beep();
    return;
  }
  const size_t replaced = (!st.insertMode && here.index < chars.size()) ? static_cast<size_t>(chars[here.index].bytes) : 0;
  std::string next = bytes.substr(0, at) + typed + bytes.substr(at + replaced);
  if (!st.insertMode && next.size() < bytes.size()) next.resize(bytes.size(), ' ');
  SetUtf8Line(prog, line, width, std::move(next), at + typed.size());
  ShowUtf8Line(prog, line, width, Program::Attr(st.colours.text, st.colours.field));
  st.CursorColumn = here.column + cells;
  ClampRight(prog);
}

// Backspace and Del in a UTF-8 line: Backspace blanks the character before
// the cursor and moves onto it, Del takes out the character at the cursor.
void EraseUtf8Character(Program& prog, bool before) {
  ShellState& st = prog.state;
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  if (width == 0) return;
  const std::string bytes = LineBytes(prog.State<FormCells>(), line, width);
  const std::vector<LineCharacter> chars = Characters(bytes);
  int column = static_cast<int>(st.CursorColumn);
  if (before) {
    const CharacterAtColumn cur = CharacterAt(chars, column);
    if (cur.index == 0 || column <= kFieldColumn) {
      st.CursorColumn = column - 1;
      ClampLeft(prog);
      return;
    }
    column = CharacterAt(chars, cur.column - 1).column;
  }
  const CharacterAtColumn here = CharacterAt(chars, column);
  if (here.index < chars.size()) {
    const LineCharacter& ch = chars[here.index];
    std::string next = bytes.substr(0, ch.at) + (before ? " " : "") + bytes.substr(ch.at + static_cast<size_t>(ch.bytes));
    SetUtf8Line(prog, line, width, std::move(next));
    ShowUtf8Line(prog, line, width, prog.ReverseAttr());
  }
  st.CursorColumn = column;
}

// --- Typing ---------------------------------------------------------------------

void TypeCharacter(Program& prog, unsigned char c) {
  if (Utf8Form(prog)) {
    TypeUtf8Character(prog, c);
    return;
  }
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  if (width == 0) return;
  FormCells& cells = prog.State<FormCells>();
  ClampRight(prog);
  const int row = FormRow(line);
  const int column = static_cast<int>(st.CursorColumn);
  PrintAt(prog.platform, row, column, std::string(1, static_cast<char>(c)), Program::Attr(st.colours.text, st.colours.field));
  const int pos = PositionOfColumn(column);
  if (!st.insertMode) {
    cells.Set(line, pos, c);
    st.CursorColumn = column + 1;
    ClampRight(prog);
    return;
  }
  // Insert: the cells from the typed position on move one column right (the
  // last falls off); then the positions are read back from the screen. An
  // empty cell shows as the field character; a field character read back is
  // a blank cell, so the stored line never holds the field pattern.
  st.CursorColumn = column + 1;
  for (int q = pos; q < width; ++q) {
    const int ch = cells.Get(line, q);
    PrintAt(prog.platform, row, FieldColumn(q + 1), std::string(1, static_cast<char>(ch < 0 ? kFieldChar : ch)), -1);
  }
  std::string back(static_cast<size_t>(width - pos + 1), ' ');
  ReadScreenText(p, row, FieldColumn(pos), back, -1);
  for (int q = pos; q <= width; ++q) {
    unsigned char b = static_cast<unsigned char>(back[static_cast<size_t>(q - pos)]);
    if (b == kFieldChar) b = ' ';
    cells.Set(line, q, b);
  }
  ClampRight(prog);
}

void Backspace(Program& prog) {
  if (Utf8Form(prog)) {
    EraseUtf8Character(prog, true);
    DrawKeyBar(prog);
    return;
  }
  ShellState& st = prog.state;
  const int line = CursorLine(prog);
  if (Width(prog, line) == 0) return;
  st.CursorColumn -= 1;
  ClampLeft(prog);
  PrintAt(prog.platform, FormRow(line), static_cast<int>(st.CursorColumn), " ", prog.ReverseAttr());
  prog.State<FormCells>().Set(line, PositionOfColumn(static_cast<int>(st.CursorColumn)), ' ');
  DrawKeyBar(prog);
}

void DeleteCharacter(Program& prog) {
  if (Utf8Form(prog)) {
    EraseUtf8Character(prog, false);
    return;
  }
  Platform& p = prog.platform;
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  if (width == 0) return;
  FormCells& cells = prog.State<FormCells>();
  const int row = FormRow(line);
  const int pos = PositionOfColumn(static_cast<int>(prog.state.CursorColumn));
  for (int q = pos; q < width; ++q) {
    std::string next(1, ' ');
    ReadScreenText(p, row, FieldColumn(q + 1), next, -1);
    PrintAt(prog.platform, row, FieldColumn(q), next, -1);
    const unsigned char c = static_cast<unsigned char>(next[0]);
    cells.Set(line, q, c == kFieldChar ? ' ' : c);
  }
  const Colours& c = prog.state.colours;
  PrintAt(prog.platform, row, FieldColumn(width), std::string(1, static_cast<char>(kFieldChar)),
          Program::Attr(c.accent, c.text));
  cells.Set(line, width, ' ');
}

void ToggleInsert(Program& prog) {
  ShellState& st = prog.state;
  st.insertMode = !st.insertMode;
  PrintAt(prog.platform, kFormInsertFlagAt, st.insertMode ? " INS " : std::string(kInsertFlagRuleWidth, '\xCD'),
          prog.LineAttr());
}

void WordRight(Program& prog) {
  const int line = CursorLine(prog);
  const int width = Width(prog, line);
  const FormCells& cells = prog.State<FormCells>();
  for (int q = PositionOfColumn(static_cast<int>(prog.state.CursorColumn)); q <= width; ++q) {
    if (cells.Get(line, q) == ' ') {
      prog.state.CursorColumn = FieldColumn(q + 1);
      break;
    }
  }
  ClampRight(prog);
}

void WordLeft(Program& prog) {
  ShellState& st = prog.state;
  const int line = CursorLine(prog);
  const FormCells& cells = prog.State<FormCells>();
  if (st.CursorColumn < FieldColumn(3)) st.CursorColumn = FieldColumn(3);
  int column = kFieldColumn;
  for (int col = static_cast<int>(st.CursorColumn) - 2; col >= kFieldColumn; --col) {
    if (cells.Get(line, PositionOfColumn(col)) == ' ') {
      column = col + 1;
      break;
    }
  }
  st.CursorColumn = column;
  ClampLeft(prog);
}

void ShowAfterMove(Program& prog) {
  ShowActivity(prog);
  ShowEntryNumber(prog, prog.store.CurrentEntry());
  DrawKeyBar(prog);
}

CommandOutcome RunMenuAction(Program& prog, MenuItem item) {
  auto it = prog.modules.menuActions.find(item);
  if (it != prog.modules.menuActions.end() && it->second) return it->second(prog);
  return CommandOutcome::GoOn();
}

// --- Saving -------------------------------------------------------------------------

// Sets one link field of another entry's record; the record buffer is left
// as it was.
void SetLink(Program& prog, EntryNumber entry, int field, EntryNumber value) {
  CatalogStore& store = prog.store;
  KeepRecord keep(store);
  store.ReadEntry(entry);
  if (field == kNextField) store.SetNext(value);
  else store.SetPrevious(value);
  store.WriteEntry(entry);
  keep.Restore();
}

struct LinkWrite {
  EntryNumber entry;
  int field;
  EntryNumber value;
};

// The sort chain upkeep: the saved entry leaves its place in the chain and
// is appended as its last entry. Sets the entry's own links in the record
// buffer and returns the writes to the other entries, which are made after
// the entry's own record is on disk.
std::vector<LinkWrite> PlanChain(Program& prog, EntryNumber e, bool newEntry) {
  CatalogStore& store = prog.store;
  CatalogFormat& f = prog.format;
  std::vector<LinkWrite> writes;
  const EntryNumber last = f.SortLastEntry();
  EntryNumber prev = e;
  if (!newEntry) {
    const EntryNumber P = store.Previous();
    const EntryNumber N = store.Next();
    if (e == last) {
      // Already the last entry: it keeps its place.
      prev = (prog.store.HoldsEntry(P) && P != e) ? P : e;
      store.SetPrevious(prev);
      store.SetNext(e);
      return writes;
    }
    const bool hasPrev = prog.store.HoldsEntry(P) && P != e;
    const bool hasNext = prog.store.HoldsEntry(N) && N != e;
    if (hasPrev && hasNext) writes.push_back({P, kNextField, N});
    if (hasNext) writes.push_back({N, kPreviousField, hasPrev ? P : N});
    if ((e == f.SortWalkStartEntry() || e == f.SortFirstEntry()) && hasNext) {
      f.SortFirst = static_cast<double>(N);
      f.SortWalkStart = static_cast<double>(N);
    }
  }
  if (prog.store.HoldsEntry(last) && last != e) {
    writes.push_back({last, kNextField, e});
    prev = last;
  } else if (newEntry) {
    // The chain was empty: the entry is its only member.
    f.SortFirst = static_cast<double>(e);
    f.SortWalkStart = static_cast<double>(e);
  }
  store.SetPrevious(prev);
  store.SetNext(e);
  f.SortLast = static_cast<double>(e);
  return writes;
}

}  // namespace

// --- The form's operations ----------------------------------------------------------

void ClearForm(Program& prog) { prog.State<FormCells>().Clear(); }

const FormCells& TypedCells(Program& prog) { return prog.State<FormCells>(); }
const LineTexts& LoadedLineTexts(Program& prog) { return prog.State<LineTexts>(); }
const RunningTotals& CurrentTotals(Program& prog) { return prog.State<RunningTotals>(); }
void ResetRunningTotals(Program& prog) { prog.State<RunningTotals>() = RunningTotals{}; }
void ClearRunningSums(Program& prog) { prog.State<RunningTotals>().total.fill(0); }
void AddToRunningSum(Program& prog, int line, double value) {
  if (line < 1 || line > kLineCount) return;
  prog.State<RunningTotals>().total[static_cast<size_t>(line)] += value;
}
void RestoreRunningTotals(Program& prog, const RunningTotals& saved) { prog.State<RunningTotals>() = saved; }

void ShowFormCells(Program& prog) {
  const FormCells& cells = prog.State<FormCells>();
  for (int line = 1; line <= kLineCount; ++line) {
    const int width = Width(prog, line);
    if (Utf8Form(prog)) {
      bool typed = false;
      for (int pos = 1; pos <= width && !typed; ++pos) typed = cells.Get(line, pos) >= 0;
      if (typed) ShowUtf8Line(prog, line, width, prog.ReverseAttr());
      continue;
    }
    for (int pos = 1; pos <= width; ++pos) {
      const int c = cells.Get(line, pos);
      if (c >= 0) PrintAt(prog.platform, FormCell(line, pos), std::string(1, static_cast<char>(c)), prog.ReverseAttr());
    }
  }
}

CommandOutcome LoadEntry(Program& prog, EntryNumber n) {
  ShellState& st = prog.state;
  CatalogStore& store = prog.store;
  store.ReadEntry(n);
  store.SetCurrentEntry(n);

  // Only Esc and F8 are taken from the keyboard; other keys typed ahead
  // stay for the form.
  switch (TakeEscOrPause(prog)) {
    case WaitingKey::kEscape:
      st.Activity = Activity::kMainScreen;
      return CommandOutcome::Restart(kStageD);
    case WaitingKey::kPause:
      PrintAt(prog.platform, kPauseNoteAt, " Push any key... ", prog.LineAttr());
      WaitKey(prog);
      DrawBottomRule(prog);
      break;
    case WaitingKey::kNone:
      break;
  }

  PrintAt(prog.platform, kMemoFlagAreaAt, std::string(kMemoFlagAreaWidth, ' '), prog.TextAttr());
  PrintAt(prog.platform, kFormNoteAt, "     LOADING...      ", prog.LineAttr());
  LineTexts& texts = prog.State<LineTexts>();
  for (std::string& t : texts.text) t.clear();
  for (std::string& t : texts.stored) t.clear();
  PrintAt(prog.platform, kDeletedFlagAt, std::string(kDeletedFlagRuleWidth, '\xCD'), prog.LineAttr());
  DrawBottomRule(prog);

  const int status = store.StatusValue();
  if (status > 10 || status < 1)
    PrintAt(prog.platform, kEmptyEntryNoteAt, " NO INFORMATION ENTERED. ", prog.LineAttr());
  else if (status == kStatusDeleted) PrintAt(prog.platform, kDeletedFlagAt, " DELETED ", prog.LineAttr());

  FormCells& cells = prog.State<FormCells>();
  RunningTotals& totals = prog.State<RunningTotals>();
  const bool memo = store.Memo() >= 1;
  for (int j = 1; j <= kLineCount; ++j) {
    const int width = Width(prog, j);
    if (width == 0) continue;
    const std::string_view stored = store.LineView(j);
    std::string shown;
    for (int q = 1; q <= width; ++q) {
      const unsigned char c =
          ShownCharacter(q <= static_cast<int>(stored.size()) ? static_cast<unsigned char>(stored[q - 1]) : ' ');
      cells.Set(j, q, c);
      shown += static_cast<char>(c);
    }
    texts.text[static_cast<size_t>(j)] = shown;
    texts.stored[static_cast<size_t>(j)] = std::string(stored.substr(0, std::min(stored.size(), static_cast<size_t>(width))));
    if (Utf8Form(prog)) ShowUtf8Line(prog, j, width, prog.ReverseAttr());
    else PrintAt(prog.platform, FormCell(j, 1), shown, prog.ReverseAttr());
    if (prog.format.IsValueLine(j)) totals.total[static_cast<size_t>(j)] += BasicVal(shown);
  }
  if (memo) PrintAt(prog.platform, kMemoFlagAt, " SEE MEMO ", Program::Attr(st.colours.text, st.colours.memoFlag));
  totals.listed += 1;
  ShowActivity(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome SaveEntry(Program& prog) {
  ShellState& st = prog.state;
  CatalogStore& store = prog.store;
  if (st.Activity == Activity::kMainScreen) st.Activity = Activity::kMakeEntries;
  if (st.Restricted == 1) return CommandOutcome::GoOn();
  const EntryNumber e = store.CurrentEntry();
  if (e < 1) return CommandOutcome::GoOn();
  PrintAt(prog.platform, kFormNoteAt, FormatNumber(" SAVING #######, ", e), prog.LineAttr());
  const bool newEntry = st.Activity == Activity::kMakeEntries;

  // The entry's own record gives its links and memo reference: as loaded,
  // as the memo command wrote them, or zero for a new entry without a memo.
  store.ReadEntry(e);
  const FormCells& cells = prog.State<FormCells>();
  for (int j = 1; j <= kLineCount; ++j) {
    const int width = Width(prog, j);
    if (width > 0) store.SetLineText(j, cells.Concatenated(j, width));
  }
  store.SetStatus(kStatusSaved);
  std::vector<LinkWrite> links;
  const bool chain = prog.format.SortFlag == 1;
  if (chain) links = PlanChain(prog, e, newEntry);

  // The record first, then the count: a crash in between leaves an entry
  // the count does not cover, which the end check takes in.
  // The record, its count, the chain's links, record 26 and the index keys
  // are one change: an interruption anywhere leaves none of it. An index
  // error ends the save after what was written (the change is kept), and
  // its handling is shown once the change is made.
  AfterChange indexError;
  RunJournaled(prog.files(), st.CatalogStem, [&] {
    if (newEntry && e > store.EntryCount()) {
      store.WriteNewEntry();
    } else {
      store.WriteEntry(e);
      if (newEntry) store.SetCurrentEntry(store.EntryCount() + 1);
    }
    for (const LinkWrite& w : links) SetLink(prog, w.entry, w.field, w.value);
    if (chain) prog.format.WriteSortState();

    if (!newEntry) PrintAt(prog.platform, kDeletedFlagAt, std::string(kDeletedFlagRuleWidth, '\xCD'), prog.LineAttr());
    if (prog.format.HasIndexedLines && prog.modules.updateIndexes) indexError = prog.modules.updateIndexes(prog, e, newEntry);
  });
  if (indexError) return indexError(prog);  // the change is made: its prompt may wait
  ShowActivity(prog);
  if (!newEntry) return LoadEntry(prog, e);
  ClearForm(prog);
  return DrawMainScreen(prog);
}

bool HoldsUnsavedTyping(Program& prog) {
  CatalogStore& store = prog.store;
  const FormCells& cells = prog.State<FormCells>();
  const EntryNumber e = store.CurrentEntry();
  const bool onDisk = !IsNewEntryActivity(prog.state.Activity) && e >= 1 && e <= store.EntryCount();
  std::optional<KeepRecord> keep;
  if (onDisk) {
    keep.emplace(store);
    store.ReadEntry(e);
  }
  bool changed = false;
  for (int j = 1; j <= kLineCount && !changed; ++j) {
    const int width = Width(prog, j);
    if (width == 0) continue;
    std::string typed = cells.Concatenated(j, width);
    typed.resize(static_cast<size_t>(width), ' ');
    if (!onDisk) {
      changed = typed.find_first_not_of(' ') != std::string::npos;
      continue;
    }
    // As a load shows the stored line, which is what an untouched form holds.
    const std::string_view stored = store.LineView(j);
    for (int q = 1; q <= width && !changed; ++q) {
      const unsigned char c =
          ShownCharacter(q <= static_cast<int>(stored.size()) ? static_cast<unsigned char>(stored[q - 1]) : ' ');
      changed = static_cast<unsigned char>(typed[static_cast<size_t>(q - 1)]) != c;
    }
  }
  if (keep) keep->Restore();
  return changed;
}

std::optional<CommandOutcome> OfferToSaveBeforeEnd(Program& prog) {
  // Without saving (restricted mode) there is nothing to offer.
  if (prog.state.Restricted == 1 || !HoldsUnsavedTyping(prog)) return std::nullopt;
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kSmallWindow);
  PrintAt(p, kStayNoteAt, "[ ESC TO CANCEL ]", prog.ReverseAttr());
  PrintAt(p, kUnsavedNoteAt, kUnsavedNote, 7);
  PrintAt(p, kSaveQuestionAt, kSaveQuestion, 7);
  p.screen().SetCursor(-1, kSaveQuestionAt.row, kSaveQuestionAt.column + static_cast<int>(kSaveQuestion.size()));
  MouseShow(p);
  const YesNoEsc answer = AskYesNoOrEsc(prog, kSaveYesAt.row, kSaveYesAt.column, kSaveNoAt.column);
  MouseHide(p);
  window.Close();
  switch (answer) {
    case YesNoEsc::kEscape: return CommandOutcome::GoOn();
    case YesNoEsc::kNo: return std::nullopt;
    case YesNoEsc::kYes: break;
  }
  // Saved as F5 saves; an index error has been shown by then and the entry
  // is kept, so the program ends either way.
  (void)SaveEntry(prog);
  return std::nullopt;
}

CommandOutcome EditByNumber(Program& prog) {
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  for (;;) {
    ScopedWindow window(p, prog.windows, kStandardWindow);
    if (st.Destination == Destination::kLabels) st.Destination = Destination::kMonitor;
    PrintAt(prog.platform, kClearNoteAt, "[ ALT-C TO CLEAR ]", prog.ReverseAttr());
    PrintAt(prog.platform, kEditPromptAt, kEditPrompt, 7);
    p.screen().SetCursor(-1, kEditNumberAt.row, kEditNumberAt.column);
    double typed = 0;
    if (NumberEditor(prog, typed, {.width = kEditNumberWidth}) == EditResult::kEscape) {
      window.Close();
      return CommandOutcome::Restart(kStageE);
    }
    // A typed number is rounded to the entry it names.
    const EntryNumber value = EntryNumberOf(typed);
    PrintAt(prog.platform, kEditEchoAt, FormatNumber("########,", static_cast<double>(value)), 7);
    if (value > prog.store.EntryCount()) {
      PrintAt(prog.platform, kTooGreatAt, "The number entered is greater than the", 7);
      // The typed field and its echo go.
      PrintAt(prog.platform, kTypedFieldAt, std::string(kTypedFieldWidth, ' '), 7);
      PrintAt(prog.platform, kTotalEntriesAt,
              FormatNumber("total number of entries (########).", prog.store.EntryCount()), 7);
      WaitAnyKeyAt(prog, kTooGreatWaitAt);
      window.Close();
      continue;
    }
    if (value < 1) {
      window.Close();
      continue;
    }
    prog.store.SetCurrentEntry(value);
    st.Activity = Activity::kEdit;
    window.Close();
    if (const CommandOutcome shown = LoadEntry(prog, value); shown.Restarts()) return shown;
    ShowAfterMove(prog);
    return CommandOutcome::GoOn();
  }
}

CommandOutcome ShowPreviousEntry(Program& prog) {
  ShellState& st = prog.state;
  if (IsNewEntryActivity(st.Activity)) st.Activity = Activity::kEdit;
  EntryNumber n = prog.store.CurrentEntry() - 1;
  if (n < 1) n = 1;
  if (const CommandOutcome shown = LoadEntry(prog, n); shown.Restarts()) return shown;
  ShowAfterMove(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome ShowNextEntry(Program& prog) {
  if (prog.state.Activity != Activity::kEdit) return CommandOutcome::GoOn();
  const EntryNumber n = prog.store.CurrentEntry() + 1;
  if (n > prog.store.EntryCount()) return CommandOutcome::GoOn();
  if (const CommandOutcome shown = LoadEntry(prog, n); shown.Restarts()) return shown;
  ShowAfterMove(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome ClearForNewEntry(Program& prog) {
  // A cleared form starts the totals again: entries browsed before do not
  // count in the next run.
  ResetRunningTotals(prog);
  ClearForm(prog);
  DrawForm(prog);
  DrawBottomRule(prog);
  prog.state.quickViewCount = 0;
  if (prog.modules.resetSearch) prog.modules.resetSearch(prog);
  return CommandOutcome::Restart(kStageC);
}

namespace {

// A key the form takes (it goes on), or leaves to the shell.
std::optional<CommandOutcome> Taken(bool taken) {
  if (taken) return CommandOutcome::GoOn();
  return std::nullopt;
}

bool IsFresh(const Program& prog) { return IsNewEntryActivity(prog.state.Activity); }
bool IsEdit(const Program& prog) { return prog.state.Activity == Activity::kEdit; }

// A command the form binds to one key; no value leaves the key to the shell.
std::optional<CommandOutcome> GoOnAfter(void (*move)(Program&), Program& prog) {
  move(prog);
  return CommandOutcome::GoOn();
}

// --- The form's bindings ----------------------------------------------------
//
// What a key does on the entry form, after the shell and the active run left
// it (app/router.cpp). A row binds one key (an extended key's scan code, or
// a command character) to its command, which says for which activities it
// holds: no value leaves the key unused (it is ignored), as F1 outside a new
// entry and Edit. Text characters are typed; the Alt letters and digits not
// bound to a macro expand the macro slot (nothing); any other command
// character below 127 is typed, one from 127 up ignored. To bind another
// form key, add a row.

struct FormBinding {
  int code;
  const char* does;
  std::optional<CommandOutcome> (*command)(Program& prog);
};

constexpr FormBinding kFormCursorKeys[] = {
    {kScanLeft, "one column left", [](Program& p) {
       return GoOnAfter([](Program& pr) {
         pr.state.CursorColumn -= 1;
         ClampLeft(pr);
       }, p);
     }},
    {kScanRight, "one column right", [](Program& p) {
       return GoOnAfter([](Program& pr) {
         pr.state.CursorColumn += 1;
         ClampRight(pr);
       }, p);
     }},
    {kScanHome, "the line's first column",
     [](Program& p) { return GoOnAfter([](Program& pr) { pr.state.CursorColumn = kFieldColumn; }, p); }},
    {kScanEnd, "the line's last column", [](Program& p) {
       return GoOnAfter([](Program& pr) { pr.state.CursorColumn = FieldColumn(CursorWidth(pr)); }, p);
     }},
    {kScanCtrlRight, "the next word", [](Program& p) { return GoOnAfter(WordRight, p); }},
    {kScanCtrlLeft, "the word before", [](Program& p) { return GoOnAfter(WordLeft, p); }},
    {kScanDown, "the next line", [](Program& p) { return GoOnAfter(MoveDown, p); }},
    {kScanUp, "the line before", [](Program& p) { return GoOnAfter(MoveUp, p); }},
    {kScanIns, "insert on or off", [](Program& p) { return GoOnAfter(ToggleInsert, p); }},
    {kScanDel, "deletes the character", [](Program& p) { return GoOnAfter(DeleteCharacter, p); }},
    {kScanAltF3, "copies the line of the entry before", [](Program& p) { return GoOnAfter(CopyLine, p); }},
};

constexpr FormBinding kFormCommandKeys[] = {
    {kKeyF1, "the entry before (new entry, Edit)", [](Program& p) -> std::optional<CommandOutcome> {
       if (IsFresh(p) || IsEdit(p)) return ShowPreviousEntry(p);
       return std::nullopt;
     }},
    {kKeyF2, "the next entry (Edit); nothing on a new entry", [](Program& p) -> std::optional<CommandOutcome> {
       if (IsEdit(p)) return ShowNextEntry(p);
       return Taken(IsFresh(p));
     }},
    {kKeyF3, "copies the entry before (new entry, Edit)", [](Program& p) -> std::optional<CommandOutcome> {
       if (IsFresh(p) || IsEdit(p)) return CopyEntry(p, CopyFrom::kPreviousEntry);
       return std::nullopt;
     }},
    {kKeyF4, "deletes or undeletes (Edit); nothing on a new entry", [](Program& p) -> std::optional<CommandOutcome> {
       if (IsEdit(p)) return ToggleDeleted(p);
       return Taken(IsFresh(p));
     }},
    {kKeyF5, "saves the entry", [](Program& p) -> std::optional<CommandOutcome> { return SaveEntry(p); }},
    {kKeyF6, "the indexed search",
     [](Program& p) -> std::optional<CommandOutcome> { return RunMenuAction(p, MenuItem::kIndexedSearch); }},
    {kKeyF7, "a new entry", [](Program& p) -> std::optional<CommandOutcome> { return ClearForNewEntry(p); }},
    {kKeyF8, "the search by example",
     [](Program& p) -> std::optional<CommandOutcome> { return RunMenuAction(p, MenuItem::kSearchByExample); }},
    {kKeyF9, "an entry by its number (Edit); nothing on a new entry", [](Program& p) -> std::optional<CommandOutcome> {
       if (IsEdit(p)) return EditByNumber(p);
       return Taken(IsFresh(p));
     }},
    {kKeyEnter, "the next line, first column", [](Program& p) {
       return GoOnAfter([](Program& pr) {
         pr.state.CursorColumn = kFieldColumn;
         MoveDown(pr);
       }, p);
     }},
    {kKeyBackspace, "deletes the character before", [](Program& p) { return GoOnAfter(Backspace, p); }},
    {kKeyTab, "the next tab stop", [](Program& p) {
       return GoOnAfter([](Program& pr) {
         pr.state.CursorColumn += kTabStep;
         ClampRight(pr);
       }, p);
     }},
};

}  // namespace

void EntryFormClick(Program& prog, int cursorRow, int cursorColumn) {
  ShellState& st = prog.state;
  st.CursorRow = cursorRow;
  st.CursorColumn = cursorColumn;
  ClampLeft(prog);
  MoveDown(prog);
  if (prog.State<EntryFormState>().lastKeyEnter) st.CursorColumn = kFieldColumn;
}

std::optional<CommandOutcome> EntryFormKey(Program& prog, const Key& key) {
  ShellState& st = prog.state;
  EntryFormState& form = prog.State<EntryFormState>();
  if (key.empty()) return std::nullopt;
  // A line end in a paste goes to the next line as Enter does.
  const bool enter = IsChar(key, kKeyEnter) || IsPastedLineEnd(key);
  form.lastKeyEnter = enter;
  if (IsPastedLineEnd(key)) {
    st.CursorColumn = kFieldColumn;
    MoveDown(prog);
    return CommandOutcome::GoOn();
  }
  // A UTF-8 catalog types the character itself, also one CP437 lacks or
  // would fold.
  if (Utf8Form(prog) && (key.IsText() || key.IsCommandChar()) && key.unicode() >= 0x20 && key.unicode() != 0x7F) {
    TypeUtf8Character(prog, key.unicode());
    return CommandOutcome::GoOn();
  }
  if (IsRefusedChar(key)) {
    prog.Beep();
    return CommandOutcome::GoOn();
  }
  if (const int text = TextChar(key); text != 0 && key.IsText()) {
    TypeCharacter(prog, static_cast<unsigned char>(text));
    return CommandOutcome::GoOn();
  }
  if (key.IsExtended()) {
    const int scan = key.scan();
    for (const FormBinding& b : kFormCursorKeys)
      if (b.code == scan) return b.command(prog);
    if ((scan >= kScanAltQ && scan <= kScanAltM) || scan >= kScanAlt1) {
      ExpandMacro(prog, scan);
      return CommandOutcome::GoOn();
    }
    return std::nullopt;
  }
  if (!key.IsCommandChar()) return std::nullopt;
  const int ch = key.code();
  for (const FormBinding& b : kFormCommandKeys)
    if (b.code == ch) return b.command(prog);
  // Command codes (127 up) that nothing takes are ignored: typed characters
  // from 127 up arrive as text characters.
  if (ch >= 127) return CommandOutcome::GoOn();
  TypeCharacter(prog, static_cast<unsigned char>(ch));
  return CommandOutcome::GoOn();
}

void InstallEntryModules(Modules& m) {
  m.entryClick = EntryFormClick;
  m.showCurrentEntry = [](Program& prog) {
    const EntryNumber n = prog.store.CurrentEntry();
    if (n < 1) return CommandOutcome::GoOn();
    return LoadEntry(prog, n);
  };
  m.clearForm = [](Program& prog) {
    prog.State<RunningTotals>().listed = 0;
    ClearForm(prog);
  };
  m.beforeEnd = OfferToSaveBeforeEnd;
  m.loadedStoredText = [](Program& prog, int line) -> std::string {
    if (line < 0 || line > kLineCount + 1) return {};
    return LoadedLineTexts(prog).stored[static_cast<size_t>(line)];
  };
  m.resetRunningTotals = ResetRunningTotals;
  m.memo = MemoCommand;
  m.picture = ShowPicture;
  m.macroKey = [](Program& prog, int scan) {
    ExpandMacro(prog, scan);
    return true;
  };
  auto save = [](Program& prog) { return SaveEntry(prog); };
  m.menuActions[MenuItem::kSaveEntry] = save;
  m.menuActions[MenuItem::kCopyEntryByNumber] = [](Program& prog) { return CopyEntry(prog, CopyFrom::kChosenEntry); };
  m.menuActions[MenuItem::kCopyPreviousEntry] = [](Program& prog) { return CopyEntry(prog, CopyFrom::kPreviousEntry); };
  m.menuActions[MenuItem::kNewEntry] = ClearForNewEntry;
  m.menuActions[MenuItem::kBlankForm] = ClearForNewEntry;
  m.menuActions[MenuItem::kEditByNumber] = EditByNumber;
  m.menuActions[MenuItem::kNextEntry] = ShowNextEntry;
  m.menuActions[MenuItem::kToggleDeleted] = ToggleDeleted;
  m.menuActions[MenuItem::kEditSave] = save;
  m.menuActions[MenuItem::kEraseMemo] = EraseMemo;
  m.menuActions[MenuItem::kEditStore] = save;
  m.menuActions[MenuItem::kSearchSave] = save;
}

}  // namespace zeb
