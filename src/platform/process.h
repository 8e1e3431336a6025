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

// The DOS name of the archiver that batch files run, and the host program
// that stands for it: the setting ZEB_ARCHIVER, else jlha (an LZH archiver
// that can create archives), else lha. Debian's lhasa, which can also be
// "lha", only extracts.
constexpr const char* kArchiverDosName = "LHA";
std::string HostArchiver(const Environment& env);

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Whether the archiver can be started and can create archives: it makes
  // an archive of a small file in a directory of its own, with its output
  // thrown away. 0 when it made one; -1 when it cannot be started; else
  // its exit status (1 when it ended well but made no archive).
  [[nodiscard]] virtual int CheckArchiver() = 0;
  // Runs the user's command interpreter ($SHELL, else /bin/sh) in the
  // current directory, after writing `banner` to the terminal, and waits
  // until the user leaves it.
  [[nodiscard]] virtual int RunShell(const std::string& hostCwd, const std::string& banner) = 0;
  // Starts a program with its arguments (argv[0] is the program; without a
  // "/" it is looked for beside the running program, then on the PATH, as
  // spelled or else in lower case; LHA is the host archiver) and waits for
  // it in `hostCwd`. Returns its exit status, or -1 when it cannot be
  // started.
  [[nodiscard]] virtual int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) = 0;
};

// The real runner: fork/exec, waiting for the child.
class HostProcessRunner : public ProcessRunner {
 public:
  // `programDir` is the directory of the running program, where the
  // programs built and installed with it (the viewer zebovl) are looked
  // for before the PATH; empty: the PATH alone.
  explicit HostProcessRunner(const Environment& env, std::string programDir = {});
  [[nodiscard]] int CheckArchiver() override;
  [[nodiscard]] int RunShell(const std::string& hostCwd, const std::string& banner) override;
  [[nodiscard]] int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) override;

 private:
  std::string Resolve(const std::string& program) const;
  std::string shell_;
  std::string path_;
  std::string archiver_;
  std::string programDir_;
};

// The directory of the running program's executable (/proc/self/exe), or
// empty when it cannot be told.
std::string RunningProgramDirectory();

// A runner for tests: records what would have run and answers with a set
// status.
class RecordingProcessRunner : public ProcessRunner {
 public:
  [[nodiscard]] int CheckArchiver() override;
  [[nodiscard]] int RunShell(const std::string& hostCwd, const std::string& banner) override;
  [[nodiscard]] int RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) override;
  std::vector<std::vector<std::string>> runs;  // {"<shell>"} for a shell
  std::vector<std::string> cwds;               // the directory of each run
  int status = 0;
  int archiverCheck = 0;  // what CheckArchiver answers
  int archiverChecks = 0;
  // When set, the runs and checks go on to this runner after they are
  // recorded, and its answers count.
  ProcessRunner* passTo = nullptr;
};

// Runs a DOS batch file: blank lines, REM, ECHO and "@" prefixes are
// passed over; DEL (or ERASE) deletes the matching files; EXIT ends the
// file; any other line starts a program with its words as arguments, where a
// word that names a DOS path (it holds "\" or a drive) becomes the host path,
// a word that names an existing file in any case becomes that file's host
// name, and a wildcard word expands to the matching files.
// An LHA line is handed to the host archiver as DOS LHA would do it: the
// command letter in lower case (E extracts over existing files, as a
// recovery must), the archive name with ".LZH" when it has no extension,
// and each file to add by its name alone, from its own directory, so the
// archive holds bare names. Returns the status of the first program that
// failed (-1 when it could not be started), else 0.
[[nodiscard]] int RunBatchFile(const FileSystem& fs, ProcessRunner& runner, const std::string& dosName);

}  // namespace zeb
