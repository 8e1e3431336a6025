#include "platform/journal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "platform/catalog_names.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::DriveC;
using test::TempDir;

std::string Pattern(size_t n, char seed) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = char(seed + (i * 7 + i / 251) % 26);
  return s;
}

// What the catalog directory holds: name -> bytes.
std::map<std::string, std::string> Snapshot(const TempDir& d, const FileSystem& fs) {
  std::map<std::string, std::string> out;
  for (const std::string& name : fs.FindFiles("*.*")) out[name] = d.Read(name);
  return out;
}

// The differences of two snapshots, by name ("" when they are equal).
std::string Diff(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end()) out += name + " only on the left; ";
    else if (it->second != bytes) out += name + " differs (" + std::to_string(bytes.size()) + " / " + std::to_string(it->second.size()) + " bytes); ";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + " only on the right; ";
  return out;
}

// An operation touching every kind of change: writes in place across a
// large file (several chunks), an append, a cut, a file created, a file
// replaced, a file deleted, a record file written in batches.
void Operation(const FileSystem& fs) {
  HostFile big;
  big.Open(fs, "BOOKS.DAT", HostFile::Mode::kReadWrite);
  for (uint64_t at = 100; at < 700 * 1024; at += 90 * 1024) big.WriteAt(at, "CHANGED", 7);
  big.Close();
  HostFile memo;
  memo.Open(fs, "BOOKS.MEM", HostFile::Mode::kReadWriteCreate);
  const std::string more = Pattern(3000, 'a');
  memo.Append(more.data(), more.size());
  memo.Close();
  HostFile set;
  set.Open(fs, "BOOKS.SET", HostFile::Mode::kReadWrite);
  set.Truncate(10);
  set.Close();
  HostFile fresh;
  fresh.Open(fs, "BOOKSX01.NDX", HostFile::Mode::kCreateTruncate);
  fresh.WriteAt(0, "new index", 9);
  fresh.Close();
  HostFile replaced;
  replaced.Open(fs, "BOOKSX02.NDX", HostFile::Mode::kCreateTruncate);
  replaced.WriteAt(0, "rebuilt", 7);
  replaced.Close();
  ASSERT_NO_THROW(fs.DeleteFile("BOOKS.MCR"));
  RecordFile rf;
  rf.Open(fs, "BOOKS.DAT", 100);
  rf.SetWriteBatching(true);
  std::string rec(100, 'R');
  for (int r = 2000; r < 2100; ++r) rf.Write(r, rec.data());
  rf.SetWriteBatching(false);
  rf.Close();
}

void MakeCatalog(const TempDir& d) {
  d.Write("BOOKS.DAT", Pattern(1024 * 1024 + 17, 'A'));
  d.Write("BOOKS.MEM", Pattern(5000, 'k'));
  d.Write("BOOKS.SET", Pattern(608, 'S'));
  d.Write("BOOKSX02.NDX", Pattern(4096, 'n'));
  d.Write("BOOKS.MCR", Pattern(1200, 'm'));
}

TEST(Journal, CommitLeavesTheChangesAndNoJournal) {
  TempDir d;
  MakeCatalog(d);
  FileSystem fs(d.path(), DriveC(d));
  TempDir plain;
  MakeCatalog(plain);
  FileSystem plainFs(plain.path(), DriveC(plain));
  Operation(plainFs);  // the same operation without a journal
  {
    JournalTransaction tx(fs, "BOOKS");
    Operation(fs);
    EXPECT_TRUE(d.Exists("BOOKS.JNL"));
    tx.Commit();
  }
  EXPECT_FALSE(d.Exists("BOOKS.JNL"));
  EXPECT_FALSE(d.Exists("BOOKSX02.NDX~jnl"));
  EXPECT_EQ(Diff(Snapshot(d, fs), Snapshot(plain, plainFs)), "");
  EXPECT_EQ(RecoverJournal(fs, "BOOKS"), JournalRecovery::kNone);
}

TEST(Journal, AFailureInsideUndoesEverythingAndStaleHandlesWriteNothing) {
  TempDir d;
  MakeCatalog(d);
  FileSystem fs(d.path(), DriveC(d));
  const auto before = Snapshot(d, fs);
  RecordFile stale;
  try {
    JournalTransaction tx(fs, "BOOKS");
    Operation(fs);
    stale.Open(fs, "BOOKS.SET", 10);
    stale.SetWriteBatching(true);
    std::string rec(10, 'Z');
    stale.Write(1, rec.data());
    RaiseFailure(kErrDiskFull, "full");
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.error(), kErrDiskFull);
  }
  stale.Close();  // its batch belongs to the undone change
  EXPECT_EQ(Diff(Snapshot(d, fs), before), "");
  EXPECT_FALSE(d.Exists("BOOKS.JNL"));
}

TEST(Journal, NestedTransactionsCommitWithTheOuterOne) {
  TempDir d;
  MakeCatalog(d);
  FileSystem fs(d.path(), DriveC(d));
  const auto before = Snapshot(d, fs);
  try {
    JournalTransaction outer(fs, "BOOKS");
    {
      JournalTransaction inner(fs, "BOOKS");
      Operation(fs);
      inner.Commit();
    }
    EXPECT_TRUE(d.Exists("BOOKS.JNL"));
    RaiseFailure(kErrDeviceIO, "later");
  } catch (const RuntimeFailure&) {
  }
  EXPECT_EQ(Diff(Snapshot(d, fs), before), "");
}

// A transaction for another catalog inside an open one is a fault of the
// program: an assert in a debug build, a failure 75 otherwise, which leaves
// the outer change open and undoable as it was.
TEST(Journal, ATransactionForAnotherCatalogInsideOneIsAnError) {
  TempDir d;
  MakeCatalog(d);
  d.Write("OTHER.DAT", Pattern(2000, 'o'));
  FileSystem fs(d.path(), DriveC(d));
  const auto before = Snapshot(d, fs);
#ifdef NDEBUG
  try {
    JournalTransaction outer(fs, "BOOKS");
    Operation(fs);
    try {
      JournalTransaction inner(fs, "OTHER");
      ADD_FAILURE() << "nested a transaction for another catalog";
    } catch (const RuntimeFailure& f) {
      EXPECT_EQ(f.error(), kErrPathFileAccess);
    }
    EXPECT_TRUE(fs.journal().Active());
    EXPECT_FALSE(d.Exists("OTHER.JNL"));
    RaiseFailure(kErrDeviceIO, "later");
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.error(), kErrDeviceIO);
  }
  EXPECT_FALSE(fs.journal().Active());
  EXPECT_EQ(Diff(Snapshot(d, fs), before), "");
#else
  EXPECT_DEATH(
      {
        JournalTransaction outer(fs, "BOOKS");
        JournalTransaction inner(fs, "OTHER");
      },
      "another catalog");
#endif
}

// Leaving by anything but a return undoes the change: the program's end
// (an exception that is no std::exception) as much as a failure.
TEST(Journal, LeavingTheBodyByAnyExceptionUndoesTheChange) {
  struct Leave {};
  for (int kind = 0; kind < 3; ++kind) {
    TempDir d;
    MakeCatalog(d);
    FileSystem fs(d.path(), DriveC(d));
    const auto before = Snapshot(d, fs);
    try {
      RunJournaled(fs, "BOOKS", [&] {
        Operation(fs);
        if (kind == 0) throw Leave{};
        if (kind == 1) throw 7;
        RaiseFailure(kErrDiskFull, "full");
      });
      ADD_FAILURE() << "the body returned";
    } catch (...) {
    }
    EXPECT_EQ(Diff(Snapshot(d, fs), before), "") << "kind " << kind;
    EXPECT_FALSE(d.Exists("BOOKS.JNL")) << "kind " << kind;
    EXPECT_FALSE(fs.journal().Active());
  }
}

// Each FileSystem has a journal of its own: a transaction open in one
// neither covers the files another opens nor stops it opening its own.
TEST(Journal, EachFileSystemHasItsOwnJournal) {
  TempDir a, b;
  MakeCatalog(a);
  MakeCatalog(b);
  FileSystem fsA(a.path(), DriveC(a)), fsB(b.path(), DriveC(b));
  const auto beforeA = Snapshot(a, fsA);
  TempDir plain;
  MakeCatalog(plain);
  FileSystem plainFs(plain.path(), DriveC(plain));
  Operation(plainFs);
  try {
    JournalTransaction txA(fsA, "BOOKS");
    EXPECT_FALSE(fsB.journal().Active());
    {
      JournalTransaction txB(fsB, "BOOKS");  // no nesting: another journal
      Operation(fsB);
      EXPECT_TRUE(b.Exists("BOOKS.JNL"));
      txB.Commit();
    }
    Operation(fsA);
    RaiseFailure(kErrDeviceIO, "later");
  } catch (const RuntimeFailure&) {
  }
  EXPECT_EQ(Diff(Snapshot(a, fsA), beforeA), "");
  EXPECT_EQ(Diff(Snapshot(b, fsB), Snapshot(plain, plainFs)), "");
  EXPECT_FALSE(b.Exists("BOOKS.JNL"));
}

TEST(Journal, TornOrForeignJournalsAreDiscarded) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", "ZEBJNL"},
      {"not a journal", Pattern(200, 'x')},
  };
  for (const Case& c : cases) {
    TempDir d;
    MakeCatalog(d);
    FileSystem fs(d.path(), DriveC(d));
    const auto before = Snapshot(d, fs);
    d.Write("BOOKS.JNL", c.bytes);
    EXPECT_EQ(RecoverJournal(fs, "BOOKS"), JournalRecovery::kDiscarded) << c.what;
    EXPECT_FALSE(d.Exists("BOOKS.JNL")) << c.what;
    auto after = Snapshot(d, fs);
    EXPECT_EQ(Diff(after, before), "") << c.what;
  }
}

// Kills a child process before each of its writes in turn; after each kill
// the recovered catalog is exactly as before the operation or as after it.
TEST(Journal, KilledAtEveryWriteTheCatalogIsBeforeOrAfter) {
  TempDir ref;
  MakeCatalog(ref);
  FileSystem refFs(ref.path(), DriveC(ref));
  const auto before = Snapshot(ref, refFs);
  Operation(refFs);
  const auto after = Snapshot(ref, refFs);
  int killed = 0;
  for (long n = 1; n < 400; ++n) {
    TempDir d;
    MakeCatalog(d);
    FileSystem fs(d.path(), DriveC(d));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      crash_point::SetCrashAtWrite(n);
      try {
        JournalTransaction tx(fs, "BOOKS");
        Operation(fs);
        tx.Commit();
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(wasKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "write " << n;
    const JournalRecovery r = RecoverJournal(fs, "BOOKS");
    ASSERT_NE(r, JournalRecovery::kFailed) << "write " << n;
    const auto now = Snapshot(d, fs);
    EXPECT_TRUE(now == before || now == after) << "killed before write " << n << ": " << Diff(now, before) << " / " << Diff(now, after);
    EXPECT_FALSE(d.Exists("BOOKS.JNL"));
    if (!wasKilled) {
      EXPECT_EQ(Diff(now, after), "");
      break;
    }
    ++killed;
  }
  EXPECT_GT(killed, 10);
}

// A full disk (a file size limit here): a batched write that fails keeps
// its records, reads them back, raises disk full (61), and the failure
// inside a transaction leaves the catalog as it was.
TEST(Journal, AFullDiskKeepsTheBatchAndUndoesTheChange) {
  TempDir d;
  MakeCatalog(d);
  FileSystem fs(d.path(), DriveC(d));
  const auto before = Snapshot(d, fs);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    lim.rlim_cur = lim.rlim_max = 1100 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    int code = 0;
    try {
      JournalTransaction tx(fs, "BOOKS");
      RecordFile rf;
      rf.Open(fs, "BOOKS.DAT", 100);
      rf.SetWriteBatching(true);
      std::string rec(100, 'F');
      for (int r = 10000; r < 11500; ++r) rf.Write(r, rec.data());
      try {
        rf.Flush();
        code = 10;  // the write did not fail
      } catch (const RuntimeFailure& f) {
        if (f.error() != kErrDiskFull) code = 11;
      }
      std::string back(100, ' ');
      rf.Read(11499, back.data());
      if (back != rec) code = 12;  // the batch was dropped
      if (code == 0) RaiseFailure(kErrDiskFull, "full");
      tx.Commit();
    } catch (const RuntimeFailure&) {
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Diff(Snapshot(d, fs), before), "");
}

// The journal's own failures carry the error the host gave, as the file
// layer's do: a journal that cannot be created for want of a file handle is
// "too many files" (67), not a device error; one that cannot be written
// for want of room is disk full (61).
TEST(Journal, ItsOwnFailuresCarryTheHostsErrorNumber) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  const struct {
    const char* name;
    int want;
    std::function<void()> limit;  // in the child, before the first change
  } cases[] = {
      {"no file handle left", kErrTooManyFiles,
       [] {
         const int next = ::dup(0);  // the lowest free descriptor
         ::close(next);
         rlimit lim{};
         lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(next);
         ::setrlimit(RLIMIT_NOFILE, &lim);
       }},
      {"no room", kErrDiskFull,
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         rlimit lim{};
         lim.rlim_cur = lim.rlim_max = 10;  // not even the journal's header
         ::setrlimit(RLIMIT_FSIZE, &lim);
       }},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime checks the exception's type through a pipe
    // of its own, which a process without a free descriptor cannot make:
    // the descriptor case runs in the plain build only.
    if (c.want == kErrTooManyFiles) continue;
#endif
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        JournalTransaction tx(fs, "BOOKS");
        c.limit();
        HostFile f;
        f.Open(fs, "BOOKS.MEM", HostFile::Mode::kCreateTruncate);
        code = 100;  // the change went ahead without its journal
      } catch (const RuntimeFailure& e) {
        code = e.error();
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.want) << c.name;
  }
  EXPECT_FALSE(d.Exists("BOOKS.MEM"));
}

// A change of BOOKS changes BOOKS's files alone: reaching another file
// (another catalog's, the settings, one in another directory) fails the
// change (75) before the file is touched, and the change is undone.
TEST(Journal, AChangeReachingAnotherFileFailsAndIsUndone) {
  for (const char* other : {"SRC.DAT", "QUILSTON.SET", "SUB\\BOOKS.DAT", "BOOKS.DBF"}) {
    TempDir d;
    MakeCatalog(d);
    d.MakeDir("SUB");
    d.Write("SRC.DAT", "src");
    d.Write("QUILSTON.SET", "settings");
    d.Write("SUB/BOOKS.DAT", "sub");
    d.Write("BOOKS.DBF", "dbf");
    FileSystem fs(d.path(), DriveC(d));
    const auto before = Snapshot(d, fs);
    const std::string sub = d.Read("SUB/BOOKS.DAT");
    int error = 0;
    try {
      JournalTransaction tx(fs, "BOOKS");
      HostFile mine;
      mine.Open(fs, "BOOKS.DAT", HostFile::Mode::kReadWrite);
      mine.WriteAt(0, "CHANGED", 7);
      HostFile theirs;
      theirs.Open(fs, other, HostFile::Mode::kReadWrite);
      theirs.WriteAt(0, "CHANGED", 7);
      tx.Commit();
    } catch (const RuntimeFailure& f) {
      error = f.error();
    }
    EXPECT_EQ(error, kErrPathFileAccess) << other;
    EXPECT_EQ(Diff(Snapshot(d, fs), before), "") << other;
    EXPECT_EQ(d.Read("SUB/BOOKS.DAT"), sub) << other;
    EXPECT_FALSE(d.Exists("BOOKS.JNL")) << other;
  }
}

// The files a journal may name: the catalog's own, by the index naming,
// in any case and in either spelling of a CP437 letter; nothing else.
TEST(CatalogNames, TheFilesOfACatalogAreItsOwnAndNoOthers) {
  const struct {
    const char* stem;
    const char* hostName;
    bool own;
  } cases[] = {
      {"BOOKS", "BOOKS.DAT", true},
      {"BOOKS", "books.set", true},
      {"BOOKS", "Books.Mem", true},
      {"BOOKS", "BOOKS.MCR", true},
      {"BOOKS", "BOOKSX01.NDX", true},
      {"BOOKS", "BOOKSX21.NDX", true},
      {"C:\\LISTS\\BOOKS", "BOOKSX03.NDX", true},
      {"MAILLIST", "MAILLI02.NDX", true},
      {"MAILLIST", "MAILLIST.DAT", true},
      {"B\x9A" "CHER", "B\xC3\x9C" "CHER.DAT", true},  // \xC3\x9C: U with diaeresis in UTF-8
      {"B\x9A" "CHER", "B\x9A" "CHER.SET", true},       // as an older program wrote it
      {"BOOKS", "BOOKSX22.NDX", false},
      {"BOOKS", "BOOKSX00.NDX", false},
      {"BOOKS", "BOOKS.JNL", false},
      {"BOOKS", "BOOKS.DBF", false},
      {"BOOKS", "BOOKS.DAT~jnl", false},
      {"BOOKS", "SRC.DAT", false},
      {"BOOKS", "SRCXXX01.NDX", false},
      {"BOOKS", "QUILSTON.SET", false},
      {"BOOKS", "../BOOKS.DAT", false},
      {"BOOKS", "SUB/BOOKS.DAT", false},
      {"BOOKS", "", false},
      {"MAILLIST", "MAILLIST01.NDX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCatalogFileName(c.stem, c.hostName), c.own) << c.stem << " " << c.hostName;
  EXPECT_EQ(CatalogIndexName("C:\\LISTS\\BOOKS", 7), "C:\\LISTS\\BOOKSX07");
  EXPECT_EQ(CatalogIndexName("CATALOG", 12), "CATALO12");
}

}  // namespace
}  // namespace zeb
