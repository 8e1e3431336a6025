// Helpers for printing tests: a stand-in printer program written as a
// script, our own standard error caught while a test runs, and a PDF read
// back with poppler's pdftotext and pdfinfo.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace zeb::test {

// Writes an executable shell script `name` in `dir` with the body given
// (after "#!/bin/sh") and returns its host path.
std::string WritePrinterProgram(const TempDir& dir, std::string_view name, std::string_view body);

// Catches what this process writes on its standard error (file descriptor
// 2, which a child started meanwhile inherits) from construction until
// Taken().
class StderrCatcher {
 public:
  StderrCatcher();
  ~StderrCatcher();
  StderrCatcher(const StderrCatcher&) = delete;
  StderrCatcher& operator=(const StderrCatcher&) = delete;
  // Gives fd 2 back and returns what was written on it.
  std::string Taken();

 private:
  TempDir dir_;
  int saved_ = -1;
};

// The text of a PDF as pdftotext lays it out (-layout, UTF-8), pages
// separated by form feeds; empty when it cannot be read.
std::string PdfText(const std::string& hostPath);
// The page count pdfinfo gives, -1 when it cannot read the file.
int PdfPages(const std::string& hostPath);

}  // namespace zeb::test
