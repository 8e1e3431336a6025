// The printer: a byte stream.
//
// By default the bytes are appended to the file PRINTER.OUT in the current
// directory. The setting ZEB_PRINTER names another file or device; a name
// ending in ".pdf" (any case), a PDF document that each print job replaces,
// its pages drawn from the stream as paper would show them (pdf_printer.h);
// or, starting with "|", a program that receives the bytes on its standard
// input (split into words and started directly, never through a shell), for
// example "|lp -o raw".
//
// A print job runs from the first Write() to EndJob(). A printer program's
// standard output and standard error go to memory files of their own, never
// to the terminal; EndJob() closes its input, waits for it and checks how it
// ended. Every failure raises a RuntimeFailure whose shown() words say what
// went wrong in the user's terms (the first line the program wrote on its
// standard error, say), so that nothing printed is lost without a message.
//
// The text is CP437; with ZEB_CHARSET utf-8 (the default in a UTF-8 locale,
// charset.h) it goes out to a file or program as UTF-8, control codes
// unchanged. A PDF is drawn from the CP437 bytes themselves. The text of a
// UTF-8 catalog (SetTextUtf8) is UTF-8 beside CP437 bytes of the program's
// own (charset.h, MixedTextToUtf8): it goes out as UTF-8 unless ZEB_CHARSET
// says cp437, then folded to CP437, and a PDF draws its characters.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace zeb {

class PdfPrinter;

class Printer {
 public:
  static constexpr const char* kDefaultFile = "PRINTER.OUT";
  // Lines per page of a PDF when the program has set none: 11-inch
  // continuous paper at 6 lines an inch.
  static constexpr int kDefaultPaperLength = 66;

  Printer(const FileSystem& fs, const Environment& env);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Sends bytes; a printer that cannot take them raises a RuntimeFailure
  // (25 device fault: its program cannot start, failed or stopped reading;
  // 68 device unavailable: its file cannot be reached; a file's own error,
  // such as 70 or 61, when it cannot be written).
  void Write(std::string_view bytes);
  // Whether the printer can take output now.
  [[nodiscard]] bool Ready();
  // Ends the print job: closes the file; waits for the printer program and
  // raises 25 device fault when it did not end well (its exit status, a
  // signal, input it did not read), its first line of error shown; writes
  // the PDF. Nothing to do when no job is open.
  void EndJob();
  // Ends the job as EndJob() does without raising; returns the shown words
  // of its failure, empty when it ended well (for the way out, where a
  // failure can only be told afterwards).
  std::string EndJobQuietly() noexcept;
  // The lines per page of a PDF from the next page on (the catalog's paper
  // length); a printer file or program is not affected.
  void SetPaperLength(int lines);
  // The text written from here on is a UTF-8 catalog's (true) or CP437.
  void SetTextUtf8(bool on);

  // Where the bytes go: a host path, or the program's words.
  bool toProgram() const { return !program_.empty(); }
  bool toPdf() const { return pdf_file_; }
  std::string target() const;

 private:
  void OpenStream();
  // Sends converted bytes to the file or the printer program.
  void WriteBytes(std::string_view bytes);
  void StartProgram();
  // Waits for the printer program; the shown words of its failure, or empty.
  // `unread` tells that it stopped reading before the job ended.
  std::string WaitForProgram(bool unread);
  [[noreturn]] void RaiseFileFailure(const RuntimeFailure& f) const;
  std::string HostFileName() const;

  const FileSystem& fs_;
  std::string file_;  // DOS name or host path of the file or device
  bool hostPath_ = false;
  bool pdf_file_ = false;  // the file is a PDF drawn from the stream
  std::string path_;  // the PATH the printer program is looked up on
  std::vector<std::string> program_;
  HostFile out_;
  int pipeFd_ = -1;
  int childPid_ = -1;
  int errFd_ = -1;  // the printer program's standard error (a memory file)
  int outFd_ = -1;  // its standard output
  std::unique_ptr<PdfPrinter> pdf_;
  int paperLength_ = kDefaultPaperLength;
  std::string paperSize_;  // PAPERSIZE, else /etc/papersize: "a4", "letter" ...
  bool utf8_ = false;  // CP437 text goes out as UTF-8 (ZEB_CHARSET)
  bool utf8Text_ = false;  // a UTF-8 catalog's text goes out as UTF-8 (ZEB_CHARSET not cp437)
  bool textUtf8_ = false;  // the text is a UTF-8 catalog's (SetTextUtf8)
  std::string cut_;  // the start of a UTF-8 sequence the next write ends
};

// Splits a command into words at blanks; double quotes group words.
std::vector<std::string> SplitWords(std::string_view command);

// The first line of a program's messages that holds more than blanks, its
// control characters made blanks, cut to `maxLength` characters (UTF-8).
std::string FirstMessageLine(std::string_view text, size_t maxLength = 200);

}  // namespace zeb
