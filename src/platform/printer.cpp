#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/process.h"

extern char** environ;

namespace zeb {

std::vector<std::string> SplitWords(std::string_view command) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, have = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) words.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) words.push_back(cur);
  return words;
}

namespace {

// The failures that say a file's name or path cannot be used.
bool IsNameFailure(int error) {
  switch (error) {
    case kErrBadFileNumber:
    case kErrFileNotFound:
    case kErrBadFileMode:
    case kErrBadFileName:
    case kErrDiskNotReady:
    case kErrPathFileAccess:
    case kErrPathNotFound:
      return true;
    default:
      return false;
  }
}

}  // namespace

Printer::Printer(const FileSystem& fs, const Environment& env)
    : fs_(fs), path_(env.GetOr("PATH", "/usr/local/bin:/usr/bin:/bin")), utf8_(charset::PeopleTextInUtf8(env)) {
  std::string setting = env.GetOr("ZEB_PRINTER", "");
  if (!setting.empty() && setting[0] == '|') {
    program_ = SplitWords(setting.substr(1));
  } else if (!setting.empty()) {
    file_ = setting;
    hostPath_ = setting[0] == '/';
  } else {
    file_ = kDefaultFile;
  }
}

Printer::~Printer() {
  try {
    EndJob();
  } catch (...) {
  }
}

std::string Printer::target() const {
  if (!program_.empty()) {
    std::string s = "|";
    for (const auto& w : program_) s += (s.size() > 1 ? " " : "") + w;
    return s;
  }
  return hostPath_ ? file_ : fs_.HostPath(file_);
}

void Printer::OpenStream() {
  if (out_.isOpen() || pipeFd_ >= 0) return;
  if (program_.empty()) {
    try {
      if (hostPath_) out_.OpenHost(file_, HostFile::Mode::kAppend);
      else out_.Open(fs_, file_, HostFile::Mode::kAppend);
    } catch (const RuntimeFailure& f) {
      // The printer is a device: a printer file that cannot be reached (its
      // directory or drive missing, its name unusable) is a device that is
      // not available, as a printer program that cannot start is a device
      // fault. Reported as a file-name error it would reset the catalog name.
      if (IsNameFailure(f.error())) RaiseFailure(kErrDeviceUnavailable, std::string("printer: ") + f.what());
      throw;
    }
    return;
  }
  const std::string file = FindOnPath(program_[0], path_);
  if (file.empty()) RaiseFailure(kErrDeviceFault, "printer program not found: " + program_[0]);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseFailure(kErrDeviceFault, "printer pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  std::vector<char*> argv;
  for (auto& w : program_) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    RaiseFailure(kErrDeviceFault, "printer program cannot be started: " + program_[0]);
  }
  pipeFd_ = fds[1];
  childPid_ = pid;
}

void Printer::Write(std::string_view text) {
  // The program prints CP437; people's printers and editors read the
  // locale's character set.
  const std::string converted = utf8_ ? charset::Cp437ToUtf8(text) : std::string();
  const std::string_view bytes = utf8_ ? std::string_view(converted) : text;
  OpenStream();
  if (pipeFd_ < 0) {
    out_.Append(bytes.data(), bytes.size());
    return;
  }
  // A printer program that went away must not kill us with SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(pipeFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  if (err) {
    EndJob();
    RaiseFailure(kErrDeviceFault, std::string("printer program: ") + std::strerror(err));
  }
}

bool Printer::Ready() {
  if (!program_.empty()) {
    if (pipeFd_ >= 0) return true;
    return !FindOnPath(program_[0], path_).empty();
  }
  if (out_.isOpen()) return true;
  try {
    OpenStream();
    return true;
  } catch (const RuntimeFailure&) {
    return false;
  }
}

void Printer::EndJob() {
  out_.Close();
  if (pipeFd_ >= 0) {
    ::close(pipeFd_);
    pipeFd_ = -1;
    int status = 0;
    while (::waitpid(childPid_, &status, 0) < 0 && errno == EINTR) {
    }
    childPid_ = -1;
  }
}

}  // namespace zeb
