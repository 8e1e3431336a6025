// Report output to the printer, labels and the ASCII report file: the
// heading of a search report, the column headings, the entry blocks laid
// out by the report format, the page breaks, and Ctrl+P.
//
// Printer bytes: every line ends with CR LF; a form feed is character 12, a
// backspace character 8. Report lines are never broken by the program,
// whatever their length.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "lowlevel/lowlevel.h"
#include "platform/charset.h"
#include "report/report.h"
#include "search/output.h"
#include "search/output_internal.h"
#include "search/report_sink.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/main_screen.h"
#include "shell/program.h"

namespace zeb {

namespace {

constexpr int kTitleLength = 14;
constexpr int kTitleMaxLength = 66;      // the title typed at the prompt
constexpr int kTitleEditAttr = 79;
constexpr int kDashCount = 60;
constexpr int kWindowAttr = 7;
constexpr ScreenPoint kTitlePromptAt{25, 1};     // the report title prompt
constexpr ScreenPoint kNewSheetAt{10, 14};       // the single-sheet printer's request
constexpr ScreenPoint kPrintingNoteAt{2, 59};    // the note while a block prints
constexpr ScreenPoint kDiskFileNoteAt{2, 50};    // the note while a block is written
// The two rows asking for the report file's name.
constexpr ScreenPoint kFileNamePromptAt{10, 14};
constexpr ScreenPoint kFileNamePromptEndAt{11, 14};
constexpr int kNameRowRoom = 46;         // columns 31..76 of the standard window
constexpr Rect kSheetWindow{9, 7, 16, 76};

const char* const kCriteriaHeading = "LISTING ENTRIES MATCHING THE FOLLOWING:";
const char* const kListingHeading = "ALPHABETICAL LISTING OF ALL ENTRIES";
// The label of the global search text in its criteria heading, where a
// search by example has a line title.
const char* const kGlobalSearchLabel = "GLOBAL SEARCH";


std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// What the first collected item of the entry's rows has met so far.
enum class FirstRow { kNotMet, kFirst, kLater };

// A line typed at the cursor, echoed as typed: Backspace takes back the last
// character, Enter ends; other keys are passed over. At most `room`
// characters are taken (the room on the screen row).
std::string PlainLineInput(Program& prog, int row, int column, int room) {
  Platform& p = prog.platform;
  std::string typed;
  p.screen().SetCursorVisible(true);
  for (;;) {
    p.screen().SetCursor(-1, row, column + static_cast<int>(typed.size()));
    const Key key = WaitKey(prog);
    if (!key.IsCommandChar()) continue;
    const int c = key.code();
    if (c == kKeyEnter) break;
    if (c == kKeyBackspace) {
      if (!typed.empty()) {
        typed.pop_back();
        PrintAt(p, row, column + static_cast<int>(typed.size()), " ", kWindowAttr);
      }
      continue;
    }
    if (c < 32 || c > 168 || static_cast<int>(typed.size()) >= room) continue;
    PrintAt(p, row, column + static_cast<int>(typed.size()), std::string(1, static_cast<char>(c)), kWindowAttr);
    typed += static_cast<char>(c);
  }
  p.screen().SetCursorVisible(false);
  return typed;
}

// The full report file name for a typed name, or "" when the name is to be
// asked again: it holds ".", is too long (8 characters before ".DOC", after
// an optional drive), or is no valid file name.
std::string ReportFileNameFor(const std::string& typed) {
  if (typed.empty()) return "REPORT.DOC";
  if (typed.find('.') != std::string::npos) return "";
  // The new file gets an upper-case name, as DOS names are.
  std::string full = typed + ".DOC";
  UpperCase(full);
  const size_t limit = full.size() >= 2 && full[1] == ':' ? 14 : 12;
  if (full.size() > limit) return "";
  if (ValidFileName(full) == 0) return "";
  return full;
}

// Whether item i (1..22) is printed: placed, and its line exists.
bool ItemExists(Program& prog, int i) {
  return i == kEntryNumberItem || prog.store.LineWidth(i) > 0;
}

}  // namespace

std::optional<std::string> TitlePrompt(Program& prog) {
  Platform& p = prog.platform;
  PrintAt(p, kTitlePromptAt, " ENTER TITLE: ", prog.ReverseAttr());
  p.screen().SetCursor(-1, 25, 15);
  std::string title;
  // A UTF-8 catalog's report title is typed in UTF-8, as its lines are.
  if (LineEditor(prog, title, {.maxLength = kTitleMaxLength, .attr = kTitleEditAttr, .charset = prog.CatalogCharset()}) ==
      EditResult::kEscape) {
    prog.state.Destination = Destination::kMonitor;
    return std::nullopt;
  }
  PrintAt(p, kTitlePromptAt, std::string(79, ' '), prog.TextAttr());
  DrawBottomRule(prog);
  return title;
}

// --- Shared pieces ------------------------------------------------------------------

TextWriter& ReportFile(Program& prog) { return prog.State<OutputFiles>().report; }

std::string LineTitle14(Program& prog, int line) {
  std::string t = line >= 1 && line <= kReportItems ? prog.format.LineTitle[static_cast<size_t>(line)] : "";
  t.resize(kTitleLength, ' ');
  return t;
}

void ClearTopValue(Program& prog) {
  OutputState& out = prog.State<OutputState>();
  out.topValue.clear();
  out.topValueSet = false;
}

void SetLineCounter(Program& prog, int lines) { prog.State<OutputState>().lineCounter = lines; }

ItemTexts EntryItemTexts(Program& prog) {
  ItemTexts items;
  const LineTexts& texts = LoadedLineTexts(prog);
  for (int j = 1; j <= kLineCount; ++j) {
    const int width = prog.store.LineWidth(j);
    std::string t = texts.text[static_cast<size_t>(j)];
    t.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    items[static_cast<size_t>(j)] = t;
  }
  // The entry number with one leading blank, filled to the item's report
  // length. With titles included the title and ": " take 16 of that length,
  // so the number is filled to the rest and the block keeps its columns.
  const ReportFormat& fmt = PrintedReportFormat(prog);
  int fill = fmt.items[kEntryNumberItem].length;
  if (fmt.includeTitles) fill -= kTitleExtra;
  items[kEntryNumberItem] = Padded(BasicStr(prog.store.CurrentEntry()), static_cast<size_t>(std::max(fill, 0)));
  return items;
}

ItemTexts HeadingItemTexts(Program& prog) {
  ItemTexts items;
  // The titles are CP437 (the format file's); a UTF-8 catalog's report
  // text is UTF-8.
  const bool utf8 = prog.format.IsUtf8();
  for (int j = 1; j <= kLineCount; ++j) {
    std::string title =
        Padded(prog.format.LineTitle[static_cast<size_t>(j)], static_cast<size_t>(std::max(prog.store.LineWidth(j), 0)));
    items[static_cast<size_t>(j)] = utf8 ? charset::Cp437ToUtf8(title) : std::move(title);
  }
  items[kEntryNumberItem] = kEntryNumberTitle;
  return items;
}

std::string LayOutBlock(Program& prog, const ItemTexts& items, BlockTarget target) {
  const ReportFormat& fmt = PrintedReportFormat(prog);
  const CatalogFormat& cat = prog.format;
  OutputState& out = prog.State<OutputState>();
  const bool printer = target == BlockTarget::kPrinter;
  const int lastItem = printer ? kEntryNumberItem : kLineCount;
  const EntryNumber entry = prog.store.CurrentEntry();
  std::string bytes;

  FirstRow state = FirstRow::kNotMet;
  if (printer) out.lineCounter += fmt.rows;

  if (cat.DashedLine) {
    bytes += std::string(kDashCount, '-');
    if (printer) {
      out.lineCounter += 1;
      if (!(cat.ColumnHeadings && out.lineCounter == 2)) bytes += FormatNumber("ENTRY: #########,", entry);
    } else {
      bytes += FormatNumber("ENTRY #########,--", entry);
    }
    bytes += kCrLf;
  }

  const int rows = std::clamp(fmt.rows, 1, kMaxReportRows);
  for (int r = 1; r <= rows; ++r) {
    std::vector<int> collected;
    for (int i = 1; i <= lastItem; ++i)
      if (fmt.OnRow(i, r) && ItemExists(prog, i)) collected.push_back(i);
    if (collected.empty()) {
      bytes += kCrLf;
      continue;
    }
    int printed = printer ? 1 : 0;
    bool dropped = false;
    for (int c = 1; c <= kMaxReportColumn && !dropped; ++c) {
      for (size_t k = 0; k < collected.size() && !dropped; ++k) {
        const int i = collected[k];
        const ReportItem& item = fmt.items[static_cast<size_t>(i)];
        if (item.column != c) continue;
        const int length = std::max(item.length, 1);
        const std::string& text = items[static_cast<size_t>(i)];
        const std::string value = text.substr(0, std::min(text.size(), static_cast<size_t>(length)));

        // Lock Top Line: the first collected item of a row. The test comes
        // before the item's blanks, so that an item that starts a group
        // keeps its column after the empty line.
        if (k == 0 && cat.LockTopLine) {
          state = state == FirstRow::kNotMet ? FirstRow::kFirst : FirstRow::kLater;
          if (out.topValueSet && value == out.topValue) {
            if (printer) {
              bytes += std::string(static_cast<size_t>(c), kBackspace);
              out.lineCounter -= 1;
            }
            dropped = true;
            break;
          }
          if (state == FirstRow::kFirst) {
            out.topValue = value;
            out.topValueSet = true;
            if (printer) out.lineCounter += 1;
            else bytes += ' ';
            bytes += kCrLf;
          }
        } else if (k > 0) {
          state = FirstRow::kLater;
        }

        if (c - printed >= 1) bytes += std::string(static_cast<size_t>(c - printed), ' ');
        if (fmt.includeTitles) bytes += LineTitle14(prog, i) + ": ";
        bytes += value;
        printed = c + length - 1;
        c += length;  // the scan goes on after the item's span
      }
    }
    if (!dropped) bytes += kCrLf;
  }
  return bytes;
}

void FeedContinuousPaper(Program& prog, ReportSink& sink) {
  ReportPrinter(prog).Write(std::string(1, kFormFeed) + kCrLf);
  prog.State<OutputState>().lineCounter = 0;
  if (prog.format.ColumnHeadings) sink.ColumnHeadings(prog);
}

void AskForNewSheet(Program& prog, ReportSink& sink) {
  Platform& p = prog.platform;
  ReportPrinter(prog).Write(std::string(1, kFormFeed));
  ScopedWindow window(p, prog.windows, kSheetWindow);
  PrintAt(p, kNewSheetAt, "Put a new sheet of paper in the printer.", kWindowAttr);
  p.screen().SetCursor(-1, 12, 14);
  WaitAnyKey(p, kWindowAttr);
  if (prog.format.ColumnHeadings) sink.ColumnHeadings(prog);
  window.Close();
}

namespace {

// One block to the printer: the status text, the block, the status label.
void PrintBlock(Program& prog, const ItemTexts& items) {
  Platform& p = prog.platform;
  PrintAt(p, kPrintingNoteAt, " PRINTING        ", prog.HighlightAttr());
  const std::string bytes = LayOutBlock(prog, items, BlockTarget::kPrinter);
  ReportPrinter(prog).Write(bytes);
  ShowActivity(prog);
}

// The blocks to the ASCII report file: the status text while it is written.
void WriteBlock(Program& prog, const ItemTexts& items) {
  Platform& p = prog.platform;
  PrintAt(p, kDiskFileNoteAt, "      PRINTING TO DISK FILE...", prog.LineAttr());
  ReportFile(prog).Write(LayOutBlock(prog, items, BlockTarget::kAscii));
  ShowActivity(prog);
  PrintAt(p, kDiskFileNoteAt, std::string(29, ' '), prog.LineAttr());
}

}  // namespace

void PrintEntryBlock(Program& prog, ReportSink& sink) {
  PrintBlock(prog, EntryItemTexts(prog));
  const OutputState& out = prog.State<OutputState>();
  if (prog.format.PaperLength - PrintedReportFormat(prog).rows - 1 <= out.lineCounter) sink.PageBreak(prog);
}

// --- Operations -------------------------------------------------------------------

Printer& ReportPrinter(Program& prog) {
  Printer& printer = prog.platform.printer();
  printer.SetPaperLength(prog.format.PaperLength);
  printer.SetTextUtf8(prog.format.IsUtf8());
  return printer;
}

void AskAsciiFileName(Program& prog) {
  Platform& p = prog.platform;
  std::string name;
  for (;;) {
    prog.windows.OpenWindow(p, kStandardWindow);
    PrintAt(p, kFileNamePromptAt, "Enter file name", kWindowAttr);
    PrintAt(p, kFileNamePromptEndAt, "for this report: ", kWindowAttr);
    const std::string typed = PlainLineInput(prog, 11, 31, kNameRowRoom);
    name = ReportFileNameFor(typed);
    if (!name.empty()) break;
    prog.windows.CloseWindow(p);
  }
  OutputFiles& files = prog.State<OutputFiles>();
  files.report.Close();
  files.reportName = name;
  files.report.Create(prog.files(), name);
  files.report.SetUtf8(charset::PeopleTextInUtf8(prog.platform.environment(), prog.format.IsUtf8()));
  files.report.SetTextUtf8(prog.format.IsUtf8());
  prog.windows.CloseWindow(p);
}

void ColumnHeadings(Program& prog) { RunSink(prog).ColumnHeadings(prog); }

void PrintColumnHeadings(Program& prog, bool thenEmptyLine) {
  // A heading block never makes a page break (a page break prints the
  // headings).
  PrintBlock(prog, HeadingItemTexts(prog));
  if (thenEmptyLine) {
    ReportPrinter(prog).Write(kCrLf);
    prog.State<OutputState>().lineCounter += 1;
  }
}

void WriteFileColumnHeadings(Program& prog) {
  WriteBlock(prog, HeadingItemTexts(prog));
  ReportFile(prog).WriteLine(" ");
}

namespace {

// Esc at the title prompt: the run is abandoned and the shell set up again
// from stage A.
CommandOutcome AbandonedAtTitle() { return CommandOutcome::Restart(kStageA); }

}  // namespace

CommandOutcome PrinterCriteriaHeading(Program& prog, ReportSink& sink, const std::vector<std::string>& lines) {
  OutputState& out = prog.State<OutputState>();
  out.lineCounter = 2;
  const std::optional<std::string> typed = TitlePrompt(prog);
  if (!typed) return AbandonedAtTitle();
  const std::string& title = *typed;
  std::string bytes;
  if (!title.empty()) {
    bytes += title + kCrLf + kCrLf;
  } else {
    bytes += std::string(kCriteriaHeading) + kCrLf + kCrLf;
    for (const std::string& line : lines) {
      bytes += line + kCrLf;
      out.lineCounter += 1;
    }
    out.lineCounter += 4;
    for (int k = 0; k < 5; ++k) bytes += kCrLf;
  }
  ReportPrinter(prog).Write(bytes);
  if (prog.format.ColumnHeadings) sink.ColumnHeadings(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome FileCriteriaHeading(Program& prog, ReportSink& sink, const std::vector<std::string>& lines) {
  AskAsciiFileName(prog);
  const std::optional<std::string> typed = TitlePrompt(prog);
  if (!typed) return AbandonedAtTitle();
  const std::string& title = *typed;
  TextWriter& file = ReportFile(prog);
  if (!title.empty()) {
    file.WriteLine(title);
    file.WriteLine(" ");
  } else {
    file.WriteLine(kCriteriaHeading);
    file.WriteLine(" ");
    for (const std::string& line : lines) file.WriteLine(line);
    file.WriteLine("");
    file.WriteLine("");
  }
  if (prog.format.ColumnHeadings) sink.ColumnHeadings(prog);
  return CommandOutcome::GoOn();
}

CommandOutcome PrinterListingHeading(Program& prog) {
  const std::optional<std::string> title = TitlePrompt(prog);
  if (!title) return AbandonedAtTitle();
  Printer& printer = ReportPrinter(prog);
  if (!title->empty()) {
    printer.Write(*title + kCrLf + kCrLf);
    SetLineCounter(prog, 2);
  } else {
    printer.Write(std::string(kListingHeading) + kCrLf + kCrLf + kCrLf);
    SetLineCounter(prog, 3);
  }
  return CommandOutcome::GoOn();
}

std::vector<std::string> SearchCriteriaLines(Program& prog, const LineCriteria& criteria) {
  std::vector<std::string> lines;
  for (int j = 1; j <= kLineCount; ++j)
    if (prog.store.LineWidth(j) != 0) lines.push_back(LineTitle14(prog, j) + ": " + criteria[static_cast<size_t>(j)]);
  return lines;
}

std::vector<std::string> GlobalSearchCriteriaLines(const std::string& text) {
  return {Padded(kGlobalSearchLabel, kTitleLength) + ": " + text};
}

CommandOutcome SearchHeading(Program& prog, const LineCriteria& criteria) {
  return RunSink(prog).Begin(prog, ReportHeading::Criteria(SearchCriteriaLines(prog, criteria)));
}

CommandOutcome GlobalSearchHeading(Program& prog, const std::string& text) {
  return RunSink(prog).Begin(prog, ReportHeading::Criteria(GlobalSearchCriteriaLines(text)));
}

CommandOutcome ListingFileHeading(Program& prog) {
  AskAsciiFileName(prog);
  const std::optional<std::string> title = TitlePrompt(prog);
  if (!title) return AbandonedAtTitle();
  TextWriter& file = ReportFile(prog);
  file.WriteLine(title->empty() ? kListingHeading : *title);
  file.WriteLine("");
  return CommandOutcome::GoOn();
}

void OutputEntry(Program& prog) { PrintEntryBlock(prog, RunSink(prog)); }

void WriteEntry(Program& prog) { WriteBlock(prog, EntryItemTexts(prog)); }

void PrintOneEntry(Program& prog) {
  // No run: a full page breaks as the destination chosen now breaks it.
  const std::unique_ptr<ReportSink> sink = SinkFor(prog.state.Destination);
  PrintEntryBlock(prog, *sink);
  prog.platform.printer().EndJob();
}

void InstallOutputModules(Modules& modules) {
  modules.totals = [](Program& prog) { CalculatingTotals(prog); };
  modules.printEntry = [](Program& prog) { PrintOneEntry(prog); };
}

}  // namespace zeb
