// The printer: a byte stream.
//
// By default the bytes are appended to the file PRINTER.OUT in the current
// directory. The setting ZEB_PRINTER names another file or device, or,
// starting with "|", a program that receives the bytes on its standard input
// (split into words and started directly, never through a shell), for example
// "|lp -o raw". A print job ends with EndJob(), which closes the stream.
// The text is CP437; with ZEB_CHARSET utf-8 (the default in a UTF-8 locale,
// charset.h) it goes out as UTF-8, control codes unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace zeb {

class Printer {
 public:
  static constexpr const char* kDefaultFile = "PRINTER.OUT";

  Printer(const FileSystem& fs, const Environment& env);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Sends bytes; a printer that cannot take them raises a RuntimeFailure
  // (25 device fault: its program cannot start; 68 device unavailable: its
  // file cannot be reached; 57 device I/O error).
  void Write(std::string_view bytes);
  // Whether the printer can take output now.
  [[nodiscard]] bool Ready();
  void EndJob();

  // Where the bytes go: a host path, or the program's words.
  bool toProgram() const { return !program_.empty(); }
  std::string target() const;

 private:
  void OpenStream();
  const FileSystem& fs_;
  std::string file_;  // DOS name or host path of the file or device
  bool hostPath_ = false;
  std::string path_;  // the PATH the printer program is looked up on
  std::vector<std::string> program_;
  HostFile out_;
  int pipeFd_ = -1;
  int childPid_ = -1;
  bool utf8_ = false;  // CP437 text goes out as UTF-8 (ZEB_CHARSET)
};

// Splits a command into words at blanks; double quotes group words.
std::vector<std::string> SplitWords(std::string_view command);

}  // namespace zeb
