/*
 * Intercepts the process's file calls to log what happens to one directory, then replays the log
 * into contents a power cut could leave. The extern "C" functions at the end reach the C library
 * through Real and log into the one Recorder that R returns, under its mutex. StartDiskRecording
 * must run before the files of interest are opened, because descriptors are matched to files at
 * open time. EncodeRecording and DecodeRecording carry a finished log between processes, and
 * StateAfterCut works on it alone, without the disk or the Recorder.
 */
#include "crash/power_cut.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>

namespace zeb::test {

namespace {

constexpr uint32_t kTheDirectory = ~uint32_t{0};  // a descriptor of the directory itself
constexpr uint64_t kPage = 4096;

// Files are followed by number, not name: a rename moves the number to another key of live, so
// writes before and after it belong to one file. The names and contents in rec stay as they were
// at the start, since the replay begins from them.
struct Recorder {
  std::mutex m;
  bool on = false;
  std::string dir;
  std::map<int, uint32_t> fds;             // open descriptors of the directory's files
  std::map<std::string, uint32_t> live;    // the names as they are now
  // Counts from 1, which leaves 0 for Open to mean that a path has no number.
  uint32_t next = 1;
  DiskRecording rec;
};

Recorder& R() {
  // Built on the first call, since static initializers elsewhere may open files before a global
  // here would be constructed.
  static Recorder r;
  return r;
}

// The name in the recorded directory that `path` is, or "" when it is
// none (another directory, the directory itself).
std::string NameIn(const Recorder& r, const char* path) {
  // Compares text only, so a path must be spelled with the same prefix as dir. With dir "/t/db",
  // "/t/db/A" gives "A", while "/t/db/sub/A" is cut to "/t/db/sub" and gives "".
  if (!path) return {};
  const std::string p = path;
  const size_t cut = p.find_last_of('/');
  if (cut == std::string::npos || p.compare(0, cut, r.dir) != 0 || cut != r.dir.size()) return {};
  return p.substr(cut + 1);
}

template <class F>
F Real(const char* name) {
  // RTLD_NEXT searches past the object holding this code; calling the function by its plain name
  // would reach the wrapper again and recurse.
  void* f = ::dlsym(RTLD_NEXT, name);
  if (!f) {
    std::fprintf(stderr, "power cut recorder: no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(f);
}

using OpenFn = int (*)(const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using FtruncateFn = int (*)(int, off_t);
using TruncateFn = int (*)(const char*, off_t);
using RenameFn = int (*)(const char*, const char*);
using UnlinkFn = int (*)(const char*);
using SyncFn = int (*)(int);
using CloseFn = int (*)(int);

int Open(OpenFn real, const char* path, int flags, mode_t mode) {
  Recorder& r = R();
  // O_TMPFILE shares a bit with O_DIRECTORY on Linux, so all its bits are compared; a bare & would
  // also turn away opens of the directory.
  if (!r.on || (flags & O_TMPFILE) == O_TMPFILE) return real(path, flags, mode);
  // Held across the real call, as in rename and unlink, so that the log lists these operations in
  // the order they took effect.
  std::unique_lock lock(r.m);
  const std::string name = NameIn(r, path);
  const bool isDirectory = path && r.dir == path;
  const bool existed = !name.empty() && r.live.count(name);
  const int fd = real(path, flags, mode);
  if (fd < 0) return fd;
  if (isDirectory) {
    r.fds[fd] = kTheDirectory;
  } else if (!name.empty()) {
    uint32_t file = 0;
    if (existed) {
      file = r.live[name];
      if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) r.rec.ops.push_back({DiskOp::kTruncate, file, 0, {}, {}, {}});
    } else if (flags & O_CREAT) {
      file = r.next++;
      r.live[name] = file;
      r.rec.ops.push_back({DiskOp::kCreate, file, 0, name, {}, {}});
    }
    if (file) r.fds[fd] = file;
  }
  return fd;
}

void NoteWrite(int fd, const void* buf, ssize_t n, uint64_t at) {
  Recorder& r = R();
  std::unique_lock lock(r.m);
  auto it = r.fds.find(fd);
  if (it == r.fds.end() || it->second == kTheDirectory || n <= 0) return;
  // The bytes are copied now, since the caller may reuse its buffer once the write returns.
  r.rec.ops.push_back({DiskOp::kWrite, it->second, at, {}, {}, std::string(static_cast<const char*>(buf), size_t(n))});
}

int Sync(SyncFn real, int fd) {
  Recorder& r = R();
  const int result = real(fd);
  // A failed sync guarantees nothing; logging it would make SyncedAt count earlier operations as
  // being on disk.
  if (!r.on || result != 0) return result;
  std::unique_lock lock(r.m);
  auto it = r.fds.find(fd);
  if (it == r.fds.end()) return result;
  if (it->second == kTheDirectory) r.rec.ops.push_back({DiskOp::kSyncDirectory, 0, 0, {}, {}, {}});
  else r.rec.ops.push_back({DiskOp::kSyncFile, it->second, 0, {}, {}, {}});
  return result;
}

}  // namespace

void StartDiskRecording(const std::string& dir) {
  Recorder& r = R();
  std::unique_lock lock(r.m);
  r.dir = dir;
  r.fds.clear();
  r.live.clear();
  r.rec = DiskRecording{};
  r.next = 1;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_symlink() || !e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const uint32_t file = r.next++;
    const std::string name = e.path().filename().string();
    r.live[name] = file;
    r.rec.names[name] = file;
    r.rec.contents[file] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Set last: the loop above opens files with the lock held, and with recording on, Open could try
  // to take the same non-recursive mutex again. A running recording must therefore be stopped
  // before a new one starts.
  r.on = true;
}

DiskRecording StopDiskRecording() {
  Recorder& r = R();
  std::unique_lock lock(r.m);
  r.on = false;
  r.fds.clear();
  return std::move(r.rec);
}

// ---------------------------------------------------------------- as bytes

namespace {
void Put(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
// The length goes first, so the text may hold any bytes: "ab" takes 10, eight for the count 2 and
// then the letters.
void Put(std::string& out, const std::string& s) {
  Put(out, uint64_t(s.size()));
  out += s;
}
// Holds a reference, so the string must outlive the Reader. Reads must follow the order of the Put
// calls in EncodeRecording, as nothing in the bytes tells one field from another.
struct Reader {
  const std::string& in;
  size_t at = 0;
  uint64_t Number() {
    if (at + 8 > in.size()) throw std::runtime_error("recording cut short");
    uint64_t v;
    std::memcpy(&v, in.data() + at, 8);
    at += 8;
    return v;
  }
  std::string Text() {
    const uint64_t n = Number();
    if (at + n > in.size()) throw std::runtime_error("recording cut short");
    std::string s = in.substr(at, n);
    at += n;
    return s;
  }
};
}  // namespace

std::string EncodeRecording(const DiskRecording& r) {
  std::string out;
  Put(out, uint64_t(r.names.size()));
  for (const auto& [name, file] : r.names) {
    Put(out, name);
    Put(out, file);
  }
  Put(out, uint64_t(r.contents.size()));
  for (const auto& [file, bytes] : r.contents) {
    Put(out, file);
    Put(out, bytes);
  }
  Put(out, uint64_t(r.ops.size()));
  for (const DiskOp& op : r.ops) {
    Put(out, uint64_t(op.kind));
    Put(out, op.file);
    Put(out, op.offset);
    Put(out, op.name);
    Put(out, op.to);
    Put(out, op.bytes);
  }
  return out;
}

DiskRecording DecodeRecording(const std::string& bytes) {
  DiskRecording r;
  Reader in{bytes};
  for (uint64_t n = in.Number(); n > 0; --n) {
    std::string name = in.Text();
    r.names[name] = uint32_t(in.Number());
  }
  for (uint64_t n = in.Number(); n > 0; --n) {
    // Read in its own statement: since C++17 the right side of an assignment is evaluated first,
    // so a merged line would take the text before the number.
    const uint32_t file = uint32_t(in.Number());
    r.contents[file] = in.Text();
  }
  for (uint64_t n = in.Number(); n > 0; --n) {
    DiskOp op;
    op.kind = DiskOp::Kind(in.Number());
    op.file = uint32_t(in.Number());
    op.offset = in.Number();
    op.name = in.Text();
    op.to = in.Text();
    op.bytes = in.Text();
    r.ops.push_back(std::move(op));
  }
  return r;
}

// ---------------------------------------------------------------- states

std::vector<bool> SyncedAt(const DiskRecording& r, size_t cut) {
  cut = std::min(cut, r.ops.size());
  std::vector<bool> synced(cut, false);
  // Walking back from the cut: what the latest sync of each kind covers.
  bool directorySynced = false;
  std::map<uint32_t, bool> fileSynced;
  // For create, write, file sync, write on one file and a cut of 4, the result is false, true,
  // false, false: the sync does not cover the create, and the last write comes after it. Sync
  // entries themselves stay false.
  for (size_t i = cut; i-- > 0;) {
    const DiskOp& op = r.ops[i];
    if (op.kind == DiskOp::kSyncDirectory) directorySynced = true;
    else if (op.kind == DiskOp::kSyncFile) fileSynced[op.file] = true;
    else if (op.IsDirectory()) synced[i] = directorySynced;
    else if (op.IsData()) synced[i] = fileSynced[op.file];
  }
  return synced;
}

DiskState StateAfterCut(const DiskRecording& r, size_t cut, const std::function<Fate(size_t op)>& fate,
                        uint64_t seed) {
  cut = std::min(cut, r.ops.size());
  const std::vector<bool> synced = SyncedAt(r, cut);
  std::map<std::string, uint32_t> names = r.names;
  std::map<uint32_t, std::string> contents = r.contents;
  // Drawn from only for kPartly writes, once per page piece, so the same seed with the same fates
  // gives the same state.
  std::mt19937_64 pages(seed);
  auto put = [&](std::string& file, uint64_t at, const char* p, uint64_t n) {
    // A write past the present end fills the gap with zeros, which is how a lost earlier write
    // shows up in a longer file.
    if (file.size() < at + n) file.resize(static_cast<size_t>(at + n), '\0');
    std::memcpy(file.data() + at, p, static_cast<size_t>(n));
  };
  for (size_t i = 0; i < cut; ++i) {
    const DiskOp& op = r.ops[i];
    if (op.kind == DiskOp::kSyncFile || op.kind == DiskOp::kSyncDirectory) continue;
    // The caller is asked only about operations without a covering sync, by their index in ops.
    // kPartly matters to writes alone; other kinds then take effect in full.
    const Fate f = synced[i] ? Fate::kKept : fate(i);
    if (f == Fate::kLost) continue;
    switch (op.kind) {
      case DiskOp::kCreate:
        names[op.name] = op.file;
        // If the create is lost, later writes still gather under the number, but no name leads to
        // them and they drop out of the result.
        contents.try_emplace(op.file);
        break;
      case DiskOp::kRename:
        // The name may be absent because its create or an earlier rename was lost. The number is
        // copied before the erase, which invalidates the iterator.
        if (auto it = names.find(op.name); it != names.end()) {
          const uint32_t file = it->second;
          names.erase(it);
          names[op.to] = file;
        }
        break;
      case DiskOp::kUnlink: names.erase(op.name); break;
      case DiskOp::kTruncate: contents[op.file].resize(static_cast<size_t>(op.offset), '\0'); break;
      case DiskOp::kWrite: {
        std::string& file = contents[op.file];
        if (f == Fate::kKept) {
          put(file, op.offset, op.bytes.data(), op.bytes.size());
          break;
        }
        // Page by page, each kept or not.
        uint64_t at = op.offset;
        const uint64_t end = op.offset + op.bytes.size();
        while (at < end) {
          // Pieces end at page boundaries of the file, not of the write: 4000 bytes at 5000 split
          // into 5000 to 8192 and 8192 to 9000, each with its own draw.
          const uint64_t to = std::min(end, (at / kPage + 1) * kPage);
          if (pages() & 1) put(file, at, op.bytes.data() + (at - op.offset), to - at);
          at = to;
        }
        break;
      }
      case DiskOp::kSyncFile:
      case DiskOp::kSyncDirectory: break;  // passed over above
    }
  }
  DiskState out;
  for (const auto& [name, file] : names) out[name] = contents[file];
  return out;
}

}  // namespace zeb::test

// ---------------------------------------------------------------- the host's calls

using namespace zeb::test;

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  static const OpenFn real = Real<OpenFn>("open");
  return Open(real, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  static const OpenFn real = Real<OpenFn>("open64");
  return Open(real, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static const WriteFn real = Real<WriteFn>("write");
  const ssize_t done = real(fd, buf, n);
  if (R().on && done > 0) {
    // The start is worked back from the position after the write, which also suits O_APPEND: 100
    // bytes ending at 612 began at 512. On a pipe lseek gives -1 and nothing is logged.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= done) NoteWrite(fd, buf, done, uint64_t(end - done));
  }
  return done;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static const PwriteFn real = Real<PwriteFn>("pwrite");
  const ssize_t done = real(fd, buf, n, at);
  if (R().on && done > 0) NoteWrite(fd, buf, done, uint64_t(at));
  return done;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  static const PwriteFn real = Real<PwriteFn>("pwrite64");
  const ssize_t done = real(fd, buf, n, at);
  if (R().on && done > 0) NoteWrite(fd, buf, done, uint64_t(at));
  return done;
}

int ftruncate(int fd, off_t length) {
  static const FtruncateFn real = Real<FtruncateFn>("ftruncate");
  const int result = real(fd, length);
  Recorder& r = R();
  if (!r.on || result != 0) return result;
  std::unique_lock lock(r.m);
  auto it = r.fds.find(fd);
  if (it != r.fds.end() && it->second != kTheDirectory)
    r.rec.ops.push_back({DiskOp::kTruncate, it->second, uint64_t(length), {}, {}, {}});
  return result;
}

int truncate(const char* path, off_t length) {
  static const TruncateFn real = Real<TruncateFn>("truncate");
  const int result = real(path, length);
  Recorder& r = R();
  if (!r.on || result != 0) return result;
  std::unique_lock lock(r.m);
  // There is no descriptor here, so the number comes from the current names instead of fds.
  const std::string name = NameIn(r, path);
  if (auto it = r.live.find(name); !name.empty() && it != r.live.end())
    r.rec.ops.push_back({DiskOp::kTruncate, it->second, uint64_t(length), {}, {}, {}});
  return result;
}

int rename(const char* from, const char* to) {
  static const RenameFn real = Real<RenameFn>("rename");
  Recorder& r = R();
  if (!r.on) return real(from, to);
  std::unique_lock lock(r.m);
  const int result = real(from, to);
  if (result != 0) return result;
  const std::string a = NameIn(r, from), b = NameIn(r, to);
  if (a.empty() || b.empty()) return result;
  if (auto it = r.live.find(a); it != r.live.end()) {
    const uint32_t file = it->second;
    r.live.erase(it);
    // Replaces the number of a file that already had this name. Descriptors open on that file keep
    // the old number, so their writes stay apart from the renamed file.
    r.live[b] = file;
  }
  r.rec.ops.push_back({DiskOp::kRename, 0, 0, a, b, {}});
  return result;
}

int unlink(const char* path) {
  static const UnlinkFn real = Real<UnlinkFn>("unlink");
  Recorder& r = R();
  if (!r.on) return real(path);
  std::unique_lock lock(r.m);
  const int result = real(path);
  const std::string name = NameIn(r, path);
  if (result != 0 || name.empty()) return result;
  // With the name forgotten, a later creating open gives it a fresh number, and the old bytes
  // cannot appear in the new file.
  r.live.erase(name);
  r.rec.ops.push_back({DiskOp::kUnlink, 0, 0, name, {}, {}});
  return result;
}

int fsync(int fd) {
  static const SyncFn real = Real<SyncFn>("fsync");
  return Sync(real, fd);
}

int fdatasync(int fd) {
  static const SyncFn real = Real<SyncFn>("fdatasync");
  return Sync(real, fd);
}

int close(int fd) {
  static const CloseFn real = Real<CloseFn>("close");
  Recorder& r = R();
  if (r.on) {
    std::unique_lock lock(r.m);
    // Erased before the real close, because the system may hand the same number to another
    // thread's open at once, and a later erase would remove that new entry.
    r.fds.erase(fd);
  }
  return real(fd);
}

}  // extern "C"
