// The transfer screen and the copying loop of the dBase import and the
// catalog copy, with the helpers both use.

#include "files/transfer.h"

#include <algorithm>
#include <array>

#include "files/fl_screen.h"
#include "platform/ascii.h"
#include "lowlevel/lowlevel.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "store/catalog_format.h"
#include "store/codec.h"

namespace zeb::fl {

namespace {

constexpr int kTypedNameLength = 32;
constexpr ScreenPoint kTargetCount{24, 55};   // the entries of the catalog copied to
constexpr ScreenPoint kStartKey{25, 30};      // the key bar: " F6 - START COPYING " and
constexpr ScreenPoint kCopyingLabel{25, 30};  // "  COPYING CATALOG   " in its place
constexpr ScreenPoint kExitKey{25, 59};
constexpr ScreenPoint kQuitQuestion{25, 1};
constexpr ScreenPoint kShadeBarAt{1, 1};  // the shade bar across the top row
constexpr int kRecordOverhead = 17;  // status, next, previous, memo and the spare byte
constexpr int kMinHeaderRecordLength = 54;
constexpr int kFirstRow = 3;   // line 1
constexpr int kLastRow = 23;   // line 21
constexpr int kLetterColumn = 1;  // the source side: letter, title and width
constexpr int kWidthColumn = 21;
constexpr int kGuideLength = 17;  // the hyphens after the width of every third line
constexpr int kTargetColumn = 45;
constexpr int kMapColumn = 48;
constexpr int kCutMarkColumn = 69;
constexpr int kRed = 4;
constexpr uint8_t kShadeChar = 178;
constexpr char kLeftPointer = 17;
// Where a left press counts: the F6 and Esc keys of the key bar, and the
// source lines (the letter and the title).
constexpr Rect kStartKeyClick{25, 31, 25, 48};
constexpr Rect kExitKeyClick{25, 60, 25, kScreenColumns};
constexpr Rect kSourceLinesClick{kFirstRow, 1, kLastRow, 30};

// Lines whose rows carry a guide of hyphens towards the target side.
bool HasGuide(int line) { return line % 3 == 1; }

int RowOf(int line) { return kFirstRow + line - 1; }
int LineOfRow(int row) { return row - kFirstRow + 1; }

// A source line's letter and title, and its width, as the source side shows them.
std::string SourceTitleText(const TransferLines& source, int line) {
  return std::string(1, LineLetter(line)) + "  " + PadText(source.title[static_cast<size_t>(line)], kTitleWidth) + "   ";
}
std::string SourceWidthText(const TransferLines& source, int line) {
  return std::to_string(source.width[static_cast<size_t>(line)]) + "  ";
}

}  // namespace

bool AskForFileName(Program& prog, std::string& name) {
  const int attr = prog.TextAttr();
  PrintAt(prog, kListHelpAt, std::string(140, ' '), attr);
  PrintAt(prog, kNamePromptAt, "Enter new drive, path and filename (ESC to exit): ", attr);
  WaitTicks(prog.platform, 4);
  ClearMousePresses(prog.platform);
  (void)ReadKey(prog);  // one pending key is discarded
  std::string typed;
  if (LineEditor(prog, typed, {.maxLength = kTypedNameLength, .attr = attr}) == EditResult::kEscape) return false;
  name = TrimRight(typed.empty() ? std::string("CATALOG") : typed);
  return true;
}

bool StemFileExists(Program& prog, const std::string& stem, const char* extension) {
  const std::string file = stem + extension;
  // Only a valid DOS path and name is looked up: no wildcard finds some
  // other file, and no ".." climbs out of a directory.
  if (stem.empty() || ValidFileName(file) == 0) return false;
  return FileExists(prog.platform, file) != 0;
}

void ShowCantFind(Program& prog) {
  PrintAt(prog, kMessageAt, "Can't find the selected file.  Push any key... ", prog.TextAttr());
  int button = 0, row = 0, column = 0;
  (void)WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
}

Key WaitKeyOrPress(Program& prog, int& button, int& row, int& column) {
  Platform& p = prog.platform;
  button = 0;
  for (;;) {
    const Key key = ReadKey(prog);
    if (!key.empty()) return key;
    // The right button is looked at first.
    for (const int pressed : {kRightButton, kLeftButton}) {
      int status = 0, presses = 0, x = 0, y = 0;
      MouseButtonPress(p, pressed, status, presses, x, y);
      if (presses > 0) {
        button = pressed;
        row = RowOfPixel(y);
        column = ColumnOfPixel(x);
        return {};
      }
    }
    p.IdleWait();
  }
}

void DrawShadeBar(Program& prog) {
  PrintAt(prog, kShadeBarAt, std::string(kScreenColumns, static_cast<char>(kShadeChar)), prog.TextAttr());
}

void DrawSourceRow(Program& prog, const Transfer& t, int row, int attr) {
  const int line = t.map[static_cast<size_t>(row)];
  PrintAt(prog, RowOf(row), kLetterColumn, SourceTitleText(t.source, line), attr);
  PrintAt(prog, RowOf(row), kWidthColumn, SourceWidthText(t.source, line), attr);
}

void DrawSourceLines(Program& prog, const TransferLines& source) {
  const int attr = prog.TextAttr();
  for (int i = 1; i <= kLineCount; ++i) {
    const std::string width = SourceWidthText(source, i);
    PrintAt(prog, RowOf(i), kLetterColumn, SourceTitleText(source, i), attr);
    PrintAt(prog, RowOf(i), kWidthColumn, width, attr);
    // The guide starts after the width and its two blanks.
    if (HasGuide(i)) PrintAt(prog, RowOf(i), kWidthColumn + static_cast<int>(width.size()), std::string(kGuideLength, '-'), attr);
  }
}

void ReadFormatTitles(Program& prog, const std::string& stem, TransferLines& lines) {
  for (int i = 1; i <= kLineCount; ++i) lines.title[static_cast<size_t>(i)] = std::string(kNotSetTitle);
  if (!StemFileExists(prog, stem, ".SET")) return;
  RecordFile file;
  file.Open(prog.files(), stem + ".SET", kFormatRecordLength);
  for (int i = 1; i <= kLineCount; ++i) {
    FormatRecord record;
    file.Read(i, record.Bytes().data());
    if (record.Code() >= kCodePlain) lines.title[static_cast<size_t>(i)] = record.Text();
  }
}

void WriteFormatTitles(Program& prog, const std::string& stem, const TransferLines& lines) {
  CatalogFormat format;
  format.OpenFormatFile(prog.files(), stem);
  for (int i = 1; i <= kLineCount; ++i) format.WriteLine(i, lines.title[static_cast<size_t>(i)], kCodePlain);
}

TransferLines TargetLaidOutAs(const TransferLines& source) {
  TransferLines out;
  for (int i = 1; i <= kLineCount; ++i) {
    // The title as its format record keeps it, the width as the header does.
    FormatRecord record;
    record.SetText(source.title[static_cast<size_t>(i)]);
    record.SetCode(kCodePlain);
    out.title[static_cast<size_t>(i)] = record.Text();
    out.width[static_cast<size_t>(i)] = std::clamp(source.width[static_cast<size_t>(i)], 0, kMaxLineWidth);
  }
  return out;
}

TargetHeader ReadTargetHeader(Program& prog, const std::string& stem) {
  RecordFile file;
  file.Open(prog.files(), stem + ".DAT", kHeaderOpenLength);
  std::array<uint8_t, kHeaderOpenLength> bytes{};
  file.Read(1, bytes.data());
  const EntryHeader h = DecodeEntryHeader(bytes.data());
  TargetHeader out;
  out.count = EntryNumberOf(h.count);
  if (!(out.count > 0)) out.count = 0;
  int needed = kRecordOverhead;
  for (int i = 1; i <= kLineCount; ++i) {
    int w = h.integers[static_cast<size_t>(i)];
    if (w < 1 || w > kMaxLineWidth) w = 0;
    out.width[static_cast<size_t>(i)] = w;
    needed += w;
  }
  // The longest record a format can have is 17 + 21 x 64 = 1361 bytes; a
  // header that cannot hold its own lines is no layout at all.
  const int length = h.recordLength();
  out.valid = length >= kMinHeaderRecordLength && length <= kMaxRecordLength && length >= needed;
  return out;
}

void WriteTargetHeader(Program& prog, const std::string& stem, const TransferLines& lines) {
  RecordFile file;
  file.Open(prog.files(), stem + ".DAT", kHeaderOpenLength);
  std::array<uint8_t, kHeaderOpenLength> bytes{};
  file.Read(1, bytes.data());
  std::array<int, kLineCount + 1> widths{};
  int sum = 0;
  for (int i = 1; i <= kLineCount; ++i) {
    const int w = std::clamp(lines.width[static_cast<size_t>(i)], 0, kMaxLineWidth);
    widths[static_cast<size_t>(i)] = w;
    sum += w;
  }
  EncodeHeaderLayout(widths, std::max(kRecordOverhead + sum, kMinHeaderRecordLength), bytes.data());
  file.Write(1, bytes.data());
}

namespace {

class TransferScreen {
 public:
  TransferScreen(Program& prog, Transfer& t) : prog_(prog), p_(prog.platform), t_(t) {}

  TransferChoice Run() {
    const int normal = prog_.TextAttr();
    for (int line = 1; line <= kLineCount; ++line) {
      PrintAt(prog_, RowOf(line), kTargetColumn,
              std::string(1, LineLetter(line)) + "  " + PadText(t_.target.title[static_cast<size_t>(line)], kTitleWidth) +
                  "   " + std::to_string(t_.target.width[static_cast<size_t>(line)]),
              normal);
    }
    PrintAt(prog_, kTargetCount, FormatNumber("########, entries", t_.targetCount), normal);
    PrintAt(prog_, kStartKey, " F6 - START COPYING ", prog_.ReverseAttr());
    PrintAt(prog_, kExitKey, " ESC - EXIT ", prog_.ReverseAttr());
    DrawMap();
    t_.current = 1;
    DrawSourceRow(prog_, t_, t_.current, prog_.ReverseAttr());

    MouseShow(p_);
    for (;;) {
      int button = 0, row = 0, column = 0;
      const Key key = WaitKeyOrPress(prog_, button, row, column);
      if (button == kRightButton || IsChar(key, kKeyEsc)) return TransferChoice::kExit;
      if (IsChar(key, kKeyF6) || IsScan(key, kScanF1 + 5)) return TransferChoice::kCopy;
      if (button == kLeftButton) {
        if (Holds(kStartKeyClick, row, column)) return TransferChoice::kCopy;
        if (Holds(kExitKeyClick, row, column)) return TransferChoice::kExit;
        if (t_.mapEditable && Holds(kSourceLinesClick, row, column)) PressOnLine(LineOfRow(row));
        continue;
      }
      if (IsScan(key, kScanUp)) {
        MoveTo(t_.current == 1 ? kLineCount : t_.current - 1);
      } else if (IsScan(key, kScanDown)) {
        MoveTo(t_.current == kLineCount ? 1 : t_.current + 1);
      } else if (t_.mapEditable && key.IsCommandChar()) {
        const char c = AsciiUpper(static_cast<char>(key.code()));  // lower case accepted
        if (c >= 'A' && c <= LineLetter(kLineCount)) Exchange(c - 'A' + 1);
      }
    }
  }

 private:
  // The target column: each line's title and width, on red when the mapped
  // source line is wider (its values are cut), then the cut marker.
  void DrawMap() {
    const int normal = prog_.TextAttr();
    for (int line = 1; line <= kLineCount; ++line) {
      const int targetWidth = t_.target.width[static_cast<size_t>(line)];
      const int sourceWidth = t_.source.width[static_cast<size_t>(t_.map[static_cast<size_t>(line)])];
      const bool cut = sourceWidth > targetWidth;
      PrintAt(prog_, RowOf(line), kMapColumn,
              PadText(t_.target.title[static_cast<size_t>(line)], kTitleWidth) + "   " +
                  FormatNumber("##  ", targetWidth),
              cut ? MakeAttr(prog_.state.colours.text, kRed) : normal);
      PrintAt(prog_, RowOf(line), kCutMarkColumn, std::string(1, cut ? kLeftPointer : ' '), normal);
    }
  }

  void MoveTo(int line) {
    DrawSourceRow(prog_, t_, t_.current, prog_.TextAttr());
    t_.current = line;
    DrawSourceRow(prog_, t_, t_.current, prog_.ReverseAttr());
  }

  // The sources of the current line and of `line` change places; `line`
  // becomes the current one.
  void Exchange(int line) {
    std::swap(t_.map[static_cast<size_t>(t_.current)], t_.map[static_cast<size_t>(line)]);
    DrawSourceRow(prog_, t_, t_.current, prog_.TextAttr());
    t_.current = line;
    DrawSourceRow(prog_, t_, t_.current, prog_.ReverseAttr());
    DrawMap();
  }

  // A left press on a source row: held for 4 ticks it exchanges as a letter
  // does; a short press only makes that line the current one.
  void PressOnLine(int line) {
    WaitTicks(p_, 4);
    int x = 0, y = 0, buttons = 0;
    MouseStatus(p_, x, y, buttons);
    if (buttons & kLeftButtonDown) {
      Exchange(line);
    } else {
      MoveTo(line);
    }
  }

  Program& prog_;
  Platform& p_;
  Transfer& t_;
};

}  // namespace

TransferChoice RunTransferScreen(Program& prog, Transfer& t) {
  TransferScreen screen(prog, t);
  const TransferChoice choice = screen.Run();
  MouseHide(prog.platform);
  return choice;
}

KeptIndexes KeepIndexesAndSortTrue(Program& prog, const std::string& stem) {
  KeptIndexes kept;
  if (!prog.modules.rebuildAfterBulkChange) return kept;  // a program without indexes
  kept.stopped = prog.modules.rebuildAfterBulkChange(prog, stem, kept.sortSwitchedOff);
  return kept;
}

void ShowSortSwitchedOff(Program& prog) {
  PrintAt(prog, kMessageAt, "The sort is off now: sort again for the new entries.  Push any key... ", prog.TextAttr());
  int button = 0, row = 0, column = 0;
  (void)WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
}

CopyEnd CopyEntries(Program& prog, Transfer& t, CatalogStore& target, int64_t sourceCount,
                    const std::function<bool(int64_t n)>& fill) {
  Platform& p = prog.platform;
  const int normal = prog.TextAttr();
  PrintAt(prog, kCopyingLabel, "  COPYING CATALOG   ", prog.ReverseAttr());

  const EntryNumber start = t.targetCount;
  EntryNumber count = start;
  RecordFile& file = target.File();
  // Blanks (zero bytes: never filled in) every record written so far.
  auto blankWritten = [&] {
    target.ClearRecord();
    for (EntryNumber n = start + 1; n <= count; ++n) target.WriteEntry(n);
    file.Flush();
  };

  // A failure part-way raises out of the change the copy runs in, which puts
  // the target back as it was: no stray record is left for the end check.
  CopyEnd end = CopyEnd::kFinished;
  file.SetWriteBatching(true);
  for (int64_t n = 1; n <= sourceCount; ++n) {
    target.ClearRecord();
    if (!fill(n)) {
      end = CopyEnd::kFailed;
      break;
    }
    target.SetStatus(kStatusSaved);
    count += 1;
    target.WriteEntry(count);
    PrintAt(prog, kTargetCount, FormatNumber("########, entries", count), normal);
    if (p.KeyWaiting() == 0) continue;
    // Any other key typed meanwhile is dropped, so that an Esc behind it
    // is still seen.
    if (!IsChar(ReadKey(prog), kKeyEsc)) continue;
    PrintAt(prog, kQuitQuestion, "Do you want to quit (Y/N)? ", normal);
    Key answer;
    {
      const JournalPause pause(prog.files());  // the answer decides whether the copy goes on
      answer = WaitKey(prog);
    }
    if (IsChar(answer, 'Y') || IsChar(answer, 'y')) {
      blankWritten();
      file.SetWriteBatching(false);
      return CopyEnd::kQuit;
    }
  }
  // The records are on disk before the count that takes them in.
  file.Flush();
  file.SetWriteBatching(false);
  target.WriteCount(count);
  t.targetCount = count;
  return end;
}

}  // namespace zeb::fl
