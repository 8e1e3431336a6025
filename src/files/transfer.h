// What the dBase import and the catalog copy share: the prompt for a typed
// file name, the transfer screen that shows the source lines beside the
// target lines (with the copy's line map), the target's format and header,
// and the copying loop.
//
// Transfer screen layout (row r = 3..23 shows line r - 2):
//
//   row 1      80 x "▓" with the source and target names over it
//   rows 3-23  column 1: the source line mapped to this row's target line
//              (letter, title, width; lines 1, 4, 7 ... followed by 17
//              hyphens), the current row in inverse; column 45: the target
//              line's letter, from column 48 its title and width (on red when
//              the mapped source line is wider), then "◄" when it is cut
//   row 24     column 10: the source entry count (copy); column 55: the
//              target entry count
//   row 25     " F6 - START COPYING " at column 30, " ESC - EXIT " at 59
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/program.h"
#include "store/catalog_store.h"

namespace zeb {

class Program;
class RecordFile;

namespace fl {

// Titles (14 characters) and widths of lines 1..21; index 0 unused.
struct TransferLines {
  std::array<std::string, kLineCount + 1> title;
  std::array<int, kLineCount + 1> width{};
};

struct Transfer {
  TransferLines source;
  TransferLines target;
  EntryNumber targetCount = 0;
  // map[t]: the source line copied into target line t (starts as t).
  std::array<int, kLineCount + 1> map{};
  int current = 1;  // the current row's line
  bool mapEditable = false;  // the copy lets the user change the map

  Transfer() {
    for (int t = 0; t <= kLineCount; ++t) map[static_cast<size_t>(t)] = t;
  }
};

// The letter of line i: "A" for line 1 ... "U" for line 21.
inline char LineLetter(int line) { return static_cast<char>(64 + line); }


// The manual-entry prompt: blanks row 3 from column 5, asks at row 20,
// column 5 "Enter new drive, path and filename (ESC to exit): " and reads up
// to 32 characters. False for Esc. An empty answer is "CATALOG"; trailing
// blanks are removed.
bool AskForFileName(Program& prog, std::string& name);

// Whether `stem` + `extension` names an existing file. A name that is not a
// valid DOS path and file name is never looked up.
bool StemFileExists(Program& prog, const std::string& stem, const char* extension);

// "Can't find the selected file.  Push any key... " at row 23, column 5 and
// a key or a mouse button.
void ShowCantFind(Program& prog);

// Waits for a key or a press of either mouse button (sleeping meanwhile).
// Returns the key (empty for a press); `button` is 0 for a key, 1 left, 2
// right, with the pressed cell.
Key WaitKeyOrPress(Program& prog, int& button, int& row, int& column);

// Row 1: 80 x "▓" (character 178).
void DrawShadeBar(Program& prog);

// The source side of one row (letter, two blanks, title, at column 21 the
// width and two blanks) in an attribute.
void DrawSourceRow(Program& prog, const Transfer& t, int row, int attr);
// All 21 source rows in the text colours, lines 1, 4, 7 ... with 17
// hyphens after the width.
void DrawSourceLines(Program& prog, const TransferLines& source);

// Records 1..21 of a format file as the transfer screens read them: the
// stored title for codes 2 and above, "NOT SET       " otherwise. A missing
// file reads as all lines not set (and is not created).
void ReadFormatTitles(Program& prog, const std::string& stem, TransferLines& lines);

// Writes records 1..21 of stem.SET with code 2 (plain lines) and the titles.
void WriteFormatTitles(Program& prog, const std::string& stem, const TransferLines& lines);

// The header of an entry file as the transfer screen judges it.
struct TargetHeader {
  bool valid = false;  // the record length lies within 54..1361 and holds the lines
  EntryNumber count = 0;  // the entry count (negative reads as 0)
  std::array<int, kLineCount + 1> width{};  // widths outside 1..64 read as 0
};
// Reads record 1 of stem.DAT through a 54-byte record (creating an empty
// file when none exists).
TargetHeader ReadTargetHeader(Program& prog, const std::string& stem);

// What a target reads back (its titles and widths) once it has taken the
// layout of `source` by WriteTargetHeader and WriteFormatTitles: known before
// anything is written, so that the transfer screen can show it first.
[[nodiscard]] TransferLines TargetLaidOutAs(const TransferLines& source);

// Writes the widths of `lines` (each at most 64) and the record length 17 +
// their sum (at least 54) into the header of stem.DAT; the entry count and
// the rest of the header stay as they are.
void WriteTargetHeader(Program& prog, const std::string& stem, const TransferLines& lines);

enum class TransferChoice { kCopy, kExit };

// Shows the target side and the map beside the source side already drawn,
// and runs the keys until F6 (copy) or Esc (exit).
[[nodiscard]] TransferChoice RunTransferScreen(Program& prog, Transfer& t);

enum class CopyEnd {
  kFinished,  // every source entry copied; the target count written
  kQuit,      // the user answered Y to "Do you want to quit (Y/N)? "
  kFailed,    // the source could not be read on; the entries so far are kept
};

// The copying loop. For n = 1..sourceCount: the target's record buffer is
// cleared, `fill` puts source entry n into it (false when the source cannot
// be read), the status becomes 2 and the record is written as the next
// entry after the target's count. The count in the header is written once,
// after all records are on disk. Quitting leaves the count as it was and
// blanks the records written, so that they never become entries later (the
// shell's end check would otherwise take them in). It runs inside the
// journaled change that writes the target: a failure raised out of it
// undoes every record it wrote.
[[nodiscard]] CopyEnd CopyEntries(Program& prog, Transfer& t, CatalogStore& target, int64_t sourceCount,
                    const std::function<bool(int64_t n)>& fill);

// After entries were appended to the catalog `stem`, inside the change that
// appended them: its indexes are built anew as Make New Indexes builds them
// (with its progress), and a sort in force, whose chain does not hold the new
// entries, is switched off (`sortSwitchedOff`; ShowSortSwitchedOff tells the
// user once the change is made). A stopped rebuild leaves the sort as it
// is; its warning or error handling is `stopped`, shown once the change is
// made.
struct KeptIndexes {
  AfterChange stopped;
  bool sortSwitchedOff = false;
};
[[nodiscard]] KeptIndexes KeepIndexesAndSortTrue(Program& prog, const std::string& stem);
// The message at row 23 that the sort is off, with a wait for a key or a
// mouse button: after the change, never inside it.
void ShowSortSwitchedOff(Program& prog);

}  // namespace fl
}  // namespace zeb
