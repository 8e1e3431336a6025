// Catalog locks: one writer per catalog, or any number of readers.
//
// ZEB was a single-user program that took no locks. Two copies of it on one
// catalog (two terminals, two machines on one network share) overwrote each
// other's entries, index keys and journal without a word, so the program now
// locks every catalog it has open, and the exchange tool locks what it reads
// or makes:
//
//  - exclusive: a writer. ZEB holds it for as long as a catalog is open;
//    a copy, an import, a deletion or a recovery holds it on its target.
//    Writers exclude each other;
//  - change: held by the writer for as long as one change of the catalog's
//    files is under way (a journaled change, a journal's playback): between
//    two changes every file of the catalog is whole;
//  - shared: a reader that must see the catalog whole (an export, a check).
//    Readers share, and they exclude a change, not the writer: a reader
//    reads a catalog that a ZEB has open between two of its changes, and a
//    change waits for the readers of the moment to finish.
//
// The locks are open-file-description fcntl locks (F_OFD_SETLK): the kernel
// (or the network file system's lock service) holds them, not the presence
// of a file, so they die with the process however it ends (a kill, a crash,
// a power cut) and never go stale. They belong to an open file description,
// not to a process: two locks taken in one process conflict as two processes
// would, and the descriptor is close-on-exec, so a program ZEB starts (the
// DOS shell, the viewer, the archiver) holds nothing.
//
// The lock file. Every change that replaces a catalog file (the sort, a copy,
// the journal's renames aside) gives the .DAT a new inode, and a lock lives
// on an inode, so the .DAT cannot carry it; a catalog that does not exist yet
// (the target of an import or a copy) must be lockable too. A catalog's lock
// therefore lives on a file of its own beside the entry file: the stem of the
// entry file's host name, its ASCII letters in capitals, with ".LCK"
// (books.dat and BOOKS.DAT: BOOKS.LCK). One spelling only, so that two
// spellings of a new name cannot give two lock files. It is empty; only its
// lock ranges mean anything:
//
//   OFFSET         LENGTH  DESCRIPTION
//   0              1       the writer's lock: write lock = exclusive
//   1 + pid        1       read lock of each holder at an offset made from its
//                          process id, so that a prober can name a holder
//                          (F_OFD_GETLK reports l_pid = -1 for OFD locks, but
//                          it does report the conflicting lock's l_start)
//   1 + 2^23       1       the change lock: write lock = a change under way,
//                          read lock = shared (a reader)
//
// The file is made when a lock is taken and deleted when the last holder lets
// go (a holder deletes it only while it could lock the whole file for itself,
// so while no one else holds any byte of it). A taker
// checks after locking that the name still leads to the inode it locked, and
// starts again when it does not, so a deletion never lets two holders in. A
// file left by a killed process is empty and harmless: the next holder uses
// it and deletes it. Nothing else in a catalog's directory changes: the lock
// file is no catalog file, listed, copied, archived or journaled.
//
// A directory where the lock file cannot be made (read-only media, no write
// permission) cannot take a journal either, so no change can happen there:
// such a catalog is reported as not lockable and may be read unlocked.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

class FileSystem;

enum class LockMode { kShared, kExclusive, kChange };

// The process that holds a lock, as far as a prober can tell.
struct LockHolder {
  int pid = 0;           // 0: unknown (another machine's process, or a holder
                         // caught between taking the lock and naming itself)
  std::string program;   // from /proc/<pid>/comm where it can be read, else ""
};

// "process 1234 (zeb)", "process 1234", or "another process" when the pid is
// unknown.
std::string DescribeLockHolder(const LockHolder& holder);

// A lock held, released by its destructor or Release(). Move-only.
class CatalogLock {
 public:
  CatalogLock() = default;
  ~CatalogLock() { Release(); }
  CatalogLock(CatalogLock&& other) noexcept;
  CatalogLock& operator=(CatalogLock&& other) noexcept;
  CatalogLock(const CatalogLock&) = delete;
  CatalogLock& operator=(const CatalogLock&) = delete;

  [[nodiscard]] bool held() const { return fd_ >= 0; }
  LockMode mode() const { return mode_; }
  // The host path of the lock file ("" when nothing is held).
  const std::string& path() const { return path_; }
  // Lets go; deletes the lock file when no one else holds it.
  void Release() noexcept;

 private:
  friend struct LockTaker;
  int fd_ = -1;
  LockMode mode_ = LockMode::kExclusive;
  std::string path_;
};

// What an attempt to lock found.
enum class LockStatus {
  kTaken,        // `lock` holds it
  kBusy,         // another holder has it: see `holder`
  kNotLockable,  // the lock file cannot be made or locked here (a read-only
                 // directory, a missing directory, no lock service): `error`
                 // holds the errno; no writer can change the catalog there
};

struct LockAttempt {
  LockStatus status = LockStatus::kNotLockable;
  CatalogLock lock;    // held when status is kTaken
  LockHolder holder;   // when status is kBusy
  int error = 0;       // errno when status is kNotLockable
};

// Takes the lock on `lockPath` now, or says who has it.
[[nodiscard]] LockAttempt TryLockCatalog(const std::string& lockPath, LockMode mode);
// The same, waiting up to `seconds` for a holder to let go (polling in
// growing sleeps, from 5 ms up to 100 ms, never spinning).
[[nodiscard]] LockAttempt LockCatalogWaiting(const std::string& lockPath, LockMode mode, double seconds);

// Without taking anything: whether another open file description holds the
// lock in a way that keeps `mode` out, and who. False when the lock file does
// not exist or cannot be opened.
[[nodiscard]] bool CatalogLockHeld(const std::string& lockPath, LockMode mode, LockHolder* holder);

// The lock file of the catalog whose entry file is the host path `datPath`
// (lists/books.dat: lists/BOOKS.LCK). The entry file need not exist.
std::string CatalogLockPathForEntryFile(const std::string& datPath);
// The lock file of the catalog `stem` (a DOS name with drive and directory).
std::string CatalogLockPath(const FileSystem& fs, std::string_view stem);

// A catalog opened read only (another process holds it): while one is set,
// the file layer treats that catalog's files (stem.DAT, .SET, .MEM, .MCR,
// its journal and the files the journal renames aside, and its indexes: the
// stem padded with "X" to 8 characters, its last two the line number,
// ".NDX") as read-only files; report output named after the catalog
// (BOOKS.DBF) is no catalog file and is written as ever:
// an open for writing opens them for reading, and creating, replacing,
// deleting, renaming or writing them raises 70 (permission denied). The
// catalog is named by its lock file's path; "" sets none.
void SetReadOnlyCatalog(const std::string& lockPath);
const std::string& ReadOnlyCatalog();
// Whether the host path is a file of the read-only catalog.
[[nodiscard]] bool InReadOnlyCatalog(const std::string& hostPath);

}  // namespace zeb
