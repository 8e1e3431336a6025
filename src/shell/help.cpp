#include "shell/help.h"

#include "platform/errors.h"
#include "shell/basic_text.h"
#include "shell/program.h"

namespace zeb {

namespace {

// A help page's 14 lines of up to 70 characters from row 4, column 8, and
// the key prompt under them.
constexpr ScreenPoint kHelpTextAt{4, 8};
constexpr int kHelpPageLines = 14;
constexpr size_t kHelpLineWidth = 70;
constexpr ScreenPoint kHelpKeyAt{21, 8};
// The DOS shell's page: the note on row 2, the command interpreter from row 4.
constexpr int kShellPage = 1;
constexpr ScreenPoint kShellNoteAt{2, 1};
constexpr ScreenPoint kShellPromptAt{4, 1};

}  // namespace

void OpenHelpFile(Program& prog, TextReader& reader) {
  const std::string found = prog.platform.FindDataFile(kHelpFileName);
  if (!found.empty()) {
    reader.OpenHost(found);
    return;
  }
  reader.Open(prog.files(), kHelpFileName);  // raises "file not found"
}

bool FieldReader::Fill() {
  while (!have_ || pos_ > line_.size()) {
    if (!nextLine_(line_)) return false;
    pos_ = 0;
    have_ = true;
  }
  return true;
}

std::string FieldReader::Next() {
  if (!Fill()) return {};
  // Leading blanks are dropped.
  while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  std::string field;
  if (pos_ < line_.size() && line_[pos_] == '"') {
    size_t close = line_.find('"', pos_ + 1);
    if (close == std::string::npos) close = line_.size();
    field = line_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    // Whatever follows up to the separator is passed over.
    size_t comma = line_.find(',', pos_);
    pos_ = comma == std::string::npos ? line_.size() + 1 : comma + 1;
    return field;
  }
  size_t comma = line_.find(',', pos_);
  if (comma == std::string::npos) {
    field = line_.substr(std::min(pos_, line_.size()));
    pos_ = line_.size() + 1;
  } else {
    field = line_.substr(pos_, comma - pos_);
    pos_ = comma + 1;
  }
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  return field;
}

double FieldReader::NextNumber() { return BasicVal(Next()); }

void LoadMenuTexts(Program& prog, FieldReader& fields) {
  // Field 8k + m + 1 is item k of menu m: read group by group.
  for (size_t k = 0; k < 16; ++k)
    for (size_t m = 0; m < 8; ++m) prog.state.menuTexts[k][m] = fields.Next();
  prog.state.makeItem3 = prog.state.menuTexts[3][0];
  prog.state.makeItem4 = prog.state.menuTexts[4][0];
}

std::string_view ShippedHelpFile() {
  static constexpr unsigned char kBytes[] = {
#include "shipped_help.inc"
  };
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

void LoadShippedMenuTexts(Program& prog) {
  const std::string_view text = ShippedHelpFile();
  size_t at = 0;
  // Lines end in CR LF (a lone LF is taken too), as the help file's reader
  // takes them.
  auto nextLine = [&](std::string& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    return true;
  };
  std::string line;
  for (int n = 1; n <= kHelpLinesBeforeStamp; ++n) nextLine(line);
  FieldReader fields(nextLine);
  fields.NextNumber();  // the edition stamp
  LoadMenuTexts(prog, fields);
}

void ShowHelpPage(Program& prog, int item) {
  static constexpr int kFirstLine[] = {0, 15, 29, 43, 1, 57, 71, 85};
  Platform& p = prog.platform;
  TextReader in;
  OpenHelpFile(prog, in);
  if (item >= 1 && item <= 7) prog.state.helpFirstLine = kFirstLine[item];
  const int f = prog.state.helpFirstLine;
  ScopedWindow window(p, prog.windows, kHelpWindow);
  std::string line;
  for (int n = 1; n < f + kHelpPageLines; ++n) {
    if (!in.ReadLine(line)) break;
    if (n >= f) {
      p.screen().SetCursor(-1, kHelpTextAt.row + n - f, kHelpTextAt.column);
      PrintAttr(p, line.substr(0, kHelpLineWidth), 7, -1);
    }
  }
  in.Close();
  p.screen().SetCursor(-1, kHelpKeyAt.row, kHelpKeyAt.column);
  WaitAnyKey(p, 7);
  p.WaitTicks(4);
  int status, presses, x, y;
  MouseButtonPress(p, kLeftButton, status, presses, x, y);
}

void DosShell(Program& prog) {
  Platform& p = prog.platform;
  TextScreen& s = p.screen();
  s.SetActivePage(kShellPage);
  s.SetVisualPage(kShellPage);
  ClearRect(p, kWholeScreen, 7, kShellPage);
  s.SetCursor(kShellPage, kShellNoteAt.row, kShellNoteAt.column);
  PrintAttr(p, "Type EXIT to return to the program.", 7, kShellPage);
  s.SetCursor(kShellPage, kShellPromptAt.row, kShellPromptAt.column);
  // The shell's exit status is the user's last command's: nothing to report.
  (void)p.RunShell("\r\nType EXIT to return to the program.\r\n\r\n");
  ClearRect(p, kWholeScreen, 7, kShellPage);
  s.SetActivePage(0);
  s.SetVisualPage(0);
}

}  // namespace zeb
