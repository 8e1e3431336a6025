#include "platform/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/ascii.h"
#include "platform/printer.h"

namespace zeb {

std::string FindOnPath(const std::string& program, const std::string& pathValue) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string{};
  size_t start = 0;
  while (start <= pathValue.size()) {
    size_t colon = pathValue.find(':', start);
    if (colon == std::string::npos) colon = pathValue.size();
    std::string dir = pathValue.substr(start, colon - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = colon + 1;
  }
  return {};
}

namespace {

int SpawnAndWait(const std::string& file, const std::vector<std::string>& argv, const std::string& cwd) {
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
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(127);
    ::execv(file.c_str(), args.data());
    _exit(127);
  }
  // While the child runs, Ctrl+C is its business, not ours.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string UpperWord(const std::string& s) { return AsciiUpper(s); }

bool LooksLikeDosPath(const std::string& w) {
  return w.find('\\') != std::string::npos ||
         (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0])));
}

}  // namespace

HostProcessRunner::HostProcessRunner(const Environment& env)
    : shell_(env.GetOr("SHELL", "/bin/sh")), path_(env.GetOr("PATH", "/usr/local/bin:/usr/bin:/bin")) {
  if (shell_.empty()) shell_ = "/bin/sh";
}

int HostProcessRunner::RunShell(const std::string& hostCwd, const std::string& banner) {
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
  std::string file = FindOnPath(argv[0], path_);
  // Program names are the program's DOS names: LHA is the host's lha.
  if (file.empty() && argv[0].find('/') == std::string::npos) {
    std::string lower = argv[0];
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    file = FindOnPath(lower, path_);
  }
  if (file.empty()) return -1;
  return SpawnAndWait(file, argv, hostCwd);
}

int RecordingProcessRunner::RunShell(const std::string&, const std::string&) {
  runs.push_back({"<shell>"});
  return status;
}

int RecordingProcessRunner::RunProgram(const std::vector<std::string>& argv, const std::string&) {
  runs.push_back(argv);
  return status;
}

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
    if (verb == "REM" || verb == "ECHO" || verb == "CLS" || verb == "PAUSE" || verb.rfind("ECHO.", 0) == 0) continue;
    if (verb == "EXIT") break;
    if (verb == "DEL" || verb == "ERASE") {
      for (size_t i = 1; i < words.size(); ++i) {
        const std::string& pattern = words[i];
        if (pattern.find_first_of("*?") == std::string::npos) {
          fs.DeleteFile(pattern);
          continue;
        }
        size_t cut = pattern.find_last_of("\\:");
        std::string dir = cut == std::string::npos ? std::string{} : pattern.substr(0, cut + 1);
        for (const std::string& name : fs.FindFiles(pattern)) fs.DeleteFile(dir + name);
      }
      continue;
    }
    std::vector<std::string> argv;
    argv.push_back(LooksLikeDosPath(words[0]) ? fs.HostPath(words[0]) : words[0]);
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (!LooksLikeDosPath(w)) {
        argv.push_back(w);
        continue;
      }
      if (w.find_first_of("*?") != std::string::npos) {
        size_t cut = w.find_last_of("\\:");
        std::string dir = cut == std::string::npos ? std::string{} : w.substr(0, cut + 1);
        std::vector<std::string> found = fs.FindFiles(w);
        if (found.empty()) argv.push_back(fs.HostPath(w));
        for (const std::string& name : found) argv.push_back(fs.HostPath(dir + name));
      } else {
        argv.push_back(fs.HostPath(w));
      }
    }
    const int status = runner.RunProgram(argv, fs.hostCwd());
    // The first failure is what the caller hears of: a later success does
    // not hide it.
    if (status != 0 && result == 0) result = status;
  }
  return result;
}

}  // namespace zeb
