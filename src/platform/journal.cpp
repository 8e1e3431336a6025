#include "platform/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/catalog_lock.h"
#include "platform/catalog_names.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace zeb {

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'B', 'J', 'N', 'L', 26, 1};
constexpr uint32_t kVersion = 2;
constexpr uint32_t kAbsolutePathsVersion = 1;  // earlier builds: absolute host paths
constexpr size_t kHeaderSize = 24;
constexpr size_t kRecordHead = 20;
constexpr size_t kChecksumSize = 8;
constexpr uint32_t kTypeFile = 1, kTypeImage = 2, kTypeMoved = 3;
constexpr uint64_t kAbsent = ~uint64_t{0};
constexpr uint64_t kChunk = 64 * 1024;
constexpr uint64_t kMaxSpanChunks = 256;  // 16 MiB saved at once at most
constexpr const char* kAsideSuffix = "~jnl";
// A payload larger than this is damage, not a record.
constexpr uint32_t kMaxPayload = 64u << 20;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The journal hash: 64-bit words mixed in one at a time (the tail byte by
// byte), seeded with the nonce. It tells a torn or stale record from a
// whole one; it is no defence against deliberate forgery.
struct Hash {
  uint64_t h;
  explicit Hash(uint64_t seed) : h(seed ^ 0x9E3779B97F4A7C15ull) {}
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
      p += 8;
      n -= 8;
    }
    while (n--) h = (h ^ *p++) * 0x100000001B3ull;
  }
  uint64_t Value() const { return h ^ (h >> 32); }
};

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string BaseNameOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Whether `name` is a file of the catalog `stem`, or with `aside`, the name
// such a file is renamed aside to.
bool IsOwnName(std::string_view stem, const std::string& name, bool aside) {
  if (aside) {
    const size_t n = std::strlen(kAsideSuffix);
    if (name.size() <= n || name.compare(name.size() - n, n, kAsideSuffix) != 0) return false;
    return IsCatalogFileName(stem, std::string_view(name).substr(0, name.size() - n));
  }
  return IsCatalogFileName(stem, name);
}

// Whether two host paths name the same directory, however reached.
bool SameDirectory(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}


void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a directory we cannot open has nothing of ours to sync
  const int r = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL && err != EROFS) RaiseFailure(SyncErrorFromErrno(err), "sync of directory " + dir + ": " + std::strerror(err));
}

void SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // deleted since: nothing to sync
  const int r = ::fdatasync(fd);
  const int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL && err != EROFS) RaiseFailure(SyncErrorFromErrno(err), "sync of " + path + ": " + std::strerror(err));
}

// Syncs every file and directory named, at once: each sync waits for its
// own flush of the device, and flushes that run side by side cost little
// more than one. The first failure is raised once all have ended.
void SyncAll(const std::vector<std::string>& files, const std::set<std::string>& dirs) {
  std::vector<std::pair<std::string, bool>> work;  // path, is a directory
  for (const std::string& f : files) work.emplace_back(f, false);
  for (const std::string& d : dirs) work.emplace_back(d, true);
  std::vector<std::exception_ptr> failed(work.size());
  auto one = [&](size_t k) {
    try {
      if (work[k].second) SyncDirectory(work[k].first);
      else SyncPath(work[k].first);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t k = 1; k < work.size(); ++k) {
    try {
      threads.emplace_back(one, k);
    } catch (const std::system_error&) {
      one(k);  // no thread to be had: this one waits its turn
    }
  }
  if (!work.empty()) one(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

struct FileState {
  uint32_t number = 0;
  std::string path;            // host path
  std::string name;            // its name in the catalog's directory
  bool existed = false;
  uint64_t length = 0;         // original length
  bool moved = false;          // renamed aside: the path's content is all new
  std::vector<bool> saved;     // chunks of the original saved
  uint64_t span = 1;           // chunks saved at the next save
  int readFd = -1;             // the original, for images
};

// The open transaction: what it covers and what its journal holds.
struct Change {
  std::string path;            // host path of the journal
  std::string dir;             // the catalog's directory: the journal's
  std::string stem;            // the catalog's stem, whose files alone may change
  int fd = -1;                 // open once something was recorded
  uint64_t nonce = 0;
  uint64_t size = 0;
  std::map<std::string, FileState> files;
  uint32_t nextNumber = 1;
  std::vector<std::string> aside;  // paths renamed aside, for the commit
  bool directorySynced = false;    // the journal's creation is on disk
  CatalogLock change;              // the catalog's change lock, while the transaction is open
};

// Paths restored by an in-process playback, with the generation of each.
struct Restored {
  uint64_t generation = 0;
  std::map<std::string, uint64_t> paths;
};

}  // namespace

struct Journal::State {
  int depth = 0;                          // transactions open, the nested ones included
  int pauses = 0;                         // JournalPause objects alive
  Change open;                            // the outermost one's
  Restored restored;
  std::set<std::string> lookedThrough;    // directories cleared of left-aside originals
};

namespace {

using Jnl = Journal::State;

// A failure of the journal's own file, with the error the host gave: a
// write, a creation or a deletion as the file layer reports one, a sync as
// a sync (61 disk full, else 57).
[[noreturn]] void JournalFail(const Change& c, int err, const std::string& what) {
  RaiseFailure(ErrorFromErrno(err), what + " " + c.path + ": " + std::strerror(err));
}
[[noreturn]] void JournalSyncFail(const Change& c, int err) {
  RaiseFailure(SyncErrorFromErrno(err), "sync of the journal " + c.path + ": " + std::strerror(err));
}

void WriteAll(const Change& c, const uint8_t* p, size_t n, uint64_t at) {
  while (n) {
    crash_point::CountWrite();
    const ssize_t r = ::pwrite(c.fd, p, n, static_cast<off_t>(at));
    if (r < 0) {
      if (errno == EINTR) continue;
      JournalFail(c, errno, "write of the journal");
    }
    p += r;
    n -= static_cast<size_t>(r);
    at += static_cast<uint64_t>(r);
  }
}

void EnsureJournalFile(Change& j) {
  if (j.fd >= 0) return;
  // O_EXCL: a journal that exists belongs to an earlier interruption, which
  // the transaction's start has played back; one made since is another
  // writer's, never to be cut short.
  j.fd = ::open(j.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (j.fd < 0) JournalFail(j, errno, "create of the journal");
  if (::getrandom(&j.nonce, sizeof j.nonce, 0) != sizeof j.nonce) j.nonce = uint64_t(::getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(::time(nullptr));
  const std::string h = EncodeJournalHeader(j.nonce, kVersion);
  WriteAll(j, reinterpret_cast<const uint8_t*>(h.data()), h.size(), 0);
  j.size = h.size();
}

// Appends one record; the caller syncs.
void AppendRecord(Change& j, uint32_t type, uint32_t number, uint64_t value, const void* payload, uint32_t n) {
  EnsureJournalFile(j);
  const std::string rec = EncodeJournalRecord(j.nonce, type, number, value, std::string_view(static_cast<const char*>(payload), n));
  WriteAll(j, reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), j.size);
  j.size += rec.size();
}

void SyncJournal(Change& j) {
  if (::fdatasync(j.fd) != 0 && errno != EINVAL) JournalSyncFail(j, errno);
  if (!j.directorySynced) {
    SyncDirectory(DirectoryOf(j.path));
    j.directorySynced = true;
  }
}

// The state of a file, recorded (not synced) the first time it is touched.
FileState& Touch(Change& j, const std::string& path, bool& recorded) {
  auto it = j.files.find(path);
  if (it != j.files.end()) return it->second;
  // Only the catalog's own files, in its directory: its journal is played
  // back onto nothing else.
  const std::string name = BaseNameOf(path);
  if (DirectoryOf(path) != j.dir || !IsOwnName(j.stem, name, false))
    RaiseFailure(kErrPathFileAccess, "a change of " + j.stem + " reaches " + path + ", not one of its files");
  FileState f;
  f.number = j.nextNumber++;
  f.path = path;
  f.name = name;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    f.existed = true;
    f.length = static_cast<uint64_t>(st.st_size);
    f.saved.assign(static_cast<size_t>((f.length + kChunk - 1) / kChunk), false);
    f.readFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.readFd < 0) RaiseFailure(ErrorFromErrno(errno), "journal read of " + path + ": " + std::strerror(errno));
  }
  AppendRecord(j, kTypeFile, f.number, f.existed ? f.length : kAbsent, name.data(), uint32_t(name.size()));
  recorded = true;
  return j.files.emplace(path, std::move(f)).first->second;
}

// Saves the original chunks of [first, last] not saved yet. A save also
// takes the unsaved chunks after it up to `span` in all, and the span
// doubles with each save, so a pass over a whole file syncs the journal
// a few times rather than once a chunk.
bool SaveChunks(Change& j, FileState& f, uint64_t first, uint64_t last) {
  bool any = false;
  std::vector<uint8_t> buf;
  const uint64_t chunks = f.saved.size();
  for (uint64_t c = first; c <= last && c < chunks; ++c) {
    if (f.saved[c]) continue;
    uint64_t end = c;
    while (end + 1 < chunks && !f.saved[end + 1] && (end + 1 <= last || end + 1 < c + f.span)) ++end;
    const uint64_t at = c * kChunk;
    const uint64_t to = std::min(f.length, (end + 1) * kChunk);
    buf.resize(static_cast<size_t>(to - at));
    size_t got = 0;
    while (got < buf.size()) {
      const ssize_t r = ::pread(f.readFd, buf.data() + got, buf.size() - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) RaiseFailure(ErrorFromErrno(errno), "journal read of " + f.path + ": " + std::strerror(errno));
      if (r == 0) break;  // shorter than it was: the rest reads as nothing
      got += static_cast<size_t>(r);
    }
    buf.resize(got);
    AppendRecord(j, kTypeImage, f.number, at, buf.data(), uint32_t(buf.size()));
    for (uint64_t k = c; k <= end; ++k) f.saved[k] = true;
    f.span = std::min(f.span * 2, kMaxSpanChunks);
    any = true;
    c = end;
  }
  return any;
}

// ---------------------------------------------------------------- playback

// The catalog a journal belongs to: playback changes its files alone.
struct Owner {
  std::string dir;   // the catalog's directory (the journal's)
  std::string stem;  // the catalog's stem
};

struct PlayFile {
  std::string name;            // in the owner's directory
  uint64_t length = kAbsent;
  std::string aside;           // the name it was renamed aside to
};

enum class ReadResult { kNothing, kRecords, kDamaged };

// The name a type 1 or 3 payload gives, checked against the owner; empty
// when the payload names anything else.
std::string OwnNameOf(const std::string& payload, uint32_t version, const Owner& owner, bool aside) {
  std::string name = payload;
  if (version == kAbsolutePathsVersion) {
    if (payload.empty() || payload[0] != '/' || !SameDirectory(DirectoryOf(payload), owner.dir)) return {};
    name = BaseNameOf(payload);
  }
  return IsOwnName(owner.stem, name, aside) ? name : std::string{};
}

// Reads the whole records of a journal, each checked against its owner.
ReadResult ReadJournal(const std::string& path, const Owner& owner, std::map<uint32_t, PlayFile>& files,
                       std::vector<std::pair<uint32_t, std::pair<uint64_t, std::string>>>& images) {
  // Never through a link, never a wait on a FIFO, never a device: a regular
  // file or damage.
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? ReadResult::kNothing : ReadResult::kDamaged;
  if (!S_ISREG(named.st_mode)) return ReadResult::kDamaged;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::kNothing : ReadResult::kDamaged;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != named.st_ino || st.st_dev != named.st_dev) {
    ::close(fd);
    return ReadResult::kDamaged;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  auto readAt = [&](uint64_t at, void* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, static_cast<uint8_t*>(buf) + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  };
  uint8_t h[kHeaderSize];
  Hash hh(0);
  if (size < kHeaderSize || !readAt(0, h, kHeaderSize) || std::memcmp(h, kMagic, 8) != 0) {
    ::close(fd);
    return ReadResult::kNothing;
  }
  hh.Add(h, 20);
  if (Get32(h + 20) != uint32_t(hh.Value())) {
    ::close(fd);
    return ReadResult::kNothing;  // a header torn as it was written
  }
  const uint32_t version = Get32(h + 16);
  if (version != kVersion && version != kAbsolutePathsVersion) {
    ::close(fd);
    return ReadResult::kDamaged;
  }
  const uint64_t nonce = Get64(h + 8);
  uint64_t at = kHeaderSize;
  std::vector<uint8_t> rec;
  std::set<std::string> names;
  bool damaged = false;
  while (!damaged && at + kRecordHead + kChecksumSize <= size) {
    uint8_t head[kRecordHead];
    if (!readAt(at, head, kRecordHead)) break;
    const uint32_t type = Get32(head), number = Get32(head + 4), n = Get32(head + 16);
    const uint64_t value = Get64(head + 8);
    if (n > kMaxPayload || at + kRecordHead + n + kChecksumSize > size) break;
    rec.resize(kRecordHead + n + kChecksumSize);
    std::memcpy(rec.data(), head, kRecordHead);
    if (!readAt(at + kRecordHead, rec.data() + kRecordHead, n + kChecksumSize)) break;
    Hash hash(nonce);
    hash.Add(rec.data(), kRecordHead + n);
    if (Get64(rec.data() + kRecordHead + n) != hash.Value()) break;
    // A whole record: anything wrong with it now is damage, not a torn tail.
    std::string payload(reinterpret_cast<const char*>(rec.data() + kRecordHead), n);
    auto it = files.find(number);
    if (type == kTypeFile) {
      const std::string name = OwnNameOf(payload, version, owner, false);
      damaged = it != files.end() || name.empty() || !names.insert(name).second ||
                (value != kAbsent && value > kMaxFileBytes);
      if (!damaged) files[number] = PlayFile{name, value, {}};
    } else if (type == kTypeImage) {
      damaged = it == files.end() || it->second.length == kAbsent || value > it->second.length ||
                n > it->second.length - value;
      if (!damaged) images.push_back({number, {value, std::move(payload)}});
    } else if (type == kTypeMoved) {
      damaged = it == files.end() || it->second.length == kAbsent || !it->second.aside.empty() || value != 0 ||
                OwnNameOf(payload, version, owner, true) != it->second.name + kAsideSuffix;
      if (!damaged) it->second.aside = it->second.name + kAsideSuffix;
    } else {
      damaged = true;
    }
    at += rec.size();
  }
  ::close(fd);
  if (damaged) return ReadResult::kDamaged;
  return files.empty() ? ReadResult::kNothing : ReadResult::kRecords;
}

// Plays back the journal at `path` onto the files of `owner`; the restored
// paths are added to `restored`. kSetAside here means "damaged": the caller
// sets it aside.
JournalRecovery PlayBack(const std::string& path, const Owner& owner, std::vector<std::string>* restored) {
  std::map<uint32_t, PlayFile> files;
  std::vector<std::pair<uint32_t, std::pair<uint64_t, std::string>>> images;
  const ReadResult read = ReadJournal(path, owner, files, images);
  if (read == ReadResult::kDamaged) return JournalRecovery::kSetAside;
  if (read == ReadResult::kNothing) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return JournalRecovery::kFailed;
    return PathExists(path) ? JournalRecovery::kFailed : (errno = 0, JournalRecovery::kDiscarded);
  }
  auto host = [&](const std::string& name) { return JoinPath(owner.dir, name); };
  bool ok = true;
  // 1. Files renamed aside come back.
  for (auto& [n, f] : files) {
    if (f.aside.empty() || !PathExists(host(f.aside))) continue;
    if (::rename(host(f.aside).c_str(), host(f.name).c_str()) != 0) ok = false;
  }
  // 2. The original bytes go back.
  std::map<uint32_t, int> fds;
  for (auto& [n, image] : images) {
    int& fd = fds[n];
    if (fd == 0) {
      fd = ::open(host(files[n].name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) {
        ok = false;
        fd = -1;
      }
    }
    if (fd < 0) continue;
    const std::string& bytes = image.second;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t r = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(image.first + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(r);
    }
  }
  for (auto& [n, fd] : fds)
    if (fd > 0) ::close(fd);
  // 3. Lengths as they were; files that did not exist go.
  for (auto& [n, f] : files) {
    const std::string p = host(f.name);
    if (f.length == kAbsent) {
      if (::unlink(p.c_str()) != 0 && errno != ENOENT) ok = false;
    } else if (::truncate(p.c_str(), static_cast<off_t>(f.length)) != 0 && errno != ENOENT) {
      ok = false;
    }
    if (restored) restored->push_back(p);
  }
  if (!ok) return JournalRecovery::kFailed;
  try {
    std::vector<std::string> paths;
    for (auto& [n, f] : files)
      if (f.length != kAbsent) paths.push_back(host(f.name));
    SyncAll(paths, {owner.dir});
  } catch (const RuntimeFailure&) {
    return JournalRecovery::kFailed;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return JournalRecovery::kFailed;
  try {
    SyncDirectory(DirectoryOf(path));
  } catch (const RuntimeFailure&) {
  }
  return JournalRecovery::kUndone;
}

// Renames a journal that cannot be played back to stem + ".JNL.BAD" (over
// an older one), where no open of the catalog looks for a journal.
JournalRecovery SetAside(const std::string& path) {
  if (::rename(path.c_str(), (path + ".BAD").c_str()) != 0) return JournalRecovery::kFailed;
  try {
    SyncDirectory(DirectoryOf(path));
  } catch (const RuntimeFailure&) {
  }
  return JournalRecovery::kSetAside;
}

// Deletes the originals a committed change renamed aside and was stopped
// before deleting: with no journal in the directory, no playback needs
// them (a journal is on disk before anything is renamed aside). A journal
// set aside as damaged keeps them too: they may be the only originals of
// its change. Only a process that ended inside a commit leaves them, so
// each directory is looked through once a run, not at every opening of a
// catalog.
void RemoveLeftAside(Jnl& jnl, const std::string& dir) {
  if (!jnl.lookedThrough.insert(dir).second) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> aside;
  bool journal = false;
  const std::string suffix = kAsideSuffix;
  auto endsWith = [](const std::string& name, const char* end) {
    const size_t n = std::strlen(end);
    return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, end) == 0;
  };
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (endsWith(name, ".JNL") || endsWith(name, ".JNL.BAD")) journal = true;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      aside.push_back(JoinPath(dir, name));
  }
  ::closedir(d);
  if (journal) return;
  for (const std::string& a : aside) ::unlink(a.c_str());
}

// Closes what the open transaction holds and forgets it (its change lock
// goes with it unless moved out before).
void Reset(Jnl& jnl) {
  Change& j = jnl.open;
  for (auto& [p, f] : j.files)
    if (f.readFd >= 0) ::close(f.readFd);
  if (j.fd >= 0) ::close(j.fd);
  j = Change{};
  jnl.depth = 0;
}

void NoteRestored(Jnl& jnl, const std::vector<std::string>& restored) {
  Restored& r = jnl.restored;
  ++r.generation;
  for (const std::string& p : restored) r.paths[p] = r.generation;
}

// Undoes the open transaction in this process. A journal that cannot be
// played back stays for the next open of the catalog, which tells.
void RollBack(Jnl& jnl) {
  Change& j = jnl.open;
  const std::string path = j.path;
  const Owner owner{j.dir, j.stem};
  const bool any = j.fd >= 0;
  std::vector<std::string> restored;
  if (any) {
    ::close(j.fd);
    j.fd = -1;
  }
  // Readers stay out until the files are as they were.
  const CatalogLock change = std::move(j.change);
  Reset(jnl);
  if (!any) return;
  (void)PlayBack(path, owner, &restored);
  NoteRestored(jnl, restored);
}

}  // namespace

std::string EncodeJournalHeader(uint64_t nonce, uint32_t version) {
  uint8_t h[kHeaderSize] = {};
  std::memcpy(h, kMagic, 8);
  Put64(h + 8, nonce);
  Put32(h + 16, version);
  Hash hash(0);
  hash.Add(h, 20);
  Put32(h + 20, uint32_t(hash.Value()));
  return std::string(reinterpret_cast<const char*>(h), kHeaderSize);
}

std::string EncodeJournalRecord(uint64_t nonce, uint32_t type, uint32_t number, uint64_t value,
                                std::string_view payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> rec(kRecordHead + n + kChecksumSize);
  Put32(rec.data(), type);
  Put32(rec.data() + 4, number);
  Put64(rec.data() + 8, value);
  Put32(rec.data() + 16, n);
  if (n) std::memcpy(rec.data() + kRecordHead, payload.data(), n);
  Hash hash(nonce);
  hash.Add(rec.data(), kRecordHead + n);
  Put64(rec.data() + kRecordHead + n, hash.Value());
  return std::string(reinterpret_cast<const char*>(rec.data()), rec.size());
}

std::string JournalPath(const FileSystem& fs, std::string_view stem) { return fs.HostPath(std::string(stem) + ".JNL"); }

namespace {

// How long a change waits for the readers of the moment (a zebdb export or
// check of the catalog) to finish.
constexpr double kChangeLockWaitSeconds = 10;

// Takes the change lock of the catalog `stem`: no reader reads its files
// while it is held. Where no lock can be made (a directory without write
// access) nothing is held, as no change can be made there either.
CatalogLock TakeChangeLock(const FileSystem& fs, std::string_view stem) {
  LockAttempt held = LockCatalogWaiting(CatalogLockPath(fs, stem), LockMode::kChange, kChangeLockWaitSeconds);
  if (held.status == LockStatus::kBusy)
    RaiseFailure(kErrPermissionDenied, "the catalog " + std::string(stem) + " is being read by " +
                                           DescribeLockHolder(held.holder) + "; try again when it has finished");
  return std::move(held.lock);
}

// Plays back the journal of `stem` when there is one; the caller holds the
// catalog's change lock.
JournalRecovery RecoverHeld(Jnl& jnl, const FileSystem& fs, std::string_view stem) {
  const std::string path = JournalPath(fs, stem);
  const Owner owner{DirectoryOf(path), std::string(stem)};
  if (!PathExists(path)) {
    RemoveLeftAside(jnl, owner.dir);
    return JournalRecovery::kNone;
  }
  std::vector<std::string> restored;
  JournalRecovery result = PlayBack(path, owner, &restored);
  NoteRestored(jnl, restored);
  // Damaged, or its playback failed: out of the way, so that the catalog
  // opens and saves again.
  if (result == JournalRecovery::kSetAside || result == JournalRecovery::kFailed) result = SetAside(path);
  return result;
}

}  // namespace

JournalRecovery RecoverJournal(const FileSystem& fs, std::string_view stem) {
  Jnl& jnl = *fs.journal().s_;
  const std::string path = JournalPath(fs, stem);
  if (jnl.depth > 0 && jnl.open.path == path) return JournalRecovery::kNone;  // our own, open
  if (!PathExists(path)) return RecoverHeld(jnl, fs, stem);
  const CatalogLock change = TakeChangeLock(fs, stem);
  return RecoverHeld(jnl, fs, stem);
}

Journal::Journal() : s_(std::make_unique<State>()) {}

Journal::~Journal() {
  // A transaction outlives its journal only in a program that is ending
  // anyway; what it held is let go.
  Reset(*s_);
}

JournalTransaction::JournalTransaction(const FileSystem& fs, std::string_view stem) : journal_(fs.journal()) {
  Jnl& jnl = *journal_.s_;
  const std::string path = JournalPath(fs, stem);
  if (jnl.depth > 0) {
    // A change of another catalog inside this one could not be undone or
    // kept on its own: the program never asks for that.
    const bool sameCatalog = jnl.open.path == path;
    assert(sameCatalog && "a transaction for another catalog inside an open one");
    if (!sameCatalog)
      RaiseFailure(kErrPathFileAccess, "a change of " + std::string(stem) + " inside the open change of " + jnl.open.stem);
    ++jnl.depth;
    return;
  }
  outer_ = true;
  jnl.depth = 1;
  Change& j = jnl.open;
  try {
    j.path = path;
    j.dir = DirectoryOf(j.path);
    j.stem = std::string(stem);
    j.change = TakeChangeLock(fs, stem);
    // A journal left by an interruption is played back before anything else
    // changes. One that cannot be fails this operation: set aside, it is
    // out of the way of the next; left in place (it could not be renamed),
    // of every one.
    if (PathExists(j.path)) {
      const JournalRecovery r = RecoverHeld(jnl, fs, stem);
      if (r == JournalRecovery::kSetAside)
        RaiseFailure(kErrDeviceIO, "the journal " + j.path + " could not be played back: set aside as " + j.path + ".BAD");
      if (r == JournalRecovery::kFailed) RaiseFailure(kErrDeviceIO, "the journal " + j.path + " could not be played back");
    }
  } catch (...) {
    Reset(jnl);
    throw;
  }
}

JournalTransaction::~JournalTransaction() {
  if (done_) return;
  Jnl& jnl = *journal_.s_;
  if (!outer_) {
    --jnl.depth;
    return;
  }
  RollBack(jnl);
}

void JournalTransaction::Commit() {
  Jnl& jnl = *journal_.s_;
  Change& j = jnl.open;
  if (done_) return;
  if (!outer_) {
    done_ = true;
    --jnl.depth;
    return;
  }
  if (j.fd >= 0) {
    // Every file touched goes to disk with the directories that name them,
    // then the journal goes.
    std::vector<std::string> paths;
    std::set<std::string> dirs;
    for (auto& [p, f] : j.files) {
      paths.push_back(p);
      dirs.insert(DirectoryOf(p));
    }
    SyncAll(paths, dirs);
    crash_point::CountWrite();
    if (::unlink(j.path.c_str()) != 0) JournalFail(j, errno, "delete of the journal");
    const std::vector<std::string> aside = j.aside;
    const std::string dir = DirectoryOf(j.path);
    Reset(jnl);
    done_ = true;
    try {
      SyncDirectory(dir);
    } catch (const RuntimeFailure&) {
      // The change is complete; a journal that comes back after a power
      // loss would undo it whole, never half.
    }
    // Only once the journal's deletion is on disk: a journal that came back
    // without the originals it names could not undo the change.
    for (const std::string& a : aside) {
      crash_point::CountWrite();
      ::unlink(a.c_str());
    }
    return;
  }
  Reset(jnl);
  done_ = true;
}

void Journal::BeforeOpen(const std::string& path, bool truncate) {
  if (s_->depth == 0) return;
  Change& j = s_->open;
  bool recorded = false;
  FileState& f = Touch(j, path, recorded);
  if (truncate && f.existed && !f.moved) {
    const std::string aside = path + kAsideSuffix, asideName = f.name + kAsideSuffix;
    ::unlink(aside.c_str());
    AppendRecord(j, kTypeMoved, f.number, 0, asideName.data(), uint32_t(asideName.size()));
    SyncJournal(j);
    crash_point::CountWrite();
    if (::rename(path.c_str(), aside.c_str()) != 0)
      RaiseFailure(ErrorFromErrno(errno), "journal rename of " + path + ": " + std::strerror(errno));
    f.moved = true;
    j.aside.push_back(aside);
    // The rename on disk before the replacement's create can be: a power
    // cut that kept the new file without it would leave no original.
    SyncDirectory(j.dir);
    return;
  }
  if (recorded) SyncJournal(j);
}

void Journal::BeforeWrite(const std::string& path, uint64_t offset, uint64_t length) {
  if (s_->depth == 0) return;
  Change& j = s_->open;
  bool recorded = false;
  FileState& f = Touch(j, path, recorded);
  bool saved = false;
  if (f.existed && !f.moved && offset < f.length) {
    // A write changes [offset, offset + length); a cut, everything after offset.
    const uint64_t end = length == 0 ? f.length : std::min(f.length, offset + length);
    if (end > offset) saved = SaveChunks(j, f, offset / kChunk, (end - 1) / kChunk);
  }
  if (recorded || saved) SyncJournal(j);
}

bool Journal::BeforeRemove(const std::string& path, bool moveAside) {
  if (s_->depth == 0) return false;
  Change& j = s_->open;
  bool recorded = false;
  FileState& f = Touch(j, path, recorded);
  if (!f.existed || f.moved) {
    if (recorded) SyncJournal(j);
    return false;
  }
  if (moveAside) {
    BeforeOpen(path, true);
    return true;
  }
  const bool saved = f.length > 0 && SaveChunks(j, f, 0, (f.length - 1) / kChunk);
  if (recorded || saved) SyncJournal(j);
  return false;
}

bool Journal::Active() const { return s_->depth > 0; }

bool Journal::KeyWaitAllowed() const { return s_->depth == 0 || s_->pauses > 0; }

JournalPause::JournalPause(const FileSystem& fs) : journal_(fs.journal()) { ++journal_.s_->pauses; }

JournalPause::~JournalPause() { --journal_.s_->pauses; }

uint64_t Journal::Generation() const { return s_->restored.generation; }

bool Journal::Stale(const std::string& path, uint64_t generation) const {
  const Restored& r = s_->restored;
  if (r.generation == generation) return false;
  auto it = r.paths.find(path);
  return it != r.paths.end() && it->second > generation;
}

namespace crash_point {

namespace {
// The kill point is the process's: a test sets it in a child it forks, and
// the child dies at its N-th write whichever of its FileSystems makes it.
long crashLimit = -1;  // -1: not read from the environment yet
long writesCounted = 0;
int crashSignal = SIGKILL;
}  // namespace

void CountWrite() {
  if (crashLimit < 0) {
    const char* v = std::getenv("ZEB_CRASH_AT_WRITE");
    crashLimit = v ? std::max(0L, std::atol(v)) : 0L;
  }
  ++writesCounted;
  if (crashLimit > 0 && writesCounted >= crashLimit) {
    ::kill(::getpid(), crashSignal);
    // A signal the program handles and lives through stops it as well.
    ::kill(::getpid(), SIGKILL);
  }
}

long WritesCounted() { return writesCounted; }

void SetCrashAtWrite(long n, int signal) {
  crashLimit = std::max(0L, n);
  crashSignal = signal;
  writesCounted = 0;
}

}  // namespace crash_point

}  // namespace zeb
