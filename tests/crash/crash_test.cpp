// Kill points: each catalog change is run in a child process that is
// stopped (as by kill -9) before its N-th file write, for write points
// across the whole change; the catalog is then opened again (its journal
// played back) and must equal its state before the change or after it,
// byte for byte, with sound indexes and a sort chain through every entry.
// A full disk (a file size limit) must end the change with error 61 and
// leave the same choice of states.
//
// The short form tries every point of a change of up to 64 writes and 48
// spread over a longer one; ZEB_CRASH_SWEEP=all tries every one
// (scripts/crash_sweep.sh). A SIGTERM stops each change part-way once more.
//
// Power cuts: each change is recorded under the file layer (power_cut.h)
// and the disk states a cut can leave at points across it are built and
// opened; each must be the catalog before or after, byte for byte.
//
// Journals that do not belong to their catalog (crafted: reaching outside
// it, no regular file, a copied folder's) are set aside and change nothing.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/router.h"
#include "crash/power_cut.h"
#include "dbase/dbase_kit.h"
#include "exchange/catalog_exchange.h"
#include "entry/entry.h"
#include "files/files.h"
#include "files/transfer_fixture.h"
#include "index/index.h"
#include "shell/main_screen.h"
#include "macro/macros.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "support/catalog_program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
using test::TempDir;
namespace keys = test::keys;
using Files = std::map<std::string, std::string>;
using test::DiskOp;
using test::DiskRecording;
using test::DiskState;
using test::Fate;
using test::SyncedAt;
using test::StateAfterCut;
using test::StartDiskRecording;
using test::StopDiskRecording;
using test::EncodeRecording;
using test::DecodeRecording;

// The template's entries: 300, or ZEB_CRASH_ENTRIES (the long sweep's
// larger catalog, whose changes write in more batches).
int Entries() {
  const char* v = std::getenv("ZEB_CRASH_ENTRIES");
  const int n = v ? std::atoi(v) : 0;
  return n >= 50 ? n : 300;
}
const char* const kStems[] = {"BOOKS", "SRC", "CUST"};

// The catalogs' files (the settings file, written at every start, and the
// empty lock file a killed holder leaves, aside).
Files Snapshot(const TempDir& d, const FileSystem& fs) {
  Files out;
  for (const std::string& name : fs.FindFiles("*.*"))
    if (name != "QUILSTON.SET" && !name.ends_with(".LCK")) out[name] = d.Read(name);
  return out;
}

void Restore(const TempDir& d, const FileSystem& fs, const Files& files) {
  for (const std::string& name : fs.FindFiles("*.*")) fs.DeleteFile(name);
  for (const auto& [name, bytes] : files) d.Write(name, bytes);
}

std::string Diff(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end()) out += name + " gone; ";
    else if (it->second != bytes) out += name + " differs; ";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + " new; ";
  return out;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

void WriteSettings(const TempDir& d) {
  // QUILSTON.SET: record 2 names BOOKS, record 29 turns beeps on.
  std::string bytes(29 * 42, '\0');
  const std::string name = Padded("BOOKS", 40) + test::Int16Bytes(2);
  bytes.replace(42, name.size(), name);
  bytes.replace(28 * 42, 2, test::Int16Bytes(1));
  d.Write("QUILSTON.SET", bytes);
}

void RunFileUtility(HeadlessSession& s, int mode) { test::RunFl(s, mode); }

// Puts `text` into line `line` of the form, blanks after it.
void TypeLine(Program& prog, int line, const std::string& text) {
  FormCells& cells = prog.State<FormCells>();
  const int width = prog.store.LineWidth(line);
  for (int k = 1; k <= width; ++k)
    cells.Set(line, k, static_cast<unsigned char>(k <= static_cast<int>(text.size()) ? text[size_t(k - 1)] : ' '));
}

struct Op {
  const char* name;
  std::function<void(HeadlessSession&)> run;
};

const std::vector<Op>& Ops() {
  static const std::vector<Op> ops = {
      {"save a new entry",
       [](HeadlessSession& s) {
         test::RunOnCatalog(s, [](Program& prog) {
           FormCells& cells = prog.State<FormCells>();
           const std::string name = "Newman", city = "Aachen";
           for (size_t k = 0; k < name.size(); ++k) cells.Set(1, int(k) + 1, static_cast<unsigned char>(name[k]));
           for (size_t k = 0; k < city.size(); ++k) cells.Set(2, int(k) + 1, static_cast<unsigned char>(city[k]));
           (void)SaveEntry(prog);
         });
       }},
      {"save an edited entry",
       [](HeadlessSession& s) {
         test::RunOnCatalog(s, [](Program& prog) {
           // Entry 5 gets a new name (its index key and its place in the
           // chain sorted on names move) and a new city.
           (void)LoadEntry(prog, 5);
           prog.state.Activity = Activity::kEdit;
           TypeLine(prog, 1, "Aardvark");
           TypeLine(prog, 2, "Zwolle");
           (void)SaveEntry(prog);
         });
       }},
      {"memo save",
       [](HeadlessSession& s) {
         s.Type("A memo line").Press(keys::Esc);
         test::RunOnCatalog(s, [](Program& prog) {
           prog.store.SetCurrentEntry(3);
           MemoCommand(prog);
         });
       }},
      {"macro save",
       [](HeadlessSession& s) {
         s.Type("Hello").Press(keys::Down).Type("World").Press(keys::Esc);
         test::RunOnCatalog(s, [](Program& prog) { MacroEditor(prog, 7, 0); });
       }},
      {"make new indexes",
       [](HeadlessSession& s) {
         s.Type("Y");
         test::RunOnCatalog(s, [](Program& prog) { (void)MakeNewIndexes(prog); });
       }},
      {"sort",
       [](HeadlessSession& s) {
         s.Type("B").Press(keys::F(6)).Press(keys::Enter);
         test::RunOnCatalog(s, [](Program& prog) {
           (void)SortModule(prog, 7, 0);  // the menu is a run: the key loop drives it
           (void)MainLoop(prog);
         });
       }},
      {"eliminate deleted entries",
       [](HeadlessSession& s) {
         s.Type("Y").Press(keys::Enter);
         test::RunOnCatalog(s, [](Program& prog) {
           // What the shell does next is not what this looks at: the files are.
           const CommandOutcome done =
               EliminateDeletedEntries(prog, prog.store.LineWidths(), prog.store.RecordLength(), prog.state.CatalogName);
           // The closing message waits for its key in the key loop.
           if (!done.Restarts()) (void)MainLoop(prog);
         });
       }},
      {"reserve space",
       [](HeadlessSession& s) {
         s.Type("25").Press(keys::Enter);
         test::RunOnCatalog(s, [](Program& prog) { ReserveSpace(prog); });
       }},
      {"erase index",
       [](HeadlessSession& s) {
         s.Press(keys::F(9)).Type("b");
         test::RunOnCatalog(s, [](Program& prog) {
           (void)SortModule(prog, 7, 0);  // the menu is a run: the key loop drives it
           (void)MainLoop(prog);
         });
       }},
      {"catalog copy",
       [](HeadlessSession& s) {
         // SRC (listed second) into BOOKS (listed first), then F6.
         s.Press(keys::Down).Press(keys::Enter).Press(keys::Enter).Press(keys::F(6));
         RunFileUtility(s, kModeCopySource);
       }},
      {"dBase import",
       [](HeadlessSession& s) {
         s.Press(keys::Enter).Press(keys::F(6));
         RunFileUtility(s, kModeDbaseImport);
       }},
      {"delete a catalog",
       [](HeadlessSession& s) {
         // BOOKS, listed first, with its memo and index files.
         s.Press(keys::Enter).Type("y");
         RunFileUtility(s, kModeDeleteCatalog);
       }},
      {"zebdb import",
       [](HeadlessSession& s) {
         // A new catalog beside the others from the template's IMPORT.CSV,
         // as `zebdb import IMPORT.CSV IMPORTED` makes it.
         zebdb::ImportOptions options;
         options.header = true;
         try {
           (void)zebdb::ImportFile(s.dir().Host("IMPORT.CSV"), "IMPORT.CSV",
                                  zebdb::NewCatalogLocation("IMPORTED", s.dir().path()), options,
                                  [](const std::string&) {});
         } catch (const zebdb::ToolError& e) {
           // The failure it reports, as the file layer's error where it is one.
           RaiseFailure(std::string(e.what()).find("disk full") != std::string::npos ? kErrDiskFull : kErrDeviceIO,
                        e.what());
         }
       }},
  };
  return ops;
}

// The template: BOOKS with Entries() entries (every tenth deleted), lines A and B
// indexed, built, and sorted on A; SRC with 40 entries; CUST.DBF.
Files MakeTemplate() {
  HeadlessSession s;
  WriteSettings(s.dir());
  std::vector<std::vector<std::string>> books, src;
  const int entries = Entries();
  for (int n = 1; n <= entries; ++n)
    books.push_back({"Name" + std::to_string((n * 37) % 101), "City" + std::to_string(n % 17), "Note " + std::to_string(n)});
  for (int n = 1; n <= 40; ++n) src.push_back({"Src" + std::to_string(n), "Town" + std::to_string(n % 5), "x"});
  test::WriteCatalogFiles(s.dir(), "BOOKS", {12, 10, 20}, {"NAME", "CITY", "NOTE"}, {3, 3, 2}, books);
  test::WriteCatalogFiles(s.dir(), "SRC", {12, 10, 20}, {"NAME", "CITY", "NOTE"}, {2, 2, 2}, src);
  {
    CatalogStore store;
    store.OpenEntryFile(s.platform().files(), "BOOKS");
    for (int n = 10; n <= entries; n += 10) {
      store.ReadEntry(n);
      store.SetStatus(kStatusDeleted);
      store.WriteEntry(n);
    }
  }
  std::vector<std::vector<std::string>> cust;
  for (int n = 1; n <= 60; ++n) cust.push_back({"Cust" + std::to_string(n), "Place" + std::to_string(n % 9)});
  s.dir().Write("CUST.DBF", test::BuildDbf({{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}}, cust));
  s.Type("Y");
  test::RunOnCatalog(s, [](Program& prog) { (void)MakeNewIndexes(prog); });
  s.Type("A").Press(keys::F(6)).Press(keys::Enter);
  test::RunOnCatalog(s, [](Program& prog) {
    (void)SortModule(prog, 7, 0);  // the menu is a run: the key loop drives it
    (void)MainLoop(prog);
  });
  // Names changed since the indexes were made (as after an interrupted
  // rebuild of old), so that Make new indexes has work to do; and the memo
  // file every catalog has.
  {
    CatalogStore store;
    store.OpenEntryFile(s.platform().files(), "BOOKS");
    for (int n = 7; n <= entries; n += 50) {
      store.ReadEntry(n);
      store.SetLineText(1, "Renamed" + std::to_string(n));
      store.WriteEntry(n);
    }
  }
  s.dir().Write("BOOKS.MEM", "");
  // What zebdb import reads: entry numbers, a deleted entry and memos.
  s.dir().Write("IMPORT.CSV",
                "entry,deleted,Name,City,memo\r\n1,no,Ada,London,\"first\nsecond\"\r\n2,yes,Bob,Paris,\r\n"
                "4,no,Cy,Rome,third\r\n,no,Di,Oslo,\r\n");
  return Snapshot(s.dir(), s.platform().files());
}

// What is wrong with the catalogs as they stand ("" when nothing).
std::string Problems(const FileSystem& fs) {
  std::string out;
  // Nothing of the journal's stays behind: no journal, no original set aside.
  for (const auto& e : std::filesystem::directory_iterator(fs.HostPath("QUILSTON.SET").substr(0, fs.HostPath("QUILSTON.SET").rfind('/')))) {
    const std::string name = e.path().filename().string();
    if (name.ends_with("~jnl") || name.ends_with(".JNL") || name.ends_with(".IMPORTING"))
      out += name + " left behind; ";
  }
  for (const std::string& name : fs.FindFiles("*.NDX")) {
    std::vector<std::string> problems;
    const int status = CheckIndexFile(fs, name.substr(0, name.size() - 4), problems);
    if (status != 0 || !problems.empty()) out += name + " fails its check; ";
  }
  for (const char* stem : kStems) {
    if (!fs.Exists(std::string(stem) + ".DAT") || !fs.Exists(std::string(stem) + ".SET")) continue;
    CatalogStore store;
    store.OpenEntryFile(fs, stem);
    RecordFile set;
    set.Open(fs, std::string(stem) + ".SET", 16);
    uint8_t r26[16] = {};
    set.Read(26, r26);
    if (DecodeReal4(r26) != 1) continue;
    // The chain: from the first entry to the one that links to itself,
    // through every saved entry once.
    const int count = static_cast<int>(store.EntryCount());
    std::set<int> seen;
    int n = static_cast<int>(DecodeReal4(r26 + 8));
    while (n >= 1 && n <= count && !seen.count(n)) {
      seen.insert(n);
      store.ReadEntry(n);
      const int next = static_cast<int>(store.Next());
      if (next == n) break;
      n = next;
    }
    for (int e = 1; e <= count; ++e) {
      store.ReadEntry(e);
      if (store.StatusValue() == kStatusSaved && !seen.count(e)) {
        out += std::string(stem) + "'s chain misses entry " + std::to_string(e) + "; ";
        break;
      }
    }
  }
  return out;
}

struct Child {
  bool killed = false;
  int signal = 0;
  int exitCode = -1;
  long writes = 0;
};

// Runs an operation in a child process: stopped by `signal` before write
// `crashAt` (0: never), with a file size limit of `sizeLimit` bytes (0: none).
Child RunChild(HeadlessSession& s, const Op& op, long crashAt, long sizeLimit, int signal = SIGKILL) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (sizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{};
      lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(sizeLimit);
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    crash_point::SetCrashAtWrite(crashAt, signal);
    int code = 0;
    try {
      op.run(s);
    } catch (const RuntimeFailure& f) {
      code = f.error();
    } catch (...) {
      code = 99;
    }
    const long writes = crash_point::WritesCounted();
    (void)!::write(fds[1], &writes, sizeof writes);
    ::_exit(code);
  }
  ::close(fds[1]);
  Child c;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) c.signal = WTERMSIG(status);
  c.killed = c.signal == signal;
  if (WIFEXITED(status)) c.exitCode = WEXITSTATUS(status);
  if (::read(fds[0], &c.writes, sizeof c.writes) != sizeof c.writes) c.writes = -1;
  ::close(fds[0]);
  return c;
}

// Plays back what an interruption left, as the next start does.
void Reopen(const FileSystem& fs) {
  UndoInterruptedImports(fs, "BOOKS");
  for (const char* stem : kStems) EXPECT_NE(RecoverJournal(fs, stem), JournalRecovery::kFailed) << stem;
}

// Every write point of a change of up to 64 writes; for a longer one, 48
// points spread evenly from the first write to the last. ZEB_CRASH_SWEEP=all
// takes every point of every change.
std::vector<long> KillPoints(long total) {
  std::vector<long> points;
  const char* sweep = std::getenv("ZEB_CRASH_SWEEP");
  const bool all = sweep && std::string(sweep) == "all";
  if (all || total <= 64) {
    for (long n = 1; n <= total; ++n) points.push_back(n);
  } else {
    constexpr long kSpread = 48;
    for (long k = 0; k < kSpread; ++k) points.push_back(1 + k * (total - 1) / (kSpread - 1));
  }
  return points;
}

// An operation run from the state `start` in a fresh directory as RunChild
// runs it, and what the next start finds: the catalogs' files once any
// journal is played back, and their problems.
struct Outcome {
  Child child;
  Files files;
  std::string problems;
};
Outcome RunFrom(const Files& start, const Op& op, long crashAt, long sizeLimit = 0, int signal = SIGKILL) {
  HeadlessSession s;
  const FileSystem& fs = s.platform().files();
  Restore(s.dir(), fs, start);
  WriteSettings(s.dir());
  Outcome o;
  o.child = RunChild(s, op, crashAt, sizeLimit, signal);
  Reopen(fs);
  o.files = Snapshot(s.dir(), fs);
  o.problems = Problems(fs);
  return o;
}

TEST(CrashSweep, EveryChangeIsWholeAtEveryKillPoint) {
  const Files start = MakeTemplate();
  for (const Op& op : Ops()) {
    const Outcome whole = RunFrom(start, op, 0);
    ASSERT_EQ(whole.child.exitCode, 0) << op.name;
    const Files& after = whole.files;
    if (Diff(after, start).empty()) {
      ADD_FAILURE() << op.name << " changed nothing";
      continue;
    }
    EXPECT_EQ(whole.problems, "") << op.name << " (uninterrupted)";
    const long writes = whole.child.writes;
    ASSERT_GT(writes, 0) << op.name;
    int killedBefore = 0, killedAfter = 0;
    for (long n : KillPoints(writes)) {
      const Outcome o = RunFrom(start, op, n);
      ASSERT_TRUE(o.child.killed || o.child.exitCode == 0) << op.name << " at write " << n << ": exit " << o.child.exitCode;
      const bool isBefore = o.files == start, isAfter = o.files == after;
      EXPECT_TRUE(isBefore || isAfter) << op.name << ", killed before write " << n << " of " << writes << ": "
                                       << Diff(start, o.files) << "/ " << Diff(after, o.files);
      EXPECT_EQ(o.problems, "") << op.name << ", killed before write " << n;
      killedBefore += isBefore;
      killedAfter += isAfter;
    }
    EXPECT_GT(killedBefore, 0) << op.name;
    std::printf("%s: %ld writes, %d kill points gave the state before, %d the state after\n", op.name, writes,
                killedBefore, killedAfter);
  }
}

TEST(CrashSweep, ASigtermPartWayLeavesEachChangeWhole) {
  const Files start = MakeTemplate();
  for (const Op& op : Ops()) {
    const Outcome whole = RunFrom(start, op, 0);
    ASSERT_EQ(whole.child.exitCode, 0) << op.name;
    // A third and two thirds of the way through the change.
    for (long n : {1 + whole.child.writes / 3, 1 + 2 * whole.child.writes / 3}) {
      const Outcome o = RunFrom(start, op, n, 0, SIGTERM);
      EXPECT_EQ(o.child.signal, SIGTERM) << op.name << " at write " << n;
      EXPECT_TRUE(o.files == start || o.files == whole.files)
          << op.name << ", SIGTERM before write " << n << ": " << Diff(start, o.files) << "/ " << Diff(whole.files, o.files);
      EXPECT_EQ(o.problems, "") << op.name << ", SIGTERM before write " << n;
    }
  }
}

TEST(CrashSweep, AFullDiskEndsEachChangeWithDiskFullAndNothingHalfDone) {
  const Files start = MakeTemplate();
  size_t largest = 0;
  for (const auto& [name, bytes] : start) largest = std::max(largest, bytes.size());
  int diskFull = 0;
  for (const Op& op : Ops()) {
    const Outcome whole = RunFrom(start, op, 0);
    ASSERT_EQ(whole.child.exitCode, 0) << op.name;
    // Room for the files as they are, not for a journal holding one of them.
    const Outcome o = RunFrom(start, op, 0, static_cast<long>(largest) + 16);
    EXPECT_TRUE(o.child.exitCode == 0 || o.child.exitCode == kErrDiskFull) << op.name << ": exit " << o.child.exitCode;
    EXPECT_TRUE(o.files == start || o.files == whole.files)
        << op.name << ": " << Diff(start, o.files) << "/ " << Diff(whole.files, o.files);
    EXPECT_EQ(o.problems, "") << op.name;
    diskFull += o.child.exitCode == kErrDiskFull;
  }
  EXPECT_GT(diskFull, 0) << "no change met the full disk";
  std::printf("%d changes ended with a full disk\n", diskFull);
}

// A full disk met part-way, where a layer between the file and the screen
// turned the failure into a status: a save whose second index cannot be
// covered once the entry file and the first index are, an index build whose
// pages do not fit (the kit's disk-full status), a deletion whose journal
// record does not fit (the delete's error number). It must reach the error
// trap as 61 and undo the change, not end as an index error or a success
// that kept part of it.
TEST(CrashSweep, AFullDiskMetPartWayUndoesTheChangeAndReportsIt) {
  // The size limits below are fitted to the suite's catalog of 300 entries
  // (where each change meets the limit part-way); on the long sweep's larger
  // catalog the same limits fall elsewhere, so the case is the suite's.
  if (Entries() != 300) GTEST_SKIP() << "limits fitted to the 300-entry catalog";
  const Files start = MakeTemplate();
  const long entries = static_cast<long>(start.at("BOOKS.DAT").size());
  const long index = static_cast<long>(start.at("BOOKSX01.NDX").size());
  const struct {
    const char* op;
    long sizeLimit;
  } cases[] = {
      {"save a new entry", entries + index + 1024},
      {"save an edited entry", entries + index + 1024},
      {"make new indexes", index / 2},
      {"erase index", 100},
      {"delete a catalog", 300},
  };
  for (const auto& c : cases) {
    const Op* op = nullptr;
    for (const Op& o : Ops())
      if (std::string(o.name) == c.op) op = &o;
    ASSERT_NE(op, nullptr) << c.op;
    const Outcome o = RunFrom(start, *op, 0, c.sizeLimit);
    EXPECT_EQ(o.child.exitCode, kErrDiskFull) << c.op;
    EXPECT_EQ(Diff(start, o.files), "") << c.op;
    EXPECT_EQ(o.problems, "") << c.op;
  }
}

// ---------------------------------------------------------------- power cuts

// Each change, recorded under the file layer and the journal (every write,
// create, rename, unlink and sync of the catalog's directory), is cut at
// points across it; each cut builds the disk states a power cut can leave
// (everything unsynced lost; unsynced directory operations lost, data
// kept; unsynced data lost, directory operations kept; everything kept;
// each unsynced directory operation kept alone and lost alone; and random
// mixtures, writes kept in part), and each state, once opened
// (played back), must equal the catalog before the change or after it byte
// for byte, leave no journal behind, and never need setting aside.

// The cut points: every one with ZEB_CRASH_SWEEP=all; else each point just
// before a sync and just before the commit's end (where most is unsynced),
// spread to at most 40, and the last.
std::vector<size_t> CutPoints(const DiskRecording& r) {
  std::vector<size_t> all, beforeSync;
  for (size_t k = 0; k <= r.ops.size(); ++k) {
    all.push_back(k);
    const bool syncNext = k < r.ops.size() && (r.ops[k].kind == DiskOp::kSyncFile || r.ops[k].kind == DiskOp::kSyncDirectory);
    const bool syncBefore = k > 0 && (r.ops[k - 1].kind == DiskOp::kSyncFile || r.ops[k - 1].kind == DiskOp::kSyncDirectory);
    if ((syncNext && !syncBefore) || k == r.ops.size()) beforeSync.push_back(k);
  }
  const char* sweep = std::getenv("ZEB_CRASH_SWEEP");
  if (sweep && std::string(sweep) == "all") return all;
  constexpr size_t kSpread = 40;
  if (beforeSync.size() <= kSpread) return beforeSync;
  std::vector<size_t> points;
  for (size_t k = 0; k < kSpread; ++k) points.push_back(beforeSync[k * (beforeSync.size() - 1) / (kSpread - 1)]);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// A fresh directory for one disk state: in memory where the host has a
// tmpfs (a state needs no real disk), else in the temporary directory.
class ScratchDir {
 public:
  ScratchDir() {
    std::string base = (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                            ? std::string("/dev/shm")
                            : std::filesystem::temp_directory_path().string()) +
                       "/zebcut.XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The catalogs' files in `dir` (the settings file, and the empty lock file
// a cut can leave, aside).
Files CatalogFiles(const std::string& dir, const FileSystem& fs) {
  Files out;
  for (const std::string& name : fs.FindFiles("*.*")) {
    if (name == "QUILSTON.SET" || name.ends_with(".LCK")) continue;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    out[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// Opens a disk state as the next start would and says what is wrong with
// it ("" when it is the catalog before or after the change).
std::string CheckState(const DiskState& state, const Files& before, const Files& after, bool& isBefore) {
  ScratchDir d;
  for (const auto& [name, bytes] : state) WriteHostFile(d.path() + "/" + name, bytes);
  const FileSystem fs(d.path(), Environment{});
  std::string out;
  UndoInterruptedImports(fs, "BOOKS");
  for (const char* stem : kStems) {
    const JournalRecovery r = RecoverJournal(fs, stem);
    if (r == JournalRecovery::kFailed || r == JournalRecovery::kSetAside) out += std::string(stem) + "'s journal refused; ";
  }
  for (const auto& e : std::filesystem::directory_iterator(d.path())) {
    const std::string name = e.path().filename().string();
    if (name.ends_with("~jnl") || name.ends_with(".JNL") || name.ends_with(".BAD") || name.ends_with(".IMPORTING"))
      out += name + " left behind; ";
  }
  const Files now = CatalogFiles(d.path(), fs);
  isBefore = now == before;
  if (now != before && now != after) out += "neither before (" + Diff(before, now) + ") nor after (" + Diff(after, now) + ")";
  return out;
}

struct PowerCutCount {
  long states = 0, before = 0, after = 0;
};

// Records `op` run from `start` and tries its power cuts.
PowerCutCount SweepPowerCuts(const Files& start, const Op& op) {
  HeadlessSession s;
  const FileSystem& fs = s.platform().files();
  Restore(s.dir(), fs, start);
  WriteSettings(s.dir());
  TempDir logDir;
  const std::string log = logDir.Host("recording");
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    StartDiskRecording(s.dir().path());
    try {
      op.run(s);
    } catch (...) {
      code = 99;
    }
    const std::string bytes = EncodeRecording(StopDiskRecording());
    WriteHostFile(log, bytes);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  PowerCutCount count;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << op.name;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return count;
  const DiskRecording r = DecodeRecording(logDir.Read("recording"));
  const Files after = Snapshot(s.dir(), fs);
  EXPECT_NE(Diff(start, after), "") << op.name << " changed nothing";
  // The recording holds everything: all of it, kept, is the directory as
  // the change left it.
  Files whole;
  for (const auto& [name, bytes] : StateAfterCut(r, r.ops.size(), [](size_t) { return Fate::kKept; }, 0))
    if (IsValid83Name(name) && name != "QUILSTON.SET") whole[name] = bytes;
  EXPECT_EQ(Diff(after, whole), "") << op.name << ": the recording misses operations";
  const char* sweep = std::getenv("ZEB_CRASH_SWEEP");
  const int mixtures = sweep && std::string(sweep) == "all" ? 12 : 3;
  for (const size_t cut : CutPoints(r)) {
    const std::vector<bool> synced = SyncedAt(r, cut);
    std::set<DiskState> tried;
    auto attempt = [&](const char* how, const std::function<Fate(size_t)>& fate, uint64_t seed) {
      DiskState state = StateAfterCut(r, cut, fate, seed);
      if (!tried.insert(state).second) return;
      ++count.states;
      bool isBefore = false;
      const std::string problem = CheckState(state, start, after, isBefore);
      EXPECT_EQ(problem, "") << op.name << ", cut after " << cut << " of " << r.ops.size() << " operations, " << how;
      count.before += problem.empty() && isBefore;
      count.after += problem.empty() && !isBefore;
    };
    attempt("everything unsynced lost", [](size_t) { return Fate::kLost; }, 0);
    attempt("unsynced directory operations lost", [&](size_t i) { return r.ops[i].IsData() ? Fate::kKept : Fate::kLost; }, 0);
    attempt("unsynced data lost", [&](size_t i) { return r.ops[i].IsDirectory() ? Fate::kKept : Fate::kLost; }, 0);
    attempt("everything kept", [](size_t) { return Fate::kKept; }, 0);
    // Directory operations out of order: each unsynced one alone reaching
    // the disk, and each alone lost (a create kept without the rename
    // before it, a rename kept without the unlink before it), data kept.
    for (size_t d = 0; d < cut; ++d) {
      if (synced[d] || !r.ops[d].IsDirectory()) continue;
      attempt("one directory operation kept alone",
              [&](size_t i) { return r.ops[i].IsDirectory() && i != d ? Fate::kLost : Fate::kKept; }, 0);
      attempt("one directory operation lost alone", [&](size_t i) { return i == d ? Fate::kLost : Fate::kKept; }, 0);
    }
    for (int m = 0; m < mixtures; ++m) {
      const uint64_t seed = 0x5EED0000ull + cut * 131 + uint64_t(m);
      std::mt19937_64 draw(seed);
      std::vector<Fate> fates(cut);
      for (size_t i = 0; i < cut; ++i) fates[i] = synced[i] ? Fate::kKept : Fate(draw() % 3);
      attempt("a mixture", [&](size_t i) { return fates[i]; }, seed);
    }
  }
  return count;
}

class PowerCut : public ::testing::TestWithParam<size_t> {};

TEST_P(PowerCut, EveryStateACutCanLeaveIsTheCatalogBeforeOrAfter) {
  const Op& op = Ops()[GetParam()];
  const PowerCutCount c = SweepPowerCuts(MakeTemplate(), op);
  EXPECT_GT(c.states, 0) << op.name;
  EXPECT_GT(c.before, 0) << op.name;
  std::printf("%s: %ld power-cut states, %ld the state before, %ld the state after\n", op.name, c.states, c.before,
              c.after);
}

INSTANTIATE_TEST_SUITE_P(EveryChange, PowerCut, ::testing::Range(size_t{0}, Ops().size()),
                         [](const ::testing::TestParamInfo<size_t>& change) {
                           std::string name = Ops()[change.param].name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// What the next start finds: an undone change is told once; a journal that
// cannot be played back, or an index whose page count does not fit its
// file, gives the index-status window that sends the user to make new
// indexes.
TEST(Recovery, TheNextStartTellsOnceThatTheInterruptedChangeWasUndone) {
  const Files start = MakeTemplate();
  const Op& sort = Ops()[5];
  ASSERT_STREQ(sort.name, "sort");
  HeadlessSession s;
  const FileSystem& fs = s.platform().files();
  Restore(s.dir(), fs, start);
  WriteSettings(s.dir());
  ASSERT_TRUE(RunChild(s, sort, 12, 0).killed);
  ASSERT_TRUE(s.dir().Exists("BOOKS.JNL"));
  s.Check([&] { EXPECT_EQ(s.Text(10, 10, 61), "The last change to BOOKS was interrupted and has been undone."); })
      .Press(keys::Enter);
  test::RunOnCatalog(s, [](Program&) {});
  EXPECT_EQ(Diff(start, Snapshot(s.dir(), fs)), "");
  // Told once: the next start opens the catalog with no window.
  HeadlessSession again;
  Restore(again.dir(), again.platform().files(), Snapshot(s.dir(), fs));
  WriteSettings(again.dir());
  test::RunOnCatalog(again, [&](Program&) { EXPECT_NE(again.Text(10, 10, 30), "The last change to BOOKS was i"); });
}

TEST(Recovery, AJournalThatCannotBePlayedBackIsSetAsideAndGivesTheIndexStatusWindow) {
  const Files start = MakeTemplate();
  HeadlessSession s;
  Restore(s.dir(), s.platform().files(), start);
  WriteSettings(s.dir());
  s.dir().MakeDir("BOOKS.JNL/x");  // a journal no playback can read or delete
  s.Check([&] {
     EXPECT_EQ(s.Text(10, 10, 65), "The last change to BOOKS was interrupted and could not be undone.");
     EXPECT_EQ(s.Text(11, 10, 42), "Its journal is set aside as BOOKS.JNL.BAD.");
     EXPECT_EQ(s.Text(12, 10, 39), "Check the catalog and make new indexes.");
   })
      .Press(keys::Enter)
      .Check([&] {
        EXPECT_EQ(s.Text(10, 10, 59), "CAN'T USE and/or FIND ALL OF THE INDEXES.  TRY GOING TO THE");
        EXPECT_EQ(s.Text(14, 10, 20), "INDEX STATUS IS  110");
      })
      .Press(keys::Enter);
  test::RunOnCatalog(s, [](Program&) {});
  EXPECT_FALSE(s.dir().Exists("BOOKS.JNL"));
  EXPECT_TRUE(s.dir().Exists("BOOKS.JNL.BAD/x"));
}

// ------------------------------------------------- a journal belongs to its catalog

// Every regular file below `root`, by its path there: name -> bytes.
Files Tree(const std::string& root) {
  Files out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_symlink() || !e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[std::filesystem::relative(e.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

struct JournalRecord {
  uint32_t type;
  uint32_t number;
  uint64_t value;
  std::string payload;
};

// A journal of `version` holding `records`, as the journal's own encoding
// writes one.
std::string CraftJournal(const std::vector<JournalRecord>& records, uint32_t version = 2) {
  const uint64_t nonce = 0x1234567890ABCDEFull;
  std::string out = EncodeJournalHeader(nonce, version);
  for (const JournalRecord& r : records) out += EncodeJournalRecord(nonce, r.type, r.number, r.value, r.payload);
  return out;
}

// The records of a journal (as laid out in platform/journal.h), up to the
// first that is cut short.
std::vector<JournalRecord> JournalRecords(const std::string& bytes) {
  std::vector<JournalRecord> out;
  auto get = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + size_t(i)]);
    return v;
  };
  size_t at = 24;
  while (at + 28 <= bytes.size()) {
    const size_t n = static_cast<size_t>(get(at + 16, 4));
    if (at + 28 + n > bytes.size()) break;
    out.push_back({uint32_t(get(at, 4)), uint32_t(get(at + 4, 4)), get(at + 8, 8), bytes.substr(at + 20, n)});
    at += 28 + n;
  }
  return out;
}

constexpr uint32_t kFileRecord = 1, kImageRecord = 2, kMovedRecord = 3;
constexpr uint64_t kDidNotExist = ~uint64_t{0};

// A neighbour of a catalog's directory, outside it, holding a file and a
// catalog of its own, for journals that reach out of theirs.
struct Neighbour {
  TempDir top;
  std::string near;
  Neighbour() : near(top.Host("NEAR")) {
    top.MakeDir("NEAR");
    top.Write("NEAR/VICTIM.TXT", std::string(5000, 'v'));
    top.Write("NEAR/BOOKS.DAT", std::string(3000, 'b'));
  }
};

// Journals made to reach what is not their catalog's, or that are no file
// at all: each is set aside as BOOKS.JNL.BAD, nothing inside or outside the
// catalog changes, and the catalog opens (saying so once) and saves again.
TEST(JournalOwner, AJournalReachingOutsideItsCatalogIsSetAsideAndChangesNothing) {
  const Files start = MakeTemplate();
  const uint64_t datLength = start.at("BOOKS.DAT").size();
  // Each puts BOOKS.JNL into the catalog's directory `cat`; `near` is the neighbour.
  using Maker = std::function<void(const std::string& cat, const std::string& near)>;
  auto journal = [](std::function<std::string(const std::string& near)> bytes) -> Maker {
    return [bytes](const std::string& cat, const std::string& near) { WriteHostFile(cat + "/BOOKS.JNL", bytes(near)); };
  };
  const struct {
    const char* what;
    Maker make;
  } cases[] = {
      {"an absolute path", journal([](const std::string& near) {
         return CraftJournal({{kFileRecord, 1, 10, near + "/VICTIM.TXT"}, {kImageRecord, 1, 0, "overwritten"}});
       })},
      {"a path up out of the catalog",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, 0, "../NEAR/VICTIM.TXT"}}); })},
      {"a path into a directory",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, kDidNotExist, "SUB/BOOKS.DAT"}}); })},
      {"another catalog's file", journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, 0, "SRC.DAT"}}); })},
      {"another catalog's index",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, kDidNotExist, "SRCXXX01.NDX"}}); })},
      {"the settings file",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, kDidNotExist, "QUILSTON.SET"}}); })},
      {"the journal itself",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, kDidNotExist, "BOOKS.JNL"}}); })},
      {"an aside name of another file", journal([datLength](const std::string&) {
         return CraftJournal({{kFileRecord, 1, datLength, "BOOKS.DAT"}, {kMovedRecord, 1, 0, "SRC.DAT~jnl"}});
       })},
      {"a huge original length",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, uint64_t{8} << 40, "BOOKS.DAT"}}); })},
      {"an image far past the file's end", journal([datLength](const std::string&) {
         return CraftJournal({{kFileRecord, 1, datLength, "BOOKS.DAT"}, {kImageRecord, 1, uint64_t{8} << 40, "x"}});
       })},
      {"an image longer than the file was", journal([](const std::string&) {
         return CraftJournal({{kFileRecord, 1, 4, "BOOKS.DAT"}, {kImageRecord, 1, 0, "longer than four"}});
       })},
      {"an image of a file never named", journal([](const std::string&) {
         return CraftJournal({{kFileRecord, 1, 10, "BOOKS.DAT"}, {kImageRecord, 2, 0, "x"}});
       })},
      {"a version of the future",
       journal([](const std::string&) { return CraftJournal({{kFileRecord, 1, 0, "BOOKS.DAT"}}, 3); })},
      {"an old journal naming another folder's catalog", journal([](const std::string& near) {
         return CraftJournal({{kFileRecord, 1, 0, near + "/BOOKS.DAT"}}, 1);
       })},
      {"an old journal with a missing path", journal([](const std::string& near) {
         return CraftJournal({{kFileRecord, 1, 10, near + "/GONE/BOOKS.DAT"}, {kImageRecord, 1, 0, "x"}}, 1);
       })},
      {"a symbolic link as the journal",
       [](const std::string& cat, const std::string& near) {
         // To a journal that would cut BOOKS.DAT to nothing, were it followed.
         WriteHostFile(near + "/REAL.JNL", CraftJournal({{kFileRecord, 1, 0, "BOOKS.DAT"}}));
         std::filesystem::create_symlink(near + "/REAL.JNL", cat + "/BOOKS.JNL");
       }},
      {"a FIFO as the journal",
       [](const std::string& cat, const std::string&) { ASSERT_EQ(::mkfifo((cat + "/BOOKS.JNL").c_str(), 0600), 0); }},
      {"a directory as the journal",
       [](const std::string& cat, const std::string&) { std::filesystem::create_directories(cat + "/BOOKS.JNL/x"); }},
  };
  for (const auto& c : cases) {
    // The playback itself: every file, in the catalog and beside it, as it was.
    {
      Neighbour n;
      n.top.MakeDir("CAT");
      const std::string cat = n.top.Host("CAT");
      for (const auto& [name, bytes] : start) WriteHostFile(cat + "/" + name, bytes);
      WriteHostFile(cat + "/QUILSTON.SET", std::string(29 * 42, 's'));
      c.make(cat, n.near);
      const Files before = Tree(n.top.path());
      const FileSystem fs(cat, Environment{});
      EXPECT_EQ(RecoverJournal(fs, "BOOKS"), JournalRecovery::kSetAside) << c.what;
      Files after = Tree(n.top.path());
      // A journal that was a file is now BOOKS.JNL.BAD; nothing else changed.
      if (after.count("CAT/BOOKS.JNL.BAD")) {
        after["CAT/BOOKS.JNL"] = after["CAT/BOOKS.JNL.BAD"];
        after.erase("CAT/BOOKS.JNL.BAD");
      }
      EXPECT_EQ(Diff(before, after), "") << c.what;
      struct stat st;
      EXPECT_NE(::lstat((cat + "/BOOKS.JNL").c_str(), &st), 0) << c.what;
      EXPECT_EQ(::lstat((cat + "/BOOKS.JNL.BAD").c_str(), &st), 0) << c.what;
      EXPECT_FALSE(std::filesystem::exists(n.near + "/GONE")) << c.what;
    }
    // The program: one message at the open, then the catalog saves again.
    HeadlessSession s;
    Neighbour n;
    Restore(s.dir(), s.platform().files(), start);
    WriteSettings(s.dir());
    c.make(s.dir().path(), n.near);
    s.Check([&] {
       EXPECT_EQ(s.Text(10, 10, 65), "The last change to BOOKS was interrupted and could not be undone.") << c.what;
       EXPECT_EQ(s.Text(11, 10, 42), "Its journal is set aside as BOOKS.JNL.BAD.") << c.what;
     })
        .Press(keys::Enter)
        .Press(keys::Enter);  // and the index status window after it
    const Op& save = Ops()[0];
    ASSERT_STREQ(save.name, "save a new entry");
    save.run(s);
    EXPECT_FALSE(s.dir().Exists("BOOKS.JNL")) << c.what;
    EXPECT_NE(s.dir().Read("BOOKS.DAT"), start.at("BOOKS.DAT")) << c.what << ": the save did not reach the entries";
  }
}

// The journals above, made right, are played back: the checks refuse what
// is foreign, not what is the catalog's own, in either version.
TEST(JournalOwner, AJournalNamingItsOwnFilesIsPlayedBack) {
  const Files start = MakeTemplate();
  const uint64_t datLength = start.at("BOOKS.DAT").size();
  for (const uint32_t version : {1u, 2u}) {
    TempDir d;
    for (const auto& [name, bytes] : start) d.Write(name, bytes);
    const std::string prefix = version == 1 ? d.path() + "/" : "";
    // As a change would have left it: BOOKS.DAT grown and its start
    // overwritten, a new index, the memo file renamed aside and replaced.
    d.Write("BOOKS.DAT", "changed" + start.at("BOOKS.DAT").substr(7) + "more");
    d.Write("BOOKSX05.NDX", "new index");
    d.Write("BOOKS.MEM~jnl", start.at("BOOKS.MEM"));
    d.Write("BOOKS.MEM", "new memos");
    d.Write("BOOKS.JNL", CraftJournal({{kFileRecord, 1, datLength, prefix + "BOOKS.DAT"},
                                       {kImageRecord, 1, 0, start.at("BOOKS.DAT").substr(0, 7)},
                                       {kFileRecord, 2, kDidNotExist, prefix + "BOOKSX05.NDX"},
                                       {kFileRecord, 3, start.at("BOOKS.MEM").size(), prefix + "BOOKS.MEM"},
                                       {kMovedRecord, 3, 0, prefix + "BOOKS.MEM~jnl"}},
                                      version));
    const FileSystem fs(d.path(), Environment{});
    EXPECT_EQ(RecoverJournal(fs, "BOOKS"), JournalRecovery::kUndone) << "version " << version;
    EXPECT_EQ(Diff(start, Snapshot(d, fs)), "") << "version " << version;
    EXPECT_FALSE(d.Exists("BOOKS.JNL"));
    EXPECT_FALSE(d.Exists("BOOKS.MEM~jnl"));
  }
}

// A save killed part-way leaves BOOKS.JNL; the folder is copied; the
// original is opened (its change undone) and used; then the copy is opened:
// its journal plays back onto the copy alone. A journal of the old layout
// (absolute paths, naming the original's files) in the copy is set aside.
TEST(JournalOwner, ACopiedFoldersJournalPlaysBackOntoTheCopyAlone) {
  const Files start = MakeTemplate();
  const Op& saveNew = Ops()[0];
  const Op& saveEdited = Ops()[1];
  ASSERT_STREQ(saveEdited.name, "save an edited entry");
  const Outcome whole = RunFrom(start, saveNew, 0);
  for (const bool oldLayout : {false, true}) {
    HeadlessSession original;
    const FileSystem& fs = original.platform().files();
    Restore(original.dir(), fs, start);
    WriteSettings(original.dir());
    // Killed late in the save, with the entries already changed.
    long at = whole.child.writes;
    for (; at > 1; --at) {
      Restore(original.dir(), fs, start);
      WriteSettings(original.dir());
      if (!RunChild(original, saveNew, at, 0).killed) continue;
      if (original.dir().Exists("BOOKS.JNL") && original.dir().Read("BOOKS.DAT") != start.at("BOOKS.DAT")) break;
    }
    ASSERT_GT(at, 1) << "no kill point left the entries changed under a journal";
    if (oldLayout) {
      // The same journal as an earlier build wrote it.
      std::vector<JournalRecord> records = JournalRecords(original.dir().Read("BOOKS.JNL"));
      for (JournalRecord& r : records)
        if (r.type != kImageRecord) r.payload = original.dir().path() + "/" + r.payload;
      original.dir().Write("BOOKS.JNL", CraftJournal(records, 1));
    }
    HeadlessSession copy;
    const Files interrupted = Snapshot(original.dir(), fs);  // BOOKS.JNL among them
    ASSERT_TRUE(interrupted.count("BOOKS.JNL"));
    Restore(copy.dir(), copy.platform().files(), interrupted);
    WriteSettings(copy.dir());
    // The original: undone, then used.
    original.Check([&] {
      EXPECT_EQ(original.Text(10, 10, 61), "The last change to BOOKS was interrupted and has been undone.");
    }).Press(keys::Enter);
    saveEdited.run(original);
    const Files used = Snapshot(original.dir(), fs);
    EXPECT_NE(Diff(start, used), "");
    EXPECT_FALSE(used.count("BOOKS.JNL"));
    // The copy.
    if (oldLayout) {
      copy.Press(keys::Enter).Press(keys::Enter);  // set aside; the index status window
    } else {
      copy.Check([&] {
        EXPECT_EQ(copy.Text(10, 10, 61), "The last change to BOOKS was interrupted and has been undone.");
      }).Press(keys::Enter);
    }
    test::RunOnCatalog(copy, [](Program&) {});
    EXPECT_EQ(Diff(used, Snapshot(original.dir(), fs)), "") << (oldLayout ? "old layout" : "") << ": the original changed";
    Files copied = Snapshot(copy.dir(), copy.platform().files());
    if (oldLayout) {
      EXPECT_TRUE(copy.dir().Exists("BOOKS.JNL.BAD"));
      copied = interrupted;  // nothing undone, nothing else changed
      EXPECT_EQ(Diff(interrupted, Snapshot(copy.dir(), copy.platform().files())), "BOOKS.JNL gone; ");
    } else {
      EXPECT_EQ(Diff(start, copied), "") << "the copy's change was not undone";
    }
  }
}

TEST(Recovery, AnIndexShorterThanItsPageCountGivesTheIndexStatusWindow) {
  Files start = MakeTemplate();
  ASSERT_GT(start["BOOKSX01.NDX"].size(), 2048u);
  start["BOOKSX01.NDX"].resize(1024);  // the header only
  HeadlessSession s;
  Restore(s.dir(), s.platform().files(), start);
  WriteSettings(s.dir());
  s.Check([&] {
     EXPECT_EQ(s.Text(10, 10, 59), "CAN'T USE and/or FIND ALL OF THE INDEXES.  TRY GOING TO THE");
     EXPECT_EQ(s.Text(14, 10, 20), "INDEX STATUS IS  110");
   })
      .Press(keys::Enter);
  test::RunOnCatalog(s, [](Program&) {});
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// Ending the program inside a journaled change (EndProgram is no
// std::exception, so it once committed what was written) undoes the change,
// as a failure does: the catalog is as it was, with no journal left.
TEST(Recovery, EndingTheProgramInsideAChangeUndoesIt) {
  const Files start = MakeTemplate();
  HeadlessSession s;
  Restore(s.dir(), s.platform().files(), start);
  WriteSettings(s.dir());
  bool ended = false;
  test::RunOnCatalog(s, [&](Program& prog) {
    try {
      RunJournaled(prog.files(), prog.state.CatalogStem, [&] {
        prog.store.ReadEntry(1);
        prog.store.SetLineText(1, "CHANGED");
        prog.store.WriteEntry(1);
        (void)prog.format.WriteSortOff();  // a second file of the change, when the sort was on
        throw EndProgram{};
      });
    } catch (const EndProgram&) {
      ended = true;
    }
  });
  EXPECT_TRUE(ended);
  const Files after = Snapshot(s.dir(), s.platform().files());
  EXPECT_EQ(Diff(start, after), "");
  EXPECT_FALSE(after.count("BOOKS.JNL"));
}

}  // namespace
}  // namespace zeb
