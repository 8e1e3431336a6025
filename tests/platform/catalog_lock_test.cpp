// Catalog locks between real processes: a forked child takes a lock and
// waits; the test process probes it, is refused, kills the child, and takes
// the lock.
#include "platform/catalog_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

// The names are used in failure messages only. The switch has no default, so a compiler that warns
// about unhandled enumerators can point here when a mode is added; "?" is left for a value outside
// the three.
const char* ModeName(LockMode m) {
  switch (m) {
    case LockMode::kExclusive: return "exclusive";
    case LockMode::kChange: return "change";
    case LockMode::kShared: return "shared";
  }
  return "?";
}

// A child process that holds a lock until it is told to let go (a byte on
// its pipe) or killed.
class Holder {
 public:
  // Returns only once the child has reported, so a test can probe the lock straight away. The
  // ready pipe carries the child's bytes to the test process and the go pipe carries the order to
  // let go. The lock is taken after the fork, so its holder is the child, and a refusal should
  // name the child's pid.
  Holder(const std::string& path, LockMode mode, bool execAfter = false) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) ADD_FAILURE() << "pipe";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      LockAttempt a = TryLockCatalog(path, mode);
      const char ok = a.status == LockStatus::kTaken ? 'y' : 'n';
      // The byte goes out before the exec, since nothing of this code runs after it. The exec
      // keeps the pid, so Kill() still ends the sleeping program; _exit(3) is reached only if the
      // exec fails.
      if (execAfter) {
        // The lock's descriptor is close-on-exec: the new program holds
        // nothing, though this process lives on.
        (void)!::write(ready[1], &ok, 1);
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(3);
      }
      (void)!::write(ready[1], &ok, 1);
      // Blocks until LetGo() sends its byte. It also returns once the write ends of the pipe are
      // all closed, so the child does not wait for ever if the test process dies.
      char c;
      (void)!::read(go[0], &c, 1);
      // Release comes before the second byte, so whoever reads that byte knows the lock is already
      // gone. _exit then skips the exit handlers and the flushing of output buffers copied from
      // the test process.
      a.lock.Release();
      (void)!::write(ready[1], &ok, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ready_ = ready[0];
    go_ = go[1];
    char c = 0;
    // The parent has closed its own copy of the write end, so a child that dies before reporting
    // makes this read return 0 instead of hanging, and taken_ is then false.
    taken_ = ::read(ready_, &c, 1) == 1 && c == 'y';
    // The ready byte was sent before the exec and nothing reports the exec itself, hence a fixed
    // pause of 100 ms.
    if (execAfter) ::usleep(100 * 1000);  // let the exec happen
  }
  // The test on pid_ matters: after Kill() or a failed fork it is -1, and kill(-1, ...) would
  // signal every process the user may signal. A child that has let go and exited still has to be
  // reaped here; until then its pid cannot be reused.
  ~Holder() {
    if (pid_ > 0) Kill();
    ::close(ready_);
    ::close(go_);
  }
  bool taken() const { return taken_; }
  pid_t pid() const { return pid_; }
  // Waits for the child's second byte, so on return the lock has been released. Call it once at
  // most, and not on an execAfter holder: a child that has exited no longer reads the pipe, and
  // the exec'd program never answers.
  void LetGo() {
    const char c = 'g';
    (void)!::write(go_, &c, 1);
    char r;
    (void)!::read(ready_, &r, 1);
  }
  // SIGKILL cannot be caught, so the child never runs its own Release(). Waiting for it means the
  // process has really ended, and its descriptors are closed, before the caller probes the lock
  // again.
  void Kill() {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1, go_ = -1;
  bool taken_ = false;
};

TEST(CatalogLock, TheLockFileIsTheStemInCapitalsBesideTheEntryFile) {
  struct Case { const char* dat; const char* lock; } cases[] = {
      {"/data/BOOKS.DAT", "/data/BOOKS.LCK"},
      {"/data/books.dat", "/data/BOOKS.LCK"},
      {"lists/Club.Dat", "lists/CLUB.LCK"},
      {"NEW.DAT", "NEW.LCK"},
      {"/a.b/x.DAT", "/a.b/X.LCK"},
  };
  for (const Case& c : cases) EXPECT_EQ(CatalogLockPathForEntryFile(c.dat), c.lock) << c.dat;

  test::TempDir d;
  d.MakeDir("lists");
  d.Write("lists/books.dat", "x");
  // The DOS-style name finds the lower-case directory "lists" on the host, while the lock's own
  // name is in capitals although the entry file is books.dat. Different spellings of a catalog
  // thus meet at one lock file.
  FileSystem fs(d.path(), test::DriveC(d));
  EXPECT_EQ(CatalogLockPath(fs, "LISTS\\BOOKS"), d.Host("lists/BOOKS.LCK"));
  EXPECT_EQ(CatalogLockPath(fs, "NEWCAT"), d.Host("NEWCAT.LCK"));  // no entry file yet
}

TEST(CatalogLock, ModesBetweenTwoProcesses) {
  // All nine pairs are covered and four are busy: kExclusive is refused only by kExclusive,
  // kShared only by kChange, and kChange by both kShared and kChange.
  struct Case { LockMode held, wanted; LockStatus expect; } cases[] = {
      // Writers exclude each other; a reader reads beside the writer, but
      // not while a change is under way, and a change waits for readers.
      {LockMode::kExclusive, LockMode::kExclusive, LockStatus::kBusy},
      {LockMode::kExclusive, LockMode::kShared, LockStatus::kTaken},
      {LockMode::kExclusive, LockMode::kChange, LockStatus::kTaken},
      {LockMode::kShared, LockMode::kExclusive, LockStatus::kTaken},
      {LockMode::kShared, LockMode::kShared, LockStatus::kTaken},
      {LockMode::kShared, LockMode::kChange, LockStatus::kBusy},
      {LockMode::kChange, LockMode::kShared, LockStatus::kBusy},
      {LockMode::kChange, LockMode::kChange, LockStatus::kBusy},
      {LockMode::kChange, LockMode::kExclusive, LockStatus::kTaken},
  };
  for (const Case& c : cases) {
    test::TempDir d;
    const std::string path = d.Host("BOOKS.LCK");
    // Declared after the TempDir, so it is destroyed first: the child is gone before its directory
    // is.
    Holder h(path, c.held);
    ASSERT_TRUE(h.taken());
    LockAttempt a = TryLockCatalog(path, c.wanted);
    EXPECT_EQ(a.status, c.expect) << ModeName(c.held) << " held, " << ModeName(c.wanted) << " wanted";
    if (c.expect == LockStatus::kBusy) {
      EXPECT_EQ(a.holder.pid, h.pid());
      EXPECT_FALSE(a.lock.held());
      LockHolder who;
      EXPECT_TRUE(CatalogLockHeld(path, c.wanted, &who));
      EXPECT_EQ(who.pid, h.pid());
    }
  }
}

TEST(CatalogLock, TheRefusalNamesTheHoldersProgram) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  Holder h(path, LockMode::kExclusive);
  ASSERT_TRUE(h.taken());
  LockAttempt a = TryLockCatalog(path, LockMode::kExclusive);
  ASSERT_EQ(a.status, LockStatus::kBusy);
  // A forked child runs this test program.
  char comm[64] = {};
  // Linux gives the process's name here, ending in a line feed that is stripped below before
  // comparing.
  FILE* f = std::fopen("/proc/self/comm", "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(std::fgets(comm, sizeof comm, f), nullptr);
  std::fclose(f);
  std::string self(comm);
  if (!self.empty() && self.back() == '\n') self.pop_back();
  EXPECT_EQ(a.holder.program, self);
  EXPECT_EQ(DescribeLockHolder(a.holder), "process " + std::to_string(h.pid()) + " (" + self + ")");
  // The description falls back by what is known: without a program name just the pid, without
  // either a general phrase.
  EXPECT_EQ(DescribeLockHolder(LockHolder{1234, ""}), "process 1234");
  EXPECT_EQ(DescribeLockHolder(LockHolder{}), "another process");
}

TEST(CatalogLock, TheLockDiesWithAKilledHolder) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  Holder h(path, LockMode::kExclusive);
  ASSERT_TRUE(h.taken());
  // Shows the lock was really refused beforehand, so the later success can only come from the
  // kill.
  ASSERT_EQ(TryLockCatalog(path, LockMode::kExclusive).status, LockStatus::kBusy);
  h.Kill();
  // The empty file the killed holder left is used, and goes with the lock.
  ASSERT_TRUE(d.Exists("BOOKS.LCK"));
  EXPECT_FALSE(CatalogLockHeld(path, LockMode::kExclusive, nullptr));
  LockAttempt a = TryLockCatalog(path, LockMode::kExclusive);
  EXPECT_EQ(a.status, LockStatus::kTaken);
  a.lock.Release();
  EXPECT_FALSE(d.Exists("BOOKS.LCK"));
}

TEST(CatalogLock, AProgramStartedByTheHolderHoldsNothing) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  Holder h(path, LockMode::kExclusive, /*execAfter=*/true);
  ASSERT_TRUE(h.taken());
  EXPECT_EQ(TryLockCatalog(path, LockMode::kExclusive).status, LockStatus::kTaken);
}

// Classic POSIX record locks belong to the process and would let the second attempt through; here
// it must be refused, with this process named as the holder.
TEST(CatalogLock, TwoLocksInOneProcessConflict) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  LockAttempt first = TryLockCatalog(path, LockMode::kExclusive);
  ASSERT_EQ(first.status, LockStatus::kTaken);
  LockAttempt second = TryLockCatalog(path, LockMode::kExclusive);
  EXPECT_EQ(second.status, LockStatus::kBusy);
  EXPECT_EQ(second.holder.pid, ::getpid());
  first.lock.Release();
  EXPECT_EQ(TryLockCatalog(path, LockMode::kExclusive).status, LockStatus::kTaken);
}

TEST(CatalogLock, TheLastHolderDeletesTheFile) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  LockAttempt a = TryLockCatalog(path, LockMode::kShared);
  LockAttempt b = TryLockCatalog(path, LockMode::kShared);
  ASSERT_EQ(a.status, LockStatus::kTaken);
  ASSERT_EQ(b.status, LockStatus::kTaken);
  a.lock.Release();
  EXPECT_TRUE(d.Exists("BOOKS.LCK")) << "deleted while another reader held it";
  EXPECT_EQ(TryLockCatalog(path, LockMode::kChange).status, LockStatus::kBusy);
  b.lock.Release();
  EXPECT_FALSE(d.Exists("BOOKS.LCK"));
  // A writer that lets go while a reader reads beside it leaves the file.
  {
    // The writer and the reader hold the lock file together, so deletion has to follow the last
    // release, whichever mode that is.
    LockAttempt w = TryLockCatalog(path, LockMode::kExclusive);
    LockAttempt r = TryLockCatalog(path, LockMode::kShared);
    ASSERT_EQ(r.status, LockStatus::kTaken);
    w.lock.Release();
    EXPECT_TRUE(d.Exists("BOOKS.LCK")) << "deleted while a reader held it";
    r.lock.Release();
    EXPECT_FALSE(d.Exists("BOOKS.LCK"));
  }
  // Moving a lock moves its holding: the moved-from one releases nothing.
  LockAttempt c = TryLockCatalog(path, LockMode::kChange);
  CatalogLock kept = std::move(c.lock);
  c.lock.Release();
  // A shared lock is refused only by a change lock, so busy here proves that the change lock lives
  // on in kept after c.lock was released.
  EXPECT_EQ(TryLockCatalog(path, LockMode::kShared).status, LockStatus::kBusy);
  kept.Release();
  EXPECT_FALSE(kept.held());
}

TEST(CatalogLock, WaitingTakesTheLockWhenTheHolderLetsGo) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  Holder h(path, LockMode::kChange);
  ASSERT_TRUE(h.taken());
  const auto start = std::chrono::steady_clock::now();
  // The limit is in seconds: 0.3 must mean at least 300 ms of waiting, measured on a clock that
  // does not jump when the system time is set.
  LockAttempt timedOut = LockCatalogWaiting(path, LockMode::kShared, 0.3);
  EXPECT_EQ(timedOut.status, LockStatus::kBusy);
  EXPECT_EQ(timedOut.holder.pid, h.pid());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // The holder lets go while we wait: we get it.
  pid_t releaser = ::fork();
  // A separate process does the killing because this one is blocked in the wait below. The holder
  // dies after about 200 ms; the 20 seconds are only an upper bound.
  if (releaser == 0) {
    ::usleep(200 * 1000);
    ::kill(h.pid(), SIGKILL);
    ::_exit(0);
  }
  LockAttempt a = LockCatalogWaiting(path, LockMode::kShared, 20);
  EXPECT_EQ(a.status, LockStatus::kTaken);
  int status;
  ::waitpid(releaser, &status, 0);
}

TEST(CatalogLock, AHolderThatLetsGoDeletesTheFile) {
  test::TempDir d;
  const std::string path = d.Host("BOOKS.LCK");
  Holder h(path, LockMode::kExclusive);
  ASSERT_TRUE(h.taken());
  h.LetGo();  // deletes the file
  EXPECT_FALSE(d.Exists("BOOKS.LCK"));
  LockAttempt a = TryLockCatalog(path, LockMode::kExclusive);
  EXPECT_EQ(a.status, LockStatus::kTaken);
  EXPECT_TRUE(d.Exists("BOOKS.LCK"));
}

TEST(CatalogLock, WhereNoLockFileCanBeMadeTheCatalogIsNotLockable) {
  test::TempDir d;
  LockAttempt a = TryLockCatalog(d.Host("missing/BOOKS.LCK"), LockMode::kExclusive);
  EXPECT_EQ(a.status, LockStatus::kNotLockable);
  EXPECT_EQ(a.error, ENOENT);
  EXPECT_FALSE(CatalogLockHeld(d.Host("missing/BOOKS.LCK"), LockMode::kShared, nullptr));
  // A lock file that is not a plain file (a directory, a symbolic link) is
  // never followed or used.
  d.MakeDir("BOOKS.LCK");
  EXPECT_EQ(TryLockCatalog(d.Host("BOOKS.LCK"), LockMode::kExclusive).status, LockStatus::kNotLockable);
  d.Write("target", "");
  // The target is an existing plain file, so following the link would have found something
  // lockable; the refusal is due to the link itself.
  ASSERT_EQ(::symlink(d.Host("target").c_str(), d.Host("CLUB.LCK").c_str()), 0);
  EXPECT_EQ(TryLockCatalog(d.Host("CLUB.LCK"), LockMode::kExclusive).status, LockStatus::kNotLockable);
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// A catalog open read only: its files read as read-only files, and nothing
// of it can be made, replaced, deleted or renamed; other catalogs are not
// touched by the rule.
TEST(ReadOnlyCatalog, ItsFilesCannotBeChanged) {
  test::TempDir d;
  FileSystem fs(d.path(), test::DriveC(d));
  for (const char* name : {"BOOKS.DAT", "BOOKS.SET", "BOOKSX01.NDX", "OTHER.DAT", "BOOKSXY1.NDX"}) d.Write(name, "abc");
  SetReadOnlyCatalog(CatalogLockPath(fs, "BOOKS"));
  // Names are judged without regard to case and whether or not the file exists: BOOKS.MEM was
  // never written. An index name needs two digits after the X, so BOOKSXY1.NDX stays free, and so
  // does BOOKSX01 with another extension.
  struct Case { const char* name; bool guarded; } cases[] = {
      {"BOOKS.DAT", true}, {"books.set", true}, {"BOOKS.MEM", true}, {"BOOKS.JNL", true},
      {"BOOKSX01.NDX", true}, {"BOOKSX21.NDX", true}, {"BOOKSXY1.NDX", false}, {"OTHER.DAT", false},
      {"BOOK.DAT", false}, {"BOOKSX01.DAT", false}, {"BOOKS.DBF", false}, {"BOOKS.DOC", false},
      {"BOOKS.DAT~jnl", true}, {"BOOKSX02.NDX~jnl", true}, {"BOOKS.JNL.BAD", true},
  };
  for (const Case& c : cases) EXPECT_EQ(InReadOnlyCatalog(fs.HostPath(c.name)), c.guarded) << c.name;
  EXPECT_FALSE(InReadOnlyCatalog(d.Host("sub/BOOKS.DAT")));  // another directory's BOOKS

  HostFile f;
  // Asking for kReadWrite does not fail on a guarded file; the refusal comes at the first write or
  // truncation. The creating modes below are refused at the open itself.
  f.Open(fs, "BOOKS.DAT", HostFile::Mode::kReadWrite);  // opens, for reading
  EXPECT_FALSE(f.writable());
  const char byte = 'x';
  EXPECT_THROW(f.WriteAt(0, &byte, 1), RuntimeFailure);
  EXPECT_THROW(f.Truncate(0), RuntimeFailure);
  f.Close();
  // Gives 0 when nothing is thrown, so an action that wrongly succeeds shows up as a mismatch with
  // the expected error.
  const auto errorOf = [](const std::function<void()>& act) {
    try {
      act();
    } catch (const RuntimeFailure& e) {
      return e.error();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { f.Open(fs, "BOOKS.MEM", HostFile::Mode::kReadWriteCreate); }), kErrPermissionDenied);
  EXPECT_EQ(errorOf([&] { f.Open(fs, "BOOKS.SET", HostFile::Mode::kCreateTruncate); }), kErrPermissionDenied);
  EXPECT_EQ(errorOf([&] { fs.DeleteFile("BOOKSX01.NDX"); }), kErrPermissionDenied);
  EXPECT_EQ(errorOf([&] { fs.RenameFile("BOOKS.SET", "BOOKS.OLD"); }), kErrPermissionDenied);
  // The rule covers both ends of a rename: above, the source belongs to the catalog; here, only
  // the new name does.
  EXPECT_EQ(errorOf([&] { fs.RenameFile("OTHER.DAT", "BOOKS.MCR"); }), kErrPermissionDenied);
  // The refusals must come before any effect: no empty BOOKS.MEM left behind, and BOOKS.SET not
  // truncated.
  EXPECT_FALSE(d.Exists("BOOKS.MEM"));
  EXPECT_EQ(d.Read("BOOKS.SET"), "abc");
  // Another catalog is written as ever.
  f.Open(fs, "OTHER.DAT", HostFile::Mode::kReadWrite);
  f.WriteAt(0, &byte, 1);
  f.Close();
  EXPECT_EQ(d.Read("OTHER.DAT"), "xbc");
  // This call ends the rule for BOOKS, so the deletion below goes through; if it were still
  // guarded, the exception would fail the test.
  SetReadOnlyCatalog("");
  EXPECT_FALSE(InReadOnlyCatalog(fs.HostPath("BOOKS.DAT")));
  fs.DeleteFile("BOOKS.DAT");
}

}  // namespace
}  // namespace zeb
