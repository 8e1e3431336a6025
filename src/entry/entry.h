// The entry form and its commands.
//
// The form is the middle of the main screen: line i (1 to 21) of the
// catalog lives on screen row i + 2 (FormRow), its title in columns 1 to 14,
// a marker in column 15, the field in columns 16 to 15 + W (W = the line's
// width) and an end marker in column 16 + W. Position p of line i is screen
// column 15 + p (FieldColumn). A line whose width is outside 1 to 64 is not
// drawn and the cursor never stops on it.
//
// While the activity is Main Screen (13) or Make Entries (0) the form holds
// a new entry whose number is EntryCount + 1; in Edit (1) it holds entry
// CurrentEntry. Searches and listings show their entries on the form through
// LoadEntry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lowlevel/lowlevel.h"
#include "shell/form_frame.h"
#include "shell/program.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;
struct Modules;

// The characters typed into the form: cell (i, p) for line i (0 to 21) and
// position p (0 to 64). A cell is empty (never typed into since the form was
// cleared) or holds one character; empty cells contribute nothing when the
// entry is saved.
class FormCells {
 public:
  FormCells() { Clear(); }
  void Clear();
  bool IsEmpty(int line, int pos) const { return Get(line, pos) < 0; }
  // The character of a cell, or -1 when it is empty (or out of range).
  int Get(int line, int pos) const;
  void Set(int line, int pos, unsigned char c);
  void SetEmpty(int line, int pos);
  // Cells 1 to `width` of a line, empty ones left out.
  std::string Concatenated(int line, int width) const;

 private:
  static bool InRange(int line, int pos) { return line >= 0 && line <= kLineCount && pos >= 0 && pos <= kMaxLineWidth; }
  std::array<std::array<int16_t, kMaxLineWidth + 1>, kLineCount + 1> cells_{};
};

// The display text of each line (0 to 22) of the entry last loaded, as it
// was printed, and the line's text as it is stored in the record (the
// display blanks some characters); both rebuilt by every load. The index
// upkeep removes an edited entry's old keys by the stored texts, so that a
// key holding a character the form does not show is still found.
struct LineTexts {
  std::array<std::string, kLineCount + 2> text;
  std::array<std::string, kLineCount + 2> stored;
};

// Per value line 1 to 21, the sum of the numbers read from the value lines
// of the entries loaded so far, and the number of entries loaded (the listed
// count). The reports reset them.
struct RunningTotals {
  std::array<double, kLineCount + 1> total{};
  double listed = 0;
};

// --- What other rooms may use of the form's state --------------------------------
// The form's state lives here; the searches, listings, reports and index
// upkeep reach it only through these.
// The cells as typed (the searches read their criteria from them).
const FormCells& TypedCells(Program& prog);
// The display and stored texts of the entry last loaded.
const LineTexts& LoadedLineTexts(Program& prog);
// The running totals as they stand.
const RunningTotals& CurrentTotals(Program& prog);
// Every sum and the listed count back to 0 (a new run).
void ResetRunningTotals(Program& prog);
// The sums back to 0, the listed count kept.
void ClearRunningSums(Program& prog);
// Adds a value to the sum of value line `line` (1 to 21).
void AddToRunningSum(Program& prog, int line, double value);
// Puts back totals saved from CurrentTotals (an entry that should not count).
void RestoreRunningTotals(Program& prog, const RunningTotals& saved);

// What the form keeps between commands.
struct EntryFormState {
  EntryNumber copySource = 0;  // the entry last copied; 0 until the first copy
  bool lastKeyEnter = false;  // the last key the form took was Enter
};

// Fills the hooks of the entry form and its commands: the form's clicks,
// showing the current entry, clearing the cells, the memo, picture and
// macro keys, and the menu items of Make entries (1, 3, 4, 6, 8), Edit (1,
// 3, 4, 6, 7, 8, 10) and Search (13). The form's keys (EntryFormKey) come
// through the key router in app/.
void InstallEntryModules(Modules& modules);

// --- The form ----------------------------------------------------------------
// Empties every cell.
void ClearForm(Program& prog);
// Reads entry n and shows it; adds its value lines to the running totals.
// Esc waiting in the keyboard abandons the load (Main Screen, the set-up
// again from stage D: the outcome returned); F8 pauses it.
CommandOutcome LoadEntry(Program& prog, EntryNumber n);
// Writes the form as the current entry (F5 and the save items).
// An index error ends the save (the outcome of its error handling).
CommandOutcome SaveEntry(Program& prog);
// Whether the form holds work that saving would write and that is not on
// disk: for a new entry any character but a blank typed, else a line that
// differs from the entry's stored line as a load shows it.
bool HoldsUnsavedTyping(Program& prog);
// Before the program ends: with unsaved work on the form, asks whether to
// save it. Y saves as F5 does and N drops it (no value: the program ends);
// Esc stays (what the key loop is to do).
std::optional<CommandOutcome> OfferToSaveBeforeEnd(Program& prog);
// Asks for an entry number and loads that entry for editing.
CommandOutcome EditByNumber(Program& prog);
// Back (F1): the entry before the current one, switching to Edit first.
CommandOutcome ShowPreviousEntry(Program& prog);
// Forward (F2, Edit only): the entry after the current one.
CommandOutcome ShowNextEntry(Program& prog);
// Clear (F7): empties the form; the shell is then set up again from stage C.
CommandOutcome ClearForNewEntry(Program& prog);
// A key the shell hands to the form: what its command leaves the key loop
// to do, or no value when the form does not take the key.
std::optional<CommandOutcome> EntryFormKey(Program& prog, const Key& key);
// A click on the form: the cursor row above the clicked one and the clicked
// column.
void EntryFormClick(Program& prog, int cursorRow, int cursorColumn);
// Prints the non-empty cells over the form's fields in reverse colours.
void ShowFormCells(Program& prog);

// --- Entry commands ------------------------------------------------------------
// Copies another entry's lines into the form, keeping the current entry
// number: the entry the user chooses, or the previous one.
enum class CopyFrom { kChosenEntry, kPreviousEntry };
CommandOutcome CopyEntry(Program& prog, CopyFrom from);
// Alt+F3: the cursor's line from the entry before the current one.
void CopyLine(Program& prog);
// Deletes or undeletes the current entry (status 9 or 2).
CommandOutcome ToggleDeleted(Program& prog);
// Hides the entry's memo (its reference becomes negative).
CommandOutcome EraseMemo(Program& prog);
// PgDn: writes or edits the entry's memo.
void MemoCommand(Program& prog);
// Ctrl+PgDn: starts the picture viewer on the name held in line 21.
void ShowPicture(Program& prog);
// The picture name a line 21 text gives: the characters before its first
// "." when that stands at position 8 or before, else its first 8
// characters; then cut at the first blank.
std::string PictureName(std::string_view line21);

// --- Macros ----------------------------------------------------------------------
// Types the macro bound to an Alt scan code into the cursor's line.
void ExpandMacro(Program& prog, int scan);

}  // namespace zeb
