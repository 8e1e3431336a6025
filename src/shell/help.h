// The help file, the help pages and the DOS shell.
//
// QUILLSTN.HLP is a text file of CR LF lines: lines 1 to 98 hold seven help
// pages of 14 lines, lines 99 to 133 further text (the problem
// explanations), line 134 the edition stamp, and after it the 128 menu
// texts as input fields (item k of menu m is field 8k + m + 1), separated by
// commas or line ends; a field may be enclosed in double quotes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zeb {

class Program;

constexpr const char* kHelpFileName = "QUILLSTN.HLP";
constexpr int kHelpEdition = 1112;
// The help pages and the problem explanations: the lines before the stamp.
constexpr int kHelpLinesBeforeStamp = 133;

// Opens the help file: from the current directory, else from the installed
// data directory (ZEB_DATA_DIR). A missing file is a run-time failure (53).
void OpenHelpFile(Program& prog, TextReader& reader);

// Reads the input fields that follow, one at a time, as the program's
// sequential input does: leading blanks dropped, a quoted field taken up to
// its closing quote, otherwise up to a comma or the line end. At the end of
// the file every further field is empty.
class FieldReader {
 public:
  explicit FieldReader(TextReader& reader)
      : nextLine_([&reader](std::string& line) { return reader.ReadLine(line); }) {}
  // Fields of the lines `nextLine` gives, until it answers false.
  explicit FieldReader(std::function<bool(std::string&)> nextLine) : nextLine_(std::move(nextLine)) {}
  std::string Next();
  // A field read as a number.
  double NextNumber();

 private:
  [[nodiscard]] bool Fill();
  std::function<bool(std::string&)> nextLine_;
  std::string line_;
  size_t pos_ = 0;
  bool have_ = false;
};

// Loads the 128 menu texts that follow the edition stamp into the menu text
// table; `reader` stands after line 134.
void LoadMenuTexts(Program& prog, FieldReader& fields);

// The shipped help file as it was built into the program (data/QUILLSTN.HLP
// of the source tree).
std::string_view ShippedHelpFile();

// Loads the menu texts from the built-in copy of the shipped help file: the
// menus still work when no help file can be found.
void LoadShippedMenuTexts(Program& prog);

// Shows 14 lines of the help file in the help window (items 1 to 7).
void ShowHelpPage(Program& prog, int item);

// Runs the user's command interpreter on text page 1, then shows the main
// screen again unchanged.
void DosShell(Program& prog);

}  // namespace zeb
