// Other programs: the user's command interpreter, external programs started
// with an argument vector, and DOS batch files run by a small interpreter.
//
// Nothing here goes through a shell: a program is started directly with its
// arguments, so no text the user typed can change what runs.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace zeb {

// The host path of a program found on `pathValue` (a PATH list), or of the
// name itself when it holds a "/"; empty when it is not found.
std::string FindOnPath(const std::string& program, const std::string& pathValue);

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the user's command interpreter ($SHELL, else /bin/sh) in the
  // current directory, after writing `banner` to the terminal, and waits
  // until the user leaves it.
  virtual int RunShell(const std::string& hostCwd, const std::string& banner) = 0;
  // Starts a program with its arguments (argv[0] is the program, found on
  // the PATH when it has no "/", as spelled or else in lower case) and waits
  // for it. Returns its exit status, or -1 when it cannot be started.
  virtual int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) = 0;
};

// The real runner: fork/exec, waiting for the child.
class HostProcessRunner : public ProcessRunner {
 public:
  explicit HostProcessRunner(const Environment& env);
  int RunShell(const std::string& hostCwd, const std::string& banner) override;
  int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) override;

 private:
  std::string shell_;
  std::string path_;
};

// A runner for tests: records what would have run and answers with a set
// status.
class RecordingProcessRunner : public ProcessRunner {
 public:
  int RunShell(const std::string& hostCwd, const std::string& banner) override;
  int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) override;
  std::vector<std::vector<std::string>> runs;  // {"<shell>"} for a shell
  int status = 0;
};

// Runs a DOS batch file: blank lines, REM, ECHO and "@" prefixes are
// passed over; DEL (or ERASE) deletes the matching files; EXIT ends the
// file; any other line starts a program with its words as arguments, where a
// word that names a DOS path (it holds "\" or a drive) becomes the host path,
// and a wildcard word expands to the matching files. Returns the status of
// the first program that failed (-1 when it could not be started), else 0.
int RunBatchFile(const FileSystem& fs, ProcessRunner& runner, const std::string& dosName);

}  // namespace zeb
