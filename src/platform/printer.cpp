#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/mman.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/pdf_printer.h"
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

std::string FirstMessageLine(std::string_view text, size_t maxLength) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (line.size() > maxLength) {
      // Cut at a character's start, never inside a UTF-8 sequence.
      size_t cut = maxLength;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line.resize(cut);
    }
    return line;
  }
  return {};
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

bool EndsWithPdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".pdf";
}

// The paper size people set for their printers: PAPERSIZE, else the first
// word of /etc/papersize.
std::string PaperSizeSetting(const Environment& env) {
  std::string size = env.GetOr("PAPERSIZE", "");
  if (!size.empty()) return size;
  if (FILE* f = std::fopen("/etc/papersize", "r")) {
    char word[32] = {};
    while (std::fscanf(f, "%31s", word) == 1) {
      if (word[0] == '#') {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
        continue;
      }
      size = word;
      break;
    }
    std::fclose(f);
  }
  return size;
}

// A memory file for what a printer program writes (closed on exec).
int MessageFile(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) RaiseShownFailure(kErrDeviceFault, std::string("printer: no room for the printer program's messages: ") +
                                                      std::strerror(errno));
  return fd;
}

std::string ReadMessageFile(int fd) {
  std::string text;
  char buf[4096];
  off_t at = 0;
  while (text.size() < 64 * 1024) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Printer::Printer(const FileSystem& fs, const Environment& env)
    : fs_(fs),
      path_(env.GetOr("PATH", "/usr/local/bin:/usr/bin:/bin")),
      paperSize_(PaperSizeSetting(env)),
      utf8_(charset::PeopleTextInUtf8(env)),
      utf8Text_(charset::PeopleTextInUtf8(env, true)) {
  std::string setting = env.GetOr("ZEB_PRINTER", "");
  if (!setting.empty() && setting[0] == '|') {
    program_ = SplitWords(setting.substr(1));
  } else if (!setting.empty()) {
    file_ = setting;
    hostPath_ = setting[0] == '/';
    pdf_file_ = EndsWithPdf(setting);
  } else {
    file_ = kDefaultFile;
  }
}

Printer::~Printer() { (void)EndJobQuietly(); }

std::string Printer::HostFileName() const { return hostPath_ ? file_ : fs_.HostPath(file_); }

std::string Printer::target() const {
  if (!program_.empty()) {
    std::string s = "|";
    for (const auto& w : program_) s += (s.size() > 1 ? " " : "") + w;
    return s;
  }
  return HostFileName();
}

void Printer::RaiseFileFailure(const RuntimeFailure& f) const {
  // The printer is a device: a printer file that cannot be reached (its
  // directory or drive missing, its name unusable) is a device that is not
  // available, as a printer program that cannot start is a device fault.
  // Reported as a file-name error it would reset the catalog name. A file
  // that cannot be written keeps its own error (permission denied, disk
  // full).
  const std::string shown = f.shown().empty() ? "printer file: " + std::string(f.what()) : f.shown();
  throw RuntimeFailure(IsNameFailure(f.error()) ? kErrDeviceUnavailable : f.error(), shown, shown);
}

void Printer::OpenStream() {
  if (out_.isOpen() || pipeFd_ >= 0 || pdf_) return;
  if (!program_.empty()) {
    StartProgram();
    return;
  }
  try {
    if (pdf_file_) {
      pdf_ = std::make_unique<PdfPrinter>(HostFileName(), PdfPaperNamed(paperSize_), paperLength_);
      pdf_->SetUtf8(textUtf8_);
    } else if (hostPath_) {
      out_.OpenHost(file_, HostFile::Mode::kAppend);
    } else {
      out_.Open(fs_, file_, HostFile::Mode::kAppend);
    }
  } catch (const RuntimeFailure& f) {
    RaiseFileFailure(f);
  }
}

void Printer::StartProgram() {
  const std::string file = FindOnPath(program_[0], path_);
  if (file.empty()) RaiseShownFailure(kErrDeviceFault, "printer program not found: " + program_[0]);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseShownFailure(kErrDeviceFault, "printer: no pipe to the printer program");
  int errFd = -1, outFd = -1;
  try {
    errFd = MessageFile("zeb-printer-stderr");
    outFd = MessageFile("zeb-printer-stdout");
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    CloseFd(errFd);
    throw;
  }
  // The program reads the job on its standard input; what it says goes to
  // the memory files, never over the screen.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<char*> argv;
  for (auto& w : program_) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    CloseFd(errFd);
    CloseFd(outFd);
    RaiseShownFailure(kErrDeviceFault, "printer program cannot be started: " + program_[0] + ": " + std::strerror(rc));
  }
  pipeFd_ = fds[1];
  childPid_ = pid;
  errFd_ = errFd;
  outFd_ = outFd;
}

void Printer::SetTextUtf8(bool on) {
  if (on == textUtf8_) return;
  textUtf8_ = on;
  cut_.clear();
  if (pdf_) pdf_->SetUtf8(on);
}

void Printer::Write(std::string_view text) {
  OpenStream();
  if (pdf_) {
    try {
      pdf_->Write(text);
    } catch (const RuntimeFailure& f) {
      pdf_.reset();
      RaiseFileFailure(f);
    }
    return;
  }
  // The program prints CP437; people's printers and editors read the
  // locale's character set.
  std::string converted;
  std::string_view bytes = text;
  if (textUtf8_) {
    // A UTF-8 sequence split between two writes goes out whole.
    cut_.append(text);
    const size_t whole = charset::WholeSequencesLength(cut_);
    const std::string_view ready(cut_.data(), whole);
    converted = utf8Text_ ? charset::MixedTextToUtf8(ready) : charset::MixedTextToCp437(ready);
    cut_.erase(0, whole);
    bytes = converted;
  } else if (utf8_) {
    converted = charset::Cp437ToUtf8(text);
    bytes = converted;
  }
  WriteBytes(bytes);
}

void Printer::WriteBytes(std::string_view bytes) {
  if (pipeFd_ < 0) {
    try {
      out_.Append(bytes.data(), bytes.size());
    } catch (const RuntimeFailure& f) {
      RaiseFileFailure(f);
    }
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
    // The program stopped reading (it ended, or closed its input): what it
    // said about it tells the user more than the broken pipe.
    ::close(pipeFd_);
    pipeFd_ = -1;
    std::string shown = WaitForProgram(true);
    if (shown.empty()) shown = "printer program " + program_[0] + ": " + std::strerror(err);
    RaiseShownFailure(kErrDeviceFault, shown);
  }
}

bool Printer::Ready() {
  if (!program_.empty()) {
    if (pipeFd_ >= 0) return true;
    return !FindOnPath(program_[0], path_).empty();
  }
  if (out_.isOpen() || pdf_) return true;
  if (pdf_file_) {
    // A PDF is made beside its name when the job ends: its directory must
    // take a new file.
    const std::string host = HostFileName();
    const size_t slash = host.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
  }
  try {
    OpenStream();
    return true;
  } catch (const RuntimeFailure&) {
    return false;
  }
}

std::string Printer::WaitForProgram(bool unread) {
  int status = 0;
  while (::waitpid(childPid_, &status, 0) < 0 && errno == EINTR) {
  }
  childPid_ = -1;
  std::string said = FirstMessageLine(ReadMessageFile(errFd_));
  if (said.empty()) said = FirstMessageLine(ReadMessageFile(outFd_));
  CloseFd(errFd_);
  CloseFd(outFd_);
  const std::string name = program_[0];
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (!unread) return {};
    return said.empty() ? "printer program " + name + " stopped reading before the printing ended" : said;
  }
  if (!said.empty()) return said;
  if (WIFSIGNALED(status))
    return "printer program " + name + " was stopped by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "printer program " + name + " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

void Printer::EndJob() {
  if (!cut_.empty() && (out_.isOpen() || pipeFd_ >= 0)) {
    // A sequence never ended: its bytes are CP437 ones.
    std::string rest;
    rest.swap(cut_);
    WriteBytes(utf8Text_ ? charset::MixedTextToUtf8(rest) : charset::MixedTextToCp437(rest));
  }
  cut_.clear();
  if (pdf_) {
    std::unique_ptr<PdfPrinter> pdf = std::move(pdf_);
    try {
      pdf->Finish();
    } catch (const RuntimeFailure& f) {
      RaiseFileFailure(f);
    }
    return;
  }
  try {
    out_.Close();
  } catch (const RuntimeFailure& f) {
    RaiseFileFailure(f);
  }
  if (pipeFd_ >= 0) {
    ::close(pipeFd_);
    pipeFd_ = -1;
    const std::string failed = WaitForProgram(false);
    if (!failed.empty()) RaiseShownFailure(kErrDeviceFault, failed);
  }
}

void Printer::SetPaperLength(int lines) {
  paperLength_ = lines;
  if (pdf_) pdf_->SetPaperLength(lines);
}

std::string Printer::EndJobQuietly() noexcept {
  try {
    EndJob();
  } catch (const RuntimeFailure& f) {
    return f.shown().empty() ? f.what() : f.shown();
  } catch (...) {
    return "printer: the print job could not be ended";
  }
  return {};
}

}  // namespace zeb
