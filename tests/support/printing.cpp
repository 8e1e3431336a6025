/*
 * Lets printing tests run shell scripts as printers, capture stderr and inspect PDFs. The catcher
 * points fd 2 at a file in its own temporary directory until Taken() restores it; the PDF readers
 * run a shell command and parse its output.
 */
#include "support/printing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zeb::test {

std::string WritePrinterProgram(const TempDir& dir, std::string_view name, std::string_view body) {
  dir.Write(name, "#!/bin/sh\n" + std::string(body) + "\n");
  const std::string path = dir.Host(name);
  if (::chmod(path.c_str(), 0755) != 0) throw std::runtime_error("chmod " + path);
  return path;
}

StderrCatcher::StderrCatcher() {
  // Flushed first so that text buffered earlier goes to the old stderr, not the file.
  std::fflush(stderr);
  saved_ = ::dup(2);
  const int fd = ::open(dir_.Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved_ < 0 || fd < 0) throw std::runtime_error("cannot catch stderr");
  ::dup2(fd, 2);
  ::close(fd);
}

StderrCatcher::~StderrCatcher() { (void)Taken(); }

std::string StderrCatcher::Taken() {
  if (saved_ >= 0) {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    // Makes a second call, such as the destructor's after an explicit Taken(), skip the restore
    // and just read the file.
    saved_ = -1;
  }
  return dir_.Read("stderr");
}

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string Quoted(const std::string& path) {
  std::string q = "'";
  // A quote closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string PdfText(const std::string& hostPath) {
  return Output("pdftotext -layout -enc UTF-8 " + Quoted(hostPath) + " - 2>/dev/null");
}

int PdfPages(const std::string& hostPath) {
  const std::string info = Output("pdfinfo " + Quoted(hostPath) + " 2>/dev/null");
  const size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::atoi(info.c_str() + at + 6);
}

}  // namespace zeb::test
