/*
 * Finds host programs on a search list, starts them with fork and exec, and interprets DOS batch
 * files on top of that. A batch line goes from RunBatchFile, which splits it into words and turns
 * DOS names into host paths, to a ProcessRunner; the host runner resolves the program name and
 * hands it to SpawnAndWait, which blocks until the child ends. A failure to start travels back up
 * as -1, beside the ordinary exit statuses. The recording runner notes the calls it gets and can
 * pass checks and program runs on to another runner.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/printer.h"

namespace zeb {

std::string FindOnPath(const std::string& program, const std::string& pathValue) {
  // An empty name must stop here: joined to a directory it would give "/usr/bin/", which access
  // can find executable.
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string{};
  size_t start = 0;
  // With "/a:/b" the pieces start at 0 and 3; the last has no colon, so colon becomes the size, 5,
  // and start = 6 ends the loop.
  while (start <= pathValue.size()) {
    size_t colon = pathValue.find(':', start);
    if (colon == std::string::npos) colon = pathValue.size();
    std::string dir = pathValue.substr(start, colon - start);
    // POSIX shells take an empty piece as the current directory; here it is passed over, so that
    // directory is searched only when the list names it.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = colon + 1;
  }
  return {};
}

namespace {

// Starts `file` with `argv` in `cwd` and waits for it. A quiet child reads
// nothing and writes nowhere (its standard streams are /dev/null).
int SpawnAndWait(const std::string& file, const std::vector<std::string>& argv, const std::string& cwd,
                 bool quiet = false) {
  // execv wants a null-terminated array of char*. The pointers borrow from argv, which outlives
  // the call, and building the array before the fork keeps allocation out of the child.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child gets default signal handling and the terminal's foreground.
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGTSTP, SIG_DFL);
    // A child that cannot enter its directory must not run elsewhere; it leaves with 127, which
    // the parent turns into -1. _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(127);
    if (quiet) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // When the descriptor came back as 0, 1 or 2 it is itself a standard stream now and must
        // stay open.
        if (null > 2) ::close(null);
      }
    }
    ::execv(file.c_str(), args.data());
    // Reached only when execv fails, since on success it does not return.
    _exit(127);
  }
  // While the child runs, Ctrl+C is its business, not ours.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  // The old actions are saved so that both ways out of the wait loop return the process to its
  // former handling.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  int status = 0;
  // EINTR means a signal interrupted the wait while the child is still to be collected, so the
  // call is repeated. Other errors leave no status to decode, which -1 marks.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (status == -1) return -1;
  // 127 is what the child uses above when chdir or execv fails, so it is reported as not started;
  // a program that itself ends with 127 counts the same.
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  // Death by a signal becomes 128 plus its number, as shells report it: SIGKILL (9) gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string UpperWord(const std::string& s) { return AsciiUpper(s); }

// "B:LIST" and "SUB\LIST" match, "1:30" does not, as its first character is no letter. The cast is
// needed because isalpha is undefined for negative char values.
bool LooksLikeDosPath(const std::string& w) {
  return w.find('\\') != std::string::npos ||
         (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0])));
}

}  // namespace

std::string HostArchiver(const Environment& env) {
  const std::string set = env.GetOr("ZEB_ARCHIVER", "");
  if (!set.empty()) return set;
  const std::string path = env.GetOr("PATH", "/usr/local/bin:/usr/bin:/bin");
  // "lha" is returned without being looked for, so the result may name a program that is not
  // there; Resolve finds that out.
  return FindOnPath("jlha", path).empty() ? "lha" : "jlha";
}

std::string RunningProgramDirectory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminator, so the string is bounded by the length it returned.
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // "/opt/zeb/zeb" gives "/opt/zeb"; for a program directly under the root the slash is kept, so
  // "/zeb" gives "/" and not an empty string.
  return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
}

// The settings are copied here once, so later changes to the environment do not reach this runner.
HostProcessRunner::HostProcessRunner(const Environment& env, std::string programDir)
    : shell_(env.GetOr("SHELL", "/bin/sh")),
      path_(env.GetOr("PATH", "/usr/local/bin:/usr/bin:/bin")),
      archiver_(HostArchiver(env)),
      programDir_(std::move(programDir)) {
  if (shell_.empty()) shell_ = "/bin/sh";
}

std::string HostProcessRunner::Resolve(const std::string& program) const {
  if (UpperWord(program) == kArchiverDosName) return FindOnPath(archiver_, path_);
  if (program.find('/') != std::string::npos) return FindOnPath(program, path_);
  // Program names are the program's DOS names: ZEBOVL is the host's zebovl.
  std::string lower = program;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // The programs that come with this one (the viewer) are found beside it
  // first, so that a build or an install runs its own.
  for (const std::string& dirs : {programDir_, path_}) {
    if (dirs.empty()) continue;
    // For ZEBOVL the order is ZEBOVL then zebovl beside the program, then ZEBOVL along the whole
    // PATH, then zebovl along it.
    for (const std::string& name : {program, lower}) {
      std::string file = FindOnPath(name, dirs);
      if (!file.empty()) return file;
    }
  }
  return {};
}

int HostProcessRunner::CheckArchiver() {
  const std::string file = Resolve(kArchiverDosName);
  if (file.empty()) return -1;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeb-archiver-XXXXXX";
  // mkdtemp writes the final name over the X's in dir itself, so the probe and archive paths can
  // only be built after it.
  if (!::mkdtemp(dir.data())) return -1;
  const std::string probe = dir + "/PROBE.TXT", archive = dir + "/PROBE.LZH";
  int result = -1;
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    const char text[] = "ZEB archiver check\r\n";
    const bool written = ::write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
    ::close(fd);
    if (written) {
      // Both names are bare and the child runs in the new directory, so the archive lands there.
      result = SpawnAndWait(file, {archiver_, "a", "PROBE.LZH", "PROBE.TXT"}, dir, /*quiet=*/true);
      // An LZH archive: its first header names a method "-lh?-" at byte 2.
      if (result == 0) {
        char head[7] = {};
        const int in = ::open(archive.c_str(), O_RDONLY);
        // All seven bytes must be read. In "-lh5-" the hyphens fall at bytes 2 and 6 and the "l"
        // at 3; the two between are not checked.
        const bool lzh = in >= 0 && ::read(in, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                         head[2] == '-' && head[3] == 'l' && head[6] == '-';
        if (in >= 0) ::close(in);
        if (!lzh) result = 1;
      }
    }
  }
  // rmdir takes only an empty directory, so backup files go too; unlink on a name that is absent
  // just fails.
  for (const char* name : {"/PROBE.TXT", "/PROBE.LZH", "/PROBE.bak", "/PROBE.BAK"}) ::unlink((dir + name).c_str());
  ::rmdir(dir.c_str());
  return result;
}

int HostProcessRunner::RunShell(const std::string& hostCwd, const std::string& banner) {
  // write may take only part of the banner, so the loop goes on from there. On an error the rest
  // is dropped and the shell still starts.
  for (size_t done = 0; done < banner.size();) {
    const ssize_t n = ::write(1, banner.data() + done, banner.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::string file = FindOnPath(shell_, path_);
  if (file.empty()) file = "/bin/sh";
  return SpawnAndWait(file, {shell_}, hostCwd);
}

int HostProcessRunner::RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) {
  if (argv.empty()) return -1;
  const std::string file = Resolve(argv[0]);
  if (file.empty()) return -1;
  // The resolved file is what runs, but argv goes on unchanged, so the program sees the name the
  // caller used as its argv[0].
  return SpawnAndWait(file, argv, hostCwd);
}

int RecordingProcessRunner::CheckArchiver() {
  ++archiverChecks;
  return passTo ? passTo->CheckArchiver() : archiverCheck;
}

int RecordingProcessRunner::RunShell(const std::string& hostCwd, const std::string&) {
  runs.push_back({"<shell>"});
  cwds.push_back(hostCwd);
  return status;
}

int RecordingProcessRunner::RunProgram(const std::vector<std::string>& argv, const std::string& hostCwd) {
  // runs and cwds grow together, so entries at the same index belong to one run.
  runs.push_back(argv);
  cwds.push_back(hostCwd);
  return passTo ? passTo->RunProgram(argv, hostCwd) : status;
}

namespace {

// The words of a wildcard DOS name, each a DOS name of a matching file.
std::vector<std::string> Expand(const FileSystem& fs, const std::string& pattern) {
  // The prefix is cut off so it can be put back before each found name: "B:SUB\*.TXT" gives
  // "B:SUB\", "B:*.TXT" gives "B:".
  const size_t cut = pattern.find_last_of("\\:");
  const std::string dir = cut == std::string::npos ? std::string{} : pattern.substr(0, cut + 1);
  std::vector<std::string> names;
  for (const std::string& name : fs.FindFiles(pattern)) names.push_back(dir + name);
  return names;
}

// A batch file's DEL: as the command interpreter's, a file that is not there
// or cannot be deleted is left and the batch goes on.
void DeleteAsDel(const FileSystem& fs, const std::string& name) {
  try {
    fs.DeleteFile(name);
  } catch (const RuntimeFailure&) {
  }
}

// An argument word of a program line as the program sees it on the host.
void AddArgument(const FileSystem& fs, const std::string& w, std::vector<std::string>& argv) {
  if (w.find_first_of("*?") != std::string::npos && (LooksLikeDosPath(w) || fs.Exists(w))) {
    std::vector<std::string> found = Expand(fs, w);
    // A pattern without a match still yields one argument, the pattern as a host path, so the word
    // does not vanish from the command line.
    if (found.empty()) argv.push_back(fs.HostPath(w));
    for (const std::string& name : found) argv.push_back(fs.HostPath(name));
  } else if (LooksLikeDosPath(w) || (w.find_first_of("*?") == std::string::npos && fs.Exists(w))) {
    argv.push_back(fs.HostPath(w));
  } else {
    argv.push_back(w);
  }
}

// One LHA line: "LHA command archive [files...]". Returns the first failed
// run's status, else 0.
int RunArchiverLine(const FileSystem& fs, ProcessRunner& runner, const std::vector<std::string>& words) {
  if (words.size() < 3) return runner.RunProgram(words, fs.hostCwd());
  std::string command = words[1];
  for (char& c : command)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (command == "e" || command == "x") command += 'f';  // over the files that are there
  std::string archive = words[2];
  const size_t cut = archive.find_last_of("\\:");
  // The search for a dot starts after the last "\" or ":", so "A.B\DATA" becomes "A.B\DATA.LZH"
  // while "DATA.OLD" stays as it is.
  if (archive.find('.', cut == std::string::npos ? 0 : cut + 1) == std::string::npos) archive += ".LZH";
  const std::string archivePath = fs.HostPath(archive);

  std::vector<std::string> files;
  for (size_t i = 3; i < words.size(); ++i) {
    if (words[i].find_first_of("*?") != std::string::npos) {
      // Unlike in AddArgument, a pattern without a match adds nothing here.
      for (const std::string& name : Expand(fs, words[i])) files.push_back(fs.HostPath(name));
    } else {
      files.push_back(fs.HostPath(words[i]));
    }
  }
  const std::vector<std::string> head = {kArchiverDosName, command, archivePath};
  // The commands a, u and m take the file-by-file path below; the others get one run with all the
  // files.
  if (command[0] != 'a' && command[0] != 'u' && command[0] != 'm') {
    std::vector<std::string> argv = head;
    argv.insert(argv.end(), files.begin(), files.end());
    return runner.RunProgram(argv, fs.hostCwd());
  }
  // Adding: each file by its bare name from its own directory.
  int result = 0;
  for (const std::string& path : files) {
    const size_t slash = path.find_last_of('/');
    // "/w/a/X.TXT" runs in "/w/a" with "X.TXT", and "/X.TXT" runs in "/". A failed file does not
    // stop those after it.
    const std::string dir = slash == std::string::npos ? fs.hostCwd() : (slash == 0 ? "/" : path.substr(0, slash));
    std::vector<std::string> argv = head;
    argv.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    const int status = runner.RunProgram(argv, dir);
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

}  // namespace

int RunBatchFile(const FileSystem& fs, ProcessRunner& runner, const std::string& dosName) {
  TextReader in;
  in.Open(fs, dosName);
  std::string line;
  int result = 0;
  while (in.ReadLine(line)) {
    size_t b = line.find_first_not_of(" \t@");
    if (b == std::string::npos) continue;
    std::vector<std::string> words = SplitWords(line.substr(b));
    if (words.empty()) continue;
    const std::string verb = UpperWord(words[0]);
    // "ECHO.Done" is a single word, hence the prefix test; rfind from position 0 can match only at
    // the start.
    if (verb == "REM" || verb == "ECHO" || verb == "CLS" || verb == "PAUSE" || verb.rfind("ECHO.", 0) == 0) continue;
    if (verb == "EXIT") break;
    if (verb == "DEL" || verb == "ERASE") {
      for (size_t i = 1; i < words.size(); ++i) {
        const std::string& pattern = words[i];
        if (pattern.find_first_of("*?") == std::string::npos) {
          DeleteAsDel(fs, pattern);
          continue;
        }
        // The matches are collected in full before the first is deleted, so deleting cannot
        // disturb the search.
        for (const std::string& name : Expand(fs, pattern)) DeleteAsDel(fs, name);
      }
      continue;
    }
    int status = 0;
    if (verb == kArchiverDosName) {
      status = RunArchiverLine(fs, runner, words);
    } else {
      std::vector<std::string> argv;
      // A bare program name is left as it is for the runner to resolve.
      argv.push_back(LooksLikeDosPath(words[0]) ? fs.HostPath(words[0]) : words[0]);
      for (size_t i = 1; i < words.size(); ++i) AddArgument(fs, words[i], argv);
      status = runner.RunProgram(argv, fs.hostCwd());
    }
    // The first failure is what the caller hears of: a later success does
    // not hide it.
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

}  // namespace zeb
