#include "platform/catalog_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"

namespace zeb {

namespace {

constexpr off_t kLockByte = 0;
constexpr off_t kPidBase = 1;
// Linux process ids stay below 2^22 (the largest pid_max).
constexpr off_t kPidSpan = off_t{1} << 23;
constexpr off_t kChangeByte = kPidBase + kPidSpan;
// How often a taker starts again when the name it locked was deleted or
// replaced under it before giving up as not lockable.
constexpr int kMaxRetakes = 64;

struct flock Range(short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // must be 0 for the OFD commands
  return fl;
}

// The byte and the kind of lock a mode takes.
struct flock ModeRange(LockMode mode) {
  switch (mode) {
    case LockMode::kExclusive: return Range(F_WRLCK, kLockByte, 1);
    case LockMode::kChange: return Range(F_WRLCK, kChangeByte, 1);
    case LockMode::kShared: return Range(F_RDLCK, kChangeByte, 1);
  }
  return Range(F_WRLCK, kLockByte, 1);
}

std::string ProgramOfProcess(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!in || !std::getline(in, name)) return "";
  return name;
}

// The holder named by the lowest pid byte that keeps a writer out.
LockHolder ProbeHolder(int fd) {
  LockHolder holder;
  for (int tries = 0; tries < 5; ++tries) {
    struct flock fl = Range(F_WRLCK, kPidBase, kPidSpan);
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
      holder.pid = static_cast<int>(fl.l_start - kPidBase);
      holder.program = ProgramOfProcess(holder.pid);
      return holder;
    }
    // A holder between taking the lock and naming itself: a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return holder;
}

bool SameFile(int fd, const std::string& path) {
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::lstat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int OpenLockFile(const std::string& path, LockMode mode) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // A reader needs only to read the lock file, which may exist where it
  // cannot write.
  if (fd < 0 && mode == LockMode::kShared && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | kFlags);
  return fd;
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

struct LockTaker {
  static LockAttempt Try(const std::string& path, LockMode mode) {
    LockAttempt result;
    for (int round = 0; round < kMaxRetakes; ++round) {
      const int fd = OpenLockFile(path, mode);
      if (fd < 0) {
        result.status = LockStatus::kNotLockable;
        result.error = errno;
        return result;
      }
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = LockStatus::kNotLockable;
        result.error = EINVAL;
        return result;
      }
      struct flock fl = ModeRange(mode);
      if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES) {
          result.status = LockStatus::kBusy;
          result.holder = ProbeHolder(fd);
        } else {
          result.status = LockStatus::kNotLockable;  // EBADF (read-only), ENOLCK, EINVAL
          result.error = err;
        }
        ::close(fd);
        return result;
      }
      if (!SameFile(fd, path)) {
        // The last holder deleted the file (or it was replaced) between our
        // open and our lock: what we locked is no longer the catalog's.
        ::close(fd);
        continue;
      }
      // Name ourselves; a lock service that refuses this byte leaves the
      // holder unnamed, which is no reason to refuse the lock.
      struct flock me = Range(F_RDLCK, kPidBase + ::getpid(), 1);
      (void)::fcntl(fd, F_OFD_SETLK, &me);
      result.status = LockStatus::kTaken;
      result.lock.fd_ = fd;
      result.lock.mode_ = mode;
      result.lock.path_ = path;
      return result;
    }
    result.status = LockStatus::kNotLockable;
    result.error = EAGAIN;
    return result;
  }
};

std::string DescribeLockHolder(const LockHolder& holder) {
  if (holder.pid <= 0) return "another process";
  std::string text = "process " + std::to_string(holder.pid);
  if (!holder.program.empty()) text += " (" + holder.program + ")";
  return text;
}

CatalogLock::CatalogLock(CatalogLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), mode_(other.mode_), path_(std::move(other.path_)) {
  other.path_.clear();
}

CatalogLock& CatalogLock::operator=(CatalogLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void CatalogLock::Release() noexcept {
  if (fd_ < 0) return;
  const int saved = errno;
  // A write lock on the whole file is had only when no one else holds any
  // byte of it (a writer, a change, a reader): then the file may go.
  struct flock whole = Range(F_WRLCK, 0, 0);
  const bool alone = ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  if (alone && SameFile(fd_, path_)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
  errno = saved;
}

LockAttempt TryLockCatalog(const std::string& lockPath, LockMode mode) { return LockTaker::Try(lockPath, mode); }

LockAttempt LockCatalogWaiting(const std::string& lockPath, LockMode mode, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    LockAttempt attempt = TryLockCatalog(lockPath, mode);
    if (attempt.status != LockStatus::kBusy) return attempt;
    const auto now = Clock::now();
    if (now >= deadline) return attempt;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

bool CatalogLockHeld(const std::string& lockPath, LockMode mode, LockHolder* holder) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock fl = ModeRange(mode);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  if (held && holder != nullptr) *holder = ProbeHolder(fd);
  CloseKeepingErrno(fd);
  return held;
}

std::string CatalogLockPathForEntryFile(const std::string& datPath) {
  const size_t slash = datPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : datPath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? datPath : datPath.substr(slash + 1);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return dir + AsciiUpper(base) + ".LCK";
}

std::string CatalogLockPath(const FileSystem& fs, std::string_view stem) {
  return CatalogLockPathForEntryFile(fs.HostPath(std::string(stem) + ".DAT"));
}

namespace {

struct ReadOnlyState {
  std::string lockPath;
  std::string dir;     // with its trailing "/", or ""
  std::string stem;    // in capitals
  std::string index6;  // the first 6 characters of an index file's name
};

ReadOnlyState& RO() {
  static ReadOnlyState state;
  return state;
}

void SplitHostPath(const std::string& path, std::string& dir, std::string& base) {
  const size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetReadOnlyCatalog(const std::string& lockPath) {
  ReadOnlyState& ro = RO();
  ro = ReadOnlyState{};
  if (lockPath.empty()) return;
  ro.lockPath = lockPath;
  std::string base;
  SplitHostPath(lockPath, ro.dir, base);
  ro.stem = base.substr(0, base.find('.'));
  std::string padded = ro.stem;
  if (padded.size() < 8) padded.append(8 - padded.size(), 'X');
  ro.index6 = padded.substr(0, 6);
}

const std::string& ReadOnlyCatalog() { return RO().lockPath; }

bool InReadOnlyCatalog(const std::string& hostPath) {
  const ReadOnlyState& ro = RO();
  if (ro.lockPath.empty()) return false;
  std::string dir, base;
  SplitHostPath(hostPath, dir, base);
  if (dir != ro.dir) return false;
  const size_t dot = base.find('.');
  const std::string name = AsciiUpper(base.substr(0, dot));
  std::string ext = dot == std::string::npos ? "" : AsciiUpper(base.substr(dot + 1));
  ext = ext.substr(0, ext.find('~'));  // a file the journal renamed aside
  if (name == ro.stem)
    return ext == "DAT" || ext == "SET" || ext == "MEM" || ext == "MCR" || ext.starts_with("JNL");
  return ext == "NDX" && name.size() == 8 && name.compare(0, 6, ro.index6) == 0 &&
         name[6] >= '0' && name[6] <= '9' && name[7] >= '0' && name[7] <= '9';
}

}  // namespace zeb
