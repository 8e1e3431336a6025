#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/ascii.h"
#include "platform/catalog_lock.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/journal.h"

namespace zeb {

namespace {

// The capital of a CP437 letter: a to z, and the accented and Greek letters
// that CP437 holds in both cases (ç Ç, ü Ü, é É, ä Ä, å Å, æ Æ, ö Ö, ñ Ñ,
// σ Σ, φ Φ). Other characters are their own capitals.
char Cp437Upper(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x80) return AsciiUpper(c);
  static constexpr unsigned char kPairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                                 {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8}};
  for (const auto& pair : kPairs)
    if (u == pair[0]) return static_cast<char>(pair[1]);
  return c;
}

// Host names are UTF-8: the host form of a CP437 name component.
std::string HostForm(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80) out += c;
    else out += Cp437ToUtf8(u);
  }
  return out;
}

// The CP437 form of a host name written in UTF-8; false when the name is not
// UTF-8 or holds a character CP437 has no letter for (such a name is taken
// as it stands: older files carry their CP437 bytes).
bool DosFormOf(std::string_view host, std::string& cp437) {
  cp437.clear();
  while (!host.empty()) {
    const unsigned char u = static_cast<unsigned char>(host[0]);
    if (u < 0x80) {
      cp437 += host[0];
      host.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    const size_t n = DecodeUtf8(host, cp);
    if (n == 0 || cp == U'\uFFFD') return false;
    const int code = UnicodeToCp437(cp);
    if (code < 0x80) return false;  // not a CP437 letter (nor a glyph of a control code)
    cp437 += static_cast<char>(code);
    host.remove_prefix(n);
  }
  return true;
}

// The name as the DOS side sees it: its CP437 form when it is UTF-8 that
// CP437 can write, else its bytes.
std::string DosView(const std::string& host) {
  std::string cp437;
  return DosFormOf(host, cp437) ? cp437 : host;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Cp437Upper(a[i]) != Cp437Upper(b[i])) return false;
  return true;
}

std::string UpperString(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Cp437Upper(c);
  return out;
}

bool Valid83Char(unsigned char c) {
  if (c < 33) return false;
  if (c >= 128) return true;
  if (std::isalnum(c)) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The 11-character directory form of an 8.3 name or pattern: name padded to
// 8, extension to 3; "*" fills the rest of its part with "?".
std::string FcbForm(std::string_view s) {
  std::string out(11, ' ');
  size_t dot = s.find('.');
  std::string_view name = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  auto fill = [&out](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      if (i >= part.size()) break;
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = Cp437Upper(part[i]);
    }
  };
  fill(name, 0, 8);
  fill(ext, 8, 3);
  return out;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostPathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Whether a host name is the CP437 name `want` without regard to case:
// written in UTF-8, or (older files) in CP437 bytes.
bool SameName(const std::string& host, const std::string& want) {
  if (EqualNoCase(host, want)) return true;
  std::string cp437;
  return DosFormOf(host, cp437) && EqualNoCase(cp437, want);
}

// The name in `dir` that is the CP437 name `want` without regard to case:
// its UTF-8 form or `want` itself when one exists as spelled, else the
// first match, else empty.
std::string MatchInDirectory(const std::string& dir, const std::string& want) {
  struct stat st;
  const std::string utf8 = HostForm(want);
  if (::lstat(JoinHost(dir, utf8).c_str(), &st) == 0) return utf8;
  if (utf8 != want && ::lstat(JoinHost(dir, want).c_str(), &st) == 0) return want;
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (SameName(e->d_name, want)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool IsValid83Name(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (unsigned char c : base)
    if (!Valid83Char(c)) return false;
  for (unsigned char c : ext)
    if (!Valid83Char(c)) return false;
  return true;
}

bool HostNameMatches(std::string_view hostName, std::string_view dosName) {
  return SameName(std::string(hostName), std::string(dosName));
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (!IsValid83Name(name)) return false;
  const std::string p = FcbForm(pattern), n = FcbForm(name);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

FileSystem::FileSystem(std::string hostCwd, const Environment& env)
    : hostCwd_(std::move(hostCwd)), journal_(std::make_shared<Journal>()) {
  while (hostCwd_.size() > 1 && hostCwd_.back() == '/') hostCwd_.pop_back();
  driveRoots_['C'] = "/";
  for (char d = 'A'; d <= 'Z'; ++d) {
    auto v = env.Get(std::string("ZEB_DRIVE_") + d);
    if (v && !v->empty()) {
      std::string root = *v;
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      driveRoots_[d] = root;
    }
  }
}

bool FileSystem::DriveReady(char drive) const { return driveRoots_.count(AsciiUpper(drive)) != 0; }

std::string FileSystem::DriveRoot(char drive) const {
  auto it = driveRoots_.find(AsciiUpper(drive));
  if (it == driveRoots_.end()) RaiseFailure(kErrDiskNotReady, std::string("drive ") + drive + ": not ready");
  return it->second;
}

FileSystem::Parsed FileSystem::Parse(std::string_view dosName) const {
  Parsed p;
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    p.drive = AsciiUpper(rest[0]);
    rest.remove_prefix(2);
  } else {
    p.drive = currentDrive_;
  }
  const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // A relative name on the current drive starts from the program's current
  // directory; anything else from the drive's root.
  p.base = (!absolute && p.drive == currentDrive_) ? hostCwd_ : DriveRoot(p.drive);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t sep = rest.find_first_of("\\/", start);
    if (sep == std::string_view::npos) sep = rest.size();
    std::string_view part = rest.substr(start, sep - start);
    if (part == "..") {
      if (!p.components.empty()) {
        p.components.pop_back();
      } else if (p.base.size() > 1) {
        // Up from the current directory, but never above the drive's root.
        const std::string root = DriveRoot(p.drive);
        if (p.base != root && p.base.compare(0, root.size(), root) == 0) {
          p.base = p.base.substr(0, p.base.find_last_of('/'));
          if (p.base.empty()) p.base = "/";
        }
      }
    } else if (!part.empty() && part != ".") {
      p.components.emplace_back(part);
    }
    start = sep + 1;
  }
  return p;
}

std::string FileSystem::HostPath(std::string_view dosName) const {
  if (dosName.empty()) RaiseFailure(kErrBadFileName, "empty file name");
  for (unsigned char c : dosName)
    if (c < 32) RaiseFailure(kErrBadFileName, "control character in file name");
  Parsed p = Parse(dosName);
  std::string path = p.base;
  for (const std::string& comp : p.components) {
    std::string match = IsDirectory(path) ? MatchInDirectory(path, comp) : std::string{};
    path = JoinHost(path, match.empty() ? HostForm(comp) : match);
  }
  return path;
}

std::vector<std::string> FileSystem::FindFiles(std::string_view dosPattern) const {
  std::vector<std::string> out;
  if (dosPattern.empty() || dosPattern.size() > 64) return out;
  std::string pattern(dosPattern);
  // Split off the last component: the pattern proper.
  size_t cut = pattern.find_last_of("\\/:");
  std::string dirPart = cut == std::string::npos ? std::string{} : pattern.substr(0, cut + 1);
  std::string namePart = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (namePart.empty()) return out;
  std::string dir;
  if (dirPart.empty()) dir = HostPath(".");
  else if (dirPart.size() == 2 && dirPart[1] == ':') dir = HostPath(dirPart + ".");
  else dir = HostPath(dirPart + ".");
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string dos = DosView(name);
    if (!MatchesDosPattern(namePart, dos)) continue;
    struct stat st;
    if (::stat(JoinHost(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(UpperString(dos));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int64_t FileSystem::FileSize(std::string_view dosPattern) const {
  std::vector<std::string> found = FindFiles(dosPattern);
  if (found.empty()) return -1;
  std::string pattern(dosPattern);
  size_t cut = pattern.find_last_of("\\/:");
  std::string dirPart = cut == std::string::npos ? std::string{} : pattern.substr(0, cut + 1);
  struct stat st;
  if (::stat(HostPath(dirPart + found.front()).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void FileSystem::DeleteFile(std::string_view dosName) const {
  const std::string path = HostPath(dosName);  // an empty name raises 64
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) RaiseFailure(kErrFileNotFound, "delete: " + path);
  if (S_ISDIR(st.st_mode)) RaiseFailure(kErrPathFileAccess, "delete: is a directory: " + path);
  if (InReadOnlyCatalog(path)) RaiseFailure(kErrPermissionDenied, "the catalog is open read only: " + path);
  if (journal_->BeforeRemove(path, true)) return;
  crash_point::CountWrite();
  if (::unlink(path.c_str()) != 0) {
    const int err = errno;
    RaiseFailure(err == ENOENT ? kErrFileNotFound : ErrorFromErrno(err), "delete: " + path);
  }
}

void FileSystem::DeleteFileIfPresent(std::string_view dosName) const {
  if (dosName.empty()) return;
  try {
    DeleteFile(dosName);
  } catch (const RuntimeFailure& f) {
    if (f.error() != kErrFileNotFound) throw;
  }
}

void FileSystem::RenameFile(std::string_view from, std::string_view to) const {
  const std::string a = HostPath(from), b = HostPath(to);
  struct stat st;
  if (::stat(a.c_str(), &st) != 0) RaiseFailure(kErrFileNotFound, "rename: " + a);
  if (::stat(b.c_str(), &st) == 0) RaiseFailure(kErrFileExists, "rename: " + b);
  if (InReadOnlyCatalog(a) || InReadOnlyCatalog(b))
    RaiseFailure(kErrPermissionDenied, "the catalog is open read only: " + a);
  (void)journal_->BeforeRemove(a, false);  // without moving aside it only records: the rename is ours to do
  journal_->BeforeOpen(b, false);
  crash_point::CountWrite();
  if (::rename(a.c_str(), b.c_str()) != 0) RaiseFailure(ErrorFromErrno(errno), "rename: " + a);
}

void FileSystem::MakeDirectory(std::string_view dosName) const {
  const std::string path = HostPath(dosName);
  if (::mkdir(path.c_str(), 0777) != 0) RaiseFailure(ErrorFromErrno(errno, true), "mkdir: " + path);
}

std::string FileSystem::CurrentDirectory(char drive) const {
  drive = AsciiUpper(drive);
  std::string out = std::string(1, drive) + ":\\";
  if (drive != currentDrive_) return out;
  const std::string root = DriveRoot(drive);
  std::string cwd = hostCwd_;
  if (root == "/") cwd = cwd.substr(1);
  else if (cwd.compare(0, root.size(), root) == 0) cwd = cwd.substr(std::min(cwd.size(), root.size() + 1));
  else cwd.clear();
  for (char& c : cwd)
    if (c == '/') c = '\\';
  return out + AsciiUpper(cwd);  // host bytes: only ASCII letters are folded
}

// ---------------------------------------------------------------------------

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(other.fd_),
      writable_(other.writable_),
      generation_(other.generation_),
      journal_(std::move(other.journal_)),
      path_(std::move(other.path_)) {
  other.fd_ = -1;
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    (void)CloseDescriptor();  // a move cannot report: the program closes its files with Close()
    fd_ = other.fd_;
    writable_ = other.writable_;
    generation_ = other.generation_;
    journal_ = std::move(other.journal_);
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

HostFile::~HostFile() { (void)CloseDescriptor(); }  // a destructor has no one to report to: Close() reports

void HostFile::Fail(int err, const char* what) const {
  RaiseFailure(ErrorFromErrno(err), std::string(what) + " " + path_ + ": " + std::strerror(err));
}

void HostFile::Open(const FileSystem& fs, std::string_view dosName, Mode mode) {
  OpenWith(fs.sharedJournal(), fs.HostPath(dosName), mode);
}

void HostFile::OpenHost(const std::string& hostPath, Mode mode) { OpenWith(nullptr, hostPath, mode); }

void HostFile::OpenWith(std::shared_ptr<Journal> journal, const std::string& hostPath, Mode mode) {
  Close();
  journal_ = std::move(journal);
  path_ = hostPath;
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
    case Mode::kReadWrite: flags |= O_RDWR; break;
    case Mode::kReadOnly: flags |= O_RDONLY; break;
    case Mode::kCreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  // A catalog opened read only: its files behave as read-only files.
  if (mode != Mode::kReadOnly && InReadOnlyCatalog(path_)) {
    if (mode == Mode::kCreateTruncate || mode == Mode::kAppend || !HostPathExists(path_))
      RaiseFailure(kErrPermissionDenied, "the catalog is open read only: " + path_);
    mode = Mode::kReadOnly;
    flags = O_CLOEXEC | O_RDONLY;
  }
  if (journal_ && (mode == Mode::kReadWriteCreate || mode == Mode::kCreateTruncate || mode == Mode::kAppend))
    journal_->BeforeOpen(path_, mode == Mode::kCreateTruncate);
  generation_ = journal_ ? journal_->Generation() : 0;
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0 && mode == Mode::kReadWriteCreate && (errno == EACCES || errno == EROFS)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      writable_ = false;
      return;
    }
  }
  if (fd_ < 0) {
    const int err = errno;
    // Tell a missing directory from a missing file.
    if (err == ENOENT) {
      std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
      if (!dir.empty() && !IsDirectory(dir)) RaiseFailure(kErrPathNotFound, "path not found: " + path_);
    }
    Fail(err, "open");
  }
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    RaiseFailure(kErrPathFileAccess, "is a directory: " + path_);
  }
  writable_ = mode != Mode::kReadOnly;
}

int HostFile::CloseDescriptor() noexcept {
  if (fd_ < 0) return 0;
  // Inside a transaction the commit syncs every file written: starting the
  // write-back of this one now lets it run while the change goes on. Its
  // failures are the commit's sync's to report.
  if (writable_ && journal_ && journal_->Active()) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  const bool wrote = writable_;
  const int r = ::close(fd_);
  const int err = errno;
  fd_ = -1;
  writable_ = false;
  // The descriptor is gone whatever close() says (it is never closed
  // twice); EINTR tells nothing about the data.
  return r != 0 && wrote && err != EINTR ? err : 0;
}

void HostFile::Close() {
  // A file system that writes back late (a network or user-space one)
  // reports a write it could not make at the close: the data is lost as by
  // a failed write, and is reported as one (61 disk full, 57 device I/O).
  if (const int err = CloseDescriptor(); err != 0)
    RaiseFailure(SyncErrorFromErrno(err), "close of " + path_ + ": " + std::strerror(err));
}

size_t HostFile::ReadAt(uint64_t offset, void* buf, size_t n) const {
  if (fd_ < 0) RaiseFailure(kErrBadFileNumber, "read of a closed file");
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "read");
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void HostFile::WriteAt(uint64_t offset, const void* buf, size_t n) {
  if (fd_ < 0) RaiseFailure(kErrBadFileNumber, "write to a closed file");
  if (!writable_) RaiseFailure(kErrPermissionDenied, "file is read-only: " + path_);
  if (journal_ && journal_->Stale(path_, generation_)) return;
  if (journal_) journal_->BeforeWrite(path_, offset, n);
  crash_point::CountWrite();
  size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "write");
    }
    done += static_cast<size_t>(r);
  }
}

void HostFile::Append(const void* buf, size_t n) {
  if (fd_ < 0) RaiseFailure(kErrBadFileNumber, "write to a closed file");
  if (!writable_) RaiseFailure(kErrPermissionDenied, "file is read-only: " + path_);
  if (journal_ && journal_->Stale(path_, generation_)) return;
  // Where the bytes land: the end of a file opened for appending, else the
  // file position.
  if (journal_ && journal_->Active()) {
    const bool appending = (::fcntl(fd_, F_GETFL) & O_APPEND) != 0;
    journal_->BeforeWrite(path_, appending ? Size() : static_cast<uint64_t>(::lseek(fd_, 0, SEEK_CUR)), n);
  }
  crash_point::CountWrite();
  size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "write");
    }
    done += static_cast<size_t>(r);
  }
}

uint64_t HostFile::Size() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno, "stat");
  return static_cast<uint64_t>(st.st_size);
}

void HostFile::Truncate(uint64_t size) {
  if (fd_ < 0) RaiseFailure(kErrBadFileNumber, "truncate of a closed file");
  if (!writable_) RaiseFailure(kErrPermissionDenied, "file is read-only: " + path_);
  if (journal_ && journal_->Stale(path_, generation_)) return;
  if (journal_) journal_->BeforeWrite(path_, size, 0);
  crash_point::CountWrite();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail(errno, "truncate");
}

void HostFile::Sync() {
  if (fd_ < 0) return;
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    RaiseFailure(SyncErrorFromErrno(err), std::string("sync of ") + path_ + ": " + std::strerror(err));
  }
}

// ---------------------------------------------------------------------------

namespace {
constexpr size_t kWindowBytes = 256 * 1024;
// Reads go through a window of about this many bytes of whole records (less
// near the end of a file).
constexpr size_t kReadWindowBytes = size_t(1) << 20;
}

RecordFile::~RecordFile() {
  try {
    Flush();
  } catch (...) {
    // A failure here cannot be reported any more; Close() reports it.
  }
}

void RecordFile::Open(const FileSystem& fs, std::string_view dosName, int recordLength) {
  Close();
  if (recordLength < 1 || recordLength > 32767) RaiseFailure(kErrBadRecordLength, "bad record length");
  file_.Open(fs, dosName, HostFile::Mode::kReadWriteCreate);
  recordLength_ = recordLength;
  windowCount_ = 0;
  lastViewed_ = 0;
  pendingCount_ = 0;
  batching_ = false;
}

void RecordFile::Close() {
  if (!file_.isOpen()) return;
  Flush();  // a failed write raises with the file open and the batch kept
  windowCount_ = 0;
  lastViewed_ = 0;
  window_.clear();
  window_.shrink_to_fit();
  pending_.clear();
  pending_.shrink_to_fit();
  file_.Close();
}

void RecordFile::CheckRecord(int64_t record) const {
  if (!file_.isOpen()) RaiseFailure(kErrBadFileNumber, "record file not open");
  if (record < 1 || record > (int64_t{1} << 40) / recordLength_) RaiseFailure(kErrBadRecordNumber, "bad record number");
}

void RecordFile::Read(int64_t record, void* buf) {
  std::memcpy(buf, View(record), static_cast<size_t>(recordLength_));
}

const uint8_t* RecordFile::ViewElsewhere(int64_t record) {
  CheckRecord(record);
  const size_t len = static_cast<size_t>(recordLength_);
  if (pendingCount_ && record >= pendingFirst_ && record < pendingFirst_ + pendingCount_)
    return pending_.data() + (record - pendingFirst_) * len;
  // A walk that goes on from the record it viewed last reads ahead; one
  // that jumps (an index or the sort chain, paging backwards) reads the one
  // record, not a window it would mostly throw away.
  const bool goesOn = record == lastViewed_ + 1;
  lastViewed_ = record;
  if (!(windowCount_ && record >= windowFirst_ && record < windowFirst_ + windowCount_)) {
    Flush();
    const uint64_t at = static_cast<uint64_t>(record - 1) * len;
    int64_t count = 1;
    if (goesOn) {
      // The window holds the records from this one on, as far as the file
      // goes (at least this one: a record past the end reads as zero bytes).
      const uint64_t size = file_.Size();
      const uint64_t left = size > at ? (size - at + len - 1) / len : 0;
      count = static_cast<int64_t>(std::clamp<uint64_t>(left, 1, std::max<uint64_t>(1, kReadWindowBytes / len)));
    }
    window_.resize(static_cast<size_t>(count) * len);
    const size_t got = file_.ReadAt(at, window_.data(), window_.size());
    std::memset(window_.data() + got, 0, window_.size() - got);
    windowFirst_ = record;
    windowCount_ = count;
  }
  return window_.data() + (record - windowFirst_) * len;
}

void RecordFile::Write(int64_t record, const void* buf) {
  CheckRecord(record);
  const size_t len = static_cast<size_t>(recordLength_);
  if (!batching_) {
    file_.WriteAt(static_cast<uint64_t>(record - 1) * len, buf, len);
  } else if (pendingCount_ && record >= pendingFirst_ && record < pendingFirst_ + pendingCount_) {
    std::memcpy(pending_.data() + (record - pendingFirst_) * len, buf, len);
  } else {
    if (pendingCount_ && (record != pendingFirst_ + pendingCount_ || pending_.size() + len > kWindowBytes)) Flush();
    if (!pendingCount_) {
      pendingFirst_ = record;
      pending_.clear();
    }
    pending_.insert(pending_.end(), static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + len);
    ++pendingCount_;
  }
  // The read window takes the record once it is written or batched: a
  // write that failed is not read back as made.
  if (windowCount_ && record >= windowFirst_ && record < windowFirst_ + windowCount_)
    std::memcpy(window_.data() + (record - windowFirst_) * len, buf, len);
}

void RecordFile::SetWriteBatching(bool on) {
  if (!on) Flush();
  batching_ = on;
}

void RecordFile::Flush() {
  if (!pendingCount_) return;
  // The batch stays until it is written: a failed write (disk full) raises
  // with the records still pending and still read back from the batch.
  file_.WriteAt(static_cast<uint64_t>(pendingFirst_ - 1) * static_cast<uint64_t>(recordLength_), pending_.data(),
                pending_.size());
  pendingCount_ = 0;
  pending_.clear();
}

uint64_t RecordFile::SizeBytes() {
  Flush();
  return file_.Size();
}

int64_t RecordFile::RecordCount() {
  const uint64_t size = SizeBytes();
  return static_cast<int64_t>((size + static_cast<uint64_t>(recordLength_) - 1) / static_cast<uint64_t>(recordLength_));
}

// ---------------------------------------------------------------------------

void TextReader::Open(const FileSystem& fs, std::string_view dosName) { OpenHost(fs.HostPath(dosName)); }

void TextReader::OpenHost(const std::string& hostPath) {
  file_.OpenHost(hostPath, HostFile::Mode::kReadOnly);
  buf_.resize(64 * 1024);
  pos_ = len_ = 0;
  offset_ = 0;
  ended_ = false;
}

bool TextReader::Fill() {
  if (ended_) return false;
  if (pos_ < len_) return true;
  len_ = file_.ReadAt(offset_, buf_.data(), buf_.size());
  offset_ += len_;
  pos_ = 0;
  if (len_ == 0) ended_ = true;
  return len_ > 0;
}

bool TextReader::AtEnd() {
  if (!Fill()) return true;
  return buf_[pos_] == 26;
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  while (Fill()) {
    char c = buf_[pos_];
    if (c == 26) {
      ended_ = true;
      return true;
    }
    ++pos_;
    if (c == '\n') return true;
    if (c == '\r') {
      if (Fill() && buf_[pos_] == '\n') ++pos_;
      return true;
    }
    line += c;
  }
  return true;
}

std::string TextReader::ReadRest() {
  std::string out;
  while (Fill()) {
    out.append(buf_.data() + pos_, len_ - pos_);
    pos_ = len_;
  }
  return out;
}

TextWriter::~TextWriter() {
  try {
    Close();
  } catch (...) {
  }
}

void TextWriter::Create(const FileSystem& fs, std::string_view dosName) {
  Close();
  file_.Open(fs, dosName, HostFile::Mode::kCreateTruncate);
}

void TextWriter::OpenAppend(const FileSystem& fs, std::string_view dosName) {
  Close();
  file_.Open(fs, dosName, HostFile::Mode::kAppend);
}

void TextWriter::SetTextUtf8(bool on) {
  if (on == textUtf8_) return;
  ConvertRaw(true);
  textUtf8_ = on;
}

void TextWriter::ConvertRaw(bool all) {
  if (raw_.empty()) return;
  const size_t whole = all ? raw_.size() : charset::WholeSequencesLength(raw_);
  const std::string_view text(raw_.data(), whole);
  buf_.append(utf8_ ? charset::MixedTextToUtf8(text) : charset::MixedTextToCp437(text));
  raw_.erase(0, whole);
}

void TextWriter::Write(std::string_view text) {
  if (textUtf8_) {
    raw_.append(text);
    if (raw_.size() >= 64 * 1024) {
      ConvertRaw(false);
      FlushBuffer();
    }
    return;
  }
  if (utf8_) buf_.append(charset::Cp437ToUtf8(text));
  else buf_.append(text);
  if (buf_.size() >= 64 * 1024) FlushBuffer();
}

void TextWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextWriter::FlushBuffer() {
  if (buf_.empty() || !file_.isOpen()) return;
  std::string out;
  out.swap(buf_);
  file_.Append(out.data(), out.size());
}

void TextWriter::Close() {
  if (!file_.isOpen()) return;
  ConvertRaw(true);
  FlushBuffer();
  file_.Close();
}

}  // namespace zeb
