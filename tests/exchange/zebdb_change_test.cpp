// zebdb as a change of a catalog like any other: the import made whole or
// not at all (killed at each write, it leaves nothing the next run does not
// undo), the gap refusal, a half-made catalog refused with advice, export
// and check beside a pending journal and a held lock, and check finding
// index keys that do not match the entries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbase/dbase_fixture.h"
#include "exchange/catalog_exchange.h"
#include "index/index.h"
#include "platform/catalog_lock.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"

namespace zeb {
namespace {

using Files = std::map<std::string, std::string>;

class ZebdbChangeTest : public DbaseTest {
 protected:
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Every file of the directory, by name, with its bytes.
  Files Snapshot() const {
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  static std::string Names(const Files& files) {
    std::string s;
    for (const auto& [name, bytes] : files) s += name + " ";
    return s;
  }
  zebdb::ImportResult Import(const std::string& stem, bool allowGaps = false) {
    zebdb::ImportOptions options;
    options.header = true;
    options.allowGaps = allowGaps;
    return zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation(stem, dir_), options,
                            [](const std::string&) {});
  }
  std::string ImportError(const std::string& stem, bool allowGaps = false) {
    try {
      Import(stem, allowGaps);
    } catch (const zebdb::ToolError& e) {
      return e.what();
    }
    return "";
  }
  std::string Export(const std::string& stem, std::vector<std::string>* warnings = nullptr) {
    std::string out;
    zebdb::ExportCatalog(*fs_, stem, stem, {}, [&](std::string_view s) { out += s; },
                         [&](const std::string& w) {
                           if (warnings) warnings->push_back(w);
                         });
    return out;
  }
  std::string ExportError(const std::string& stem) {
    try {
      Export(stem);
    } catch (const zebdb::ToolError& e) {
      return e.what();
    }
    return "";
  }
  // zebdb check of a catalog: its output, and the problems counted.
  std::string Check(const std::string& stem, long* problems = nullptr) {
    std::string out;
    const long n = zebdb::CheckCatalog(*fs_, stem, stem, [&](std::string_view s) { out += s; },
                                       [](const std::string&) {});
    if (problems) *problems = n;
    return out;
  }
  void CopySample(const std::string& stem) {
    const std::filesystem::path samples = std::filesystem::path(ZEB_SOURCE_DIR) / "data" / "samples";
    for (const auto& e : std::filesystem::directory_iterator(samples)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) == 0) std::filesystem::copy_file(e.path(), Host(name));
    }
  }
  // Runs `body` in a child process stopped (as by kill -9) before its
  // `crashAt`-th counted write (0: never). Returns the writes counted, or
  // -1 when the child was killed.
  long InChild(long crashAt, const std::function<void()>& body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      crash_point::SetCrashAtWrite(crashAt);
      int code = 0;
      try {
        body();
      } catch (...) {
        code = 1;
      }
      const long writes = crash_point::WritesCounted();
      (void)!::write(fds[1], &writes, sizeof writes);
      ::_exit(code);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long writes = -1;
    if (::read(fds[0], &writes, sizeof writes) != sizeof writes) writes = -1;
    ::close(fds[0]);
    if (WIFSIGNALED(status)) return -1;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return writes;
  }
};

constexpr const char* kCsv =
    "entry,deleted,Name,City,memo\n"
    "1,no,Ada,London,\"first\nsecond\"\n"
    "2,yes,Bob,Paris,\n"
    "4,no,Cy,Rome,third\n";

TEST_F(ZebdbChangeTest, EntryNumbersLeavingMoreGapsThanRowsAreRefusedUnlessAllowed) {
  const struct {
    const char* csv;
    bool allowGaps;
    std::string error;  // "" when the catalog is made
    double count;
  } cases[] = {
      {"entry,A\n16777216,x\n", false,
       "IN.CSV: row 2, column 1: entry 16777216 would leave 16777215 of the 16777216 entry numbers unused, more "
       "than the 1 rows imported; number the entries closer together, or give --allow-gaps",
       0},
      {"entry,A\n5,x\n1,y\n", false, "IN.CSV: row 2, column 1: entry 5 would leave 3 of the 5", 0},
      {"entry,A\n4,x\n1,y\n", false, "", 4},          // 2 unused, 2 rows: as many gaps as entries
      {"entry,A\n3,x\n,y\n", false, "", 4},           // the blank one numbered after the highest
      {"entry,A\n1000,x\n", true, "", 1000},         // asked for
      {"A\nx\ny\n", false, "", 2},                   // no numbers: no gaps
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteText("IN.CSV", c.csv);
    const std::string error = ImportError("GAPS", c.allowGaps);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.csv;
    if (!c.error.empty()) {
      EXPECT_FALSE(error.empty()) << c.csv;
      EXPECT_EQ(Names(Snapshot()), "IN.CSV ") << c.csv;
      continue;
    }
    CatalogStore store;
    store.OpenEntryFile(*fs_, "GAPS");
    EXPECT_EQ(store.EntryCount(), c.count) << c.csv;
  }
}

TEST_F(ZebdbChangeTest, AHalfMadeCatalogIsRefusedWithWhatToDo) {
  WriteText("IN.CSV", kCsv);
  WriteText("HALF.SET", std::string(16 * 55, ' '));
  WriteText("HALF.MEM", "");
  const Files before = Snapshot();
  EXPECT_EQ(ImportError("HALF"),
            "HALF.SET: exists without the entry file HALF.DAT (a catalog left half made); import never replaces a "
            "file: choose another name, or delete HALF.SET and HALF.MEM if they hold nothing you need");
  EXPECT_EQ(ExportError("HALF"),
            "HALF.DAT: no such catalog; HALF.SET and HALF.MEM are left of one half made (delete them, or import the "
            "catalog again)");
  EXPECT_EQ(Snapshot(), before);
}

// Killed before each of its writes, an import leaves its mark, so that the
// next run undoes it: then the directory is as before or holds the whole
// catalog, byte for byte as an import that ran its course made it.
TEST_F(ZebdbChangeTest, AKilledImportIsUndoneByTheNextRunAtEveryWrite) {
  WriteText("IN.CSV", kCsv);
  const Files before = Snapshot();
  const long writes = InChild(0, [&] { Import("KILLED"); });
  ASSERT_GT(writes, 3);
  const Files after = Snapshot();
  ASSERT_NE(after, before);
  EXPECT_EQ(Names(after), "IN.CSV KILLED.DAT KILLED.MEM KILLED.SET ");
  int undone = 0;
  for (long n = 1; n <= writes; ++n) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteText("IN.CSV", kCsv);
    EXPECT_EQ(InChild(n, [&] { Import("KILLED"); }), -1) << "write " << n;
    const Files left = Snapshot();
    if (left != before && left != after) {
      EXPECT_TRUE(left.count("KILLED.IMPORTING")) << "write " << n << ": " << Names(left);
      ++undone;
    }
    // The next run: an export of the name (it finds the mark) ...
    const std::string error = ExportError("KILLED");
    const Files next = Snapshot();
    EXPECT_TRUE(next == before || next == after) << "write " << n << ": " << Names(next);
    // ... and an import of it, which is made then.
    if (next == before) {
      EXPECT_EQ(error, "KILLED.DAT: no such catalog") << "write " << n;
      Import("KILLED");
      EXPECT_EQ(Snapshot(), after) << "write " << n;
    }
  }
  EXPECT_GT(undone, 0);
}

// ZEB, opening any catalog of the directory, undoes an import that was
// killed there, but not one that is running (its lock is held).
TEST_F(ZebdbChangeTest, OpeningACatalogBesideAKilledImportUndoesIt) {
  WriteText("IN.CSV", kCsv);
  const long writes = InChild(0, [&] { Import("KILLED"); });
  ASSERT_GT(writes, 3);
  std::filesystem::remove(Host("KILLED.DAT"));
  std::filesystem::remove(Host("KILLED.SET"));
  std::filesystem::remove(Host("KILLED.MEM"));
  ASSERT_EQ(InChild(writes / 2, [&] { Import("KILLED"); }), -1);
  const Files killed = Snapshot();
  ASSERT_TRUE(killed.count("KILLED.IMPORTING") && killed.count("KILLED.JNL")) << Names(killed);
  {
    LockAttempt running = TryLockCatalog(CatalogLockPath(*fs_, "KILLED"), LockMode::kExclusive);
    ASSERT_EQ(running.status, LockStatus::kTaken);
    UndoInterruptedImports(*fs_, "BOOKS");
    EXPECT_EQ(Snapshot(), killed);
  }
  UndoInterruptedImports(*fs_, "BOOKS");
  EXPECT_EQ(Names(Snapshot()), "IN.CSV ");
}

TEST_F(ZebdbChangeTest, AnImportThatSaysItIsDoneLeavesNoMarkNoJournalAndNoLock) {
  WriteText("IN.CSV", kCsv);
  const zebdb::ImportResult r = Import("DONE");
  EXPECT_EQ(r.entries, 3);
  EXPECT_EQ(Names(Snapshot()), "DONE.DAT DONE.MEM DONE.SET IN.CSV ");
  EXPECT_EQ(Export("DONE"), "entry,Name,City,memo\r\n1,Ada,London,\"first\nsecond\"\r\n4,Cy,Rome,third\r\n");
}

TEST_F(ZebdbChangeTest, ImportRefusesANameAnotherProcessHolds) {
  WriteText("IN.CSV", kCsv);
  LockAttempt held = TryLockCatalog(CatalogLockPath(*fs_, "HELD"), LockMode::kExclusive);
  ASSERT_EQ(held.status, LockStatus::kTaken);
  const std::string error = ImportError("HELD");
  EXPECT_EQ(error.substr(0, 17), "HELD: in use by p") << error;
  held.lock.Release();
  EXPECT_EQ(Names(Snapshot()), "IN.CSV ");
}

// A change killed part-way leaves its journal: export and check play it
// back first (the catalog as before the change), saying so.
TEST_F(ZebdbChangeTest, ExportAndCheckUndoAnInterruptedChangeBeforeTheyRead) {
  CopySample("BOOKS");
  const std::string clean = Export("BOOKS");
  const Files before = Snapshot();
  for (const bool check : {false, true}) {
    const long killed = InChild(3, [&] {
      RunJournaled(*fs_, "BOOKS", [&] {
        CatalogStore store;
        store.OpenEntryFile(*fs_, "BOOKS");
        for (int e = 1; e <= 20; ++e) {
          store.ReadEntry(e);
          store.SetLineText(1, "Changed");
          store.WriteEntry(e);
        }
      });
    });
    ASSERT_EQ(killed, -1);
    ASSERT_TRUE(std::filesystem::exists(Host("BOOKS.JNL")));
    std::vector<std::string> warnings;
    if (check) {
      std::string out;
      long problems = -1;
      zebdb::CheckCatalog(*fs_, "BOOKS", "BOOKS", [&](std::string_view s) { out += s; },
                          [&](const std::string& w) { warnings.push_back(w); });
      (void)problems;
      EXPECT_NE(out.find("BOOKS: sound"), std::string::npos) << out;
    } else {
      EXPECT_EQ(Export("BOOKS", &warnings), clean);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{"BOOKS: the last change to BOOKS was interrupted and has been undone"}));
    EXPECT_EQ(Snapshot(), before);
  }
  // A journal that cannot be played back is set aside: the catalog, which
  // may be half changed, is not read, and the user is told what ZEB would
  // have said.
  std::filesystem::create_directories(Host("BOOKS.JNL/x"));
  EXPECT_EQ(ExportError("BOOKS"),
            "BOOKS.JNL: the last change to BOOKS was interrupted and could not be undone; its journal is set aside "
            "as BOOKS.JNL.BAD; check the catalog in ZEB and make new indexes");
  EXPECT_TRUE(std::filesystem::exists(Host("BOOKS.JNL.BAD")));
}

// zebdb check FILE.NDX holds the catalog the index belongs to, found from
// the index's name, and undoes its interrupted change first; an index with
// no catalog beside it is read as it is.
TEST_F(ZebdbChangeTest, CheckOfAnIndexFileHoldsItsCatalog) {
  CopySample("BOOKS");
  const Files before = Snapshot();
  ASSERT_EQ(InChild(3, [&] {
              RunJournaled(*fs_, "BOOKS", [&] {
                CatalogStore store;
                store.OpenEntryFile(*fs_, "BOOKS");
                for (int e = 1; e <= 20; ++e) {
                  store.ReadEntry(e);
                  store.SetLineText(1, "Changed");
                  store.WriteEntry(e);
                }
              });
            }),
            -1);
  ASSERT_TRUE(std::filesystem::exists(Host("BOOKS.JNL")));
  std::vector<std::string> warnings;
  {
    const CatalogLock hold =
        zebdb::HoldIndexFileForReading(*fs_, "BOOKSX01.NDX", [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(hold.held());
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{"BOOKS: the last change to BOOKS was interrupted and has been undone"}));
  EXPECT_EQ(Snapshot(), before);
  std::filesystem::copy_file(Host("BOOKSX01.NDX"), Host("LOOSEX01.NDX"));
  EXPECT_FALSE(zebdb::HoldIndexFileForReading(*fs_, "LOOSEX01.NDX", [](const std::string&) {}).held());
}

TEST_F(ZebdbChangeTest, ExportWaitsForAWriterThatLetsGo) {
  CopySample("BOOKS");
  const std::string clean = Export("BOOKS");
  // Another process holds the catalog for a moment: export waits for it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    LockAttempt a = TryLockCatalog(CatalogLockPath(*fs_, "BOOKS"), LockMode::kExclusive);
    (void)!::write(ready[1], "x", 1);
    ::usleep(a.status == LockStatus::kTaken ? 400'000 : 0);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(Export("BOOKS"), clean);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A process that keeps the catalog open (ZEB) lets export and check read it
// between its changes.
TEST_F(ZebdbChangeTest, ExportAndCheckReadACatalogAWriterKeepsOpen) {
  CopySample("BOOKS");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    LockAttempt a = TryLockCatalog(CatalogLockPath(*fs_, "BOOKS"), LockMode::kExclusive);
    (void)!::write(ready[1], a.status == LockStatus::kTaken ? "y" : "n", 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(ExportError("BOOKS"), "");
  std::string printed;
  zebdb::CheckCatalog(*fs_, "BOOKS", "BOOKS", [&](std::string_view s) { printed += s; }, [](const std::string&) {});
  EXPECT_NE(printed.find("BOOKS: sound"), std::string::npos) << printed;
  (void)!::write(done[1], "x", 1);
  ::waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// A change that lasts longer than the read waits (a long sort): export and
// check give up, naming the process, and print nothing.
TEST_F(ZebdbChangeTest, ExportAndCheckNameAChangeThatOutlastsTheWait) {
  CopySample("BOOKS");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    LockAttempt a = TryLockCatalog(CatalogLockPath(*fs_, "BOOKS"), LockMode::kChange);
    (void)!::write(ready[1], a.status == LockStatus::kTaken ? "y" : "n", 1);
    char c;
    (void)!::read(done[0], &c, 1);  // holds it until the parent has seen both give up
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const std::string expected = "BOOKS: being changed by process " + std::to_string(pid) + " (";
  std::string printed;
  std::string error = ExportError("BOOKS");
  EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  EXPECT_NE(error.find("waited 5 seconds for the change to end"), std::string::npos) << error;
  try {
    zebdb::CheckCatalog(*fs_, "BOOKS", "BOOKS", [&](std::string_view s) { printed += s; }, [](const std::string&) {});
    error.clear();
  } catch (const zebdb::ToolError& e) {
    error = e.what();
    EXPECT_EQ(e.status(), zebdb::kExitBadFile);
  }
  EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  EXPECT_EQ(printed, "");
  (void)!::write(done[1], "x", 1);
  ::waitpid(pid, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// The index upkeep keeps one key for each entry, its line's first
// characters; check finds each way an index can differ from its entries.
TEST_F(ZebdbChangeTest, CheckComparesEachIndexWithTheEntries) {
  CopySample("BOOKS");
  long problems = -1;
  EXPECT_EQ(Check("BOOKS", &problems),
            "BOOKSX01.NDX: sound, 200 keys, one for each entry\n"
            "BOOKSX02.NDX: sound, 200 keys, one for each entry\n"
            "BOOKS: sound\n");
  EXPECT_EQ(problems, 0);
  const Files sound = Snapshot();

  CatalogStore store;
  store.OpenEntryFile(*fs_, "BOOKS");
  const int keyLength = KeyLengthFor(store.LineWidth(1));
  auto keyOf = [&](int e) {
    store.ReadEntry(e);
    return LineKey(store, 1, keyLength);
  };
  auto onIndex = [&](const std::function<void(int)>& change) {
    int h = 0;
    ASSERT_EQ(kit_->OpenIndex(h, "BOOKSX01"), kKitOk);
    change(h);
    ASSERT_EQ(kit_->IndexClose(h), kKitOk);
  };
  const struct {
    const char* name;
    std::function<void()> damage;
    std::string found;
  } cases[] = {
      {"a lost key", [&] { onIndex([&](int h) { ASSERT_EQ(kit_->IndexDeleteKey(h, keyOf(5), 5), kKitOk); }); },
       "BOOKSX01.NDX: 1 entry has no key: 5\n"},
      {"a key kept after the entry went (a recovery cut the entries back)",
       [&] { onIndex([&](int h) { ASSERT_EQ(kit_->IndexAddKey(h, keyOf(7), 201), kKitOk); }); },
       "BOOKSX01.NDX: 1 key names no entry of the 200: 201\n"},
      {"a key twice", [&] { onIndex([&](int h) { ASSERT_EQ(kit_->IndexAddKey(h, keyOf(9), 9), kKitOk); }); },
       "BOOKSX01.NDX: 1 entry has more than one key: 9\n"},
      {"a stale key",
       [&] {
         store.ReadEntry(12);
         store.SetLineText(1, "Changed since");
         store.WriteEntry(12);
       },
       "BOOKSX01.NDX: 1 entry's key is not its line's text: 12 (line 1 reads \"Changed since\")\n"},
      {"a missing index", [&] { std::filesystem::remove(Host("BOOKSX01.NDX")); },
       "BOOKSX01.NDX: missing; line 1 is indexed and its 200 entries have no keys\n"},
  };
  for (const auto& c : cases) {
    for (const auto& [name, bytes] : sound) WriteText(name, bytes);
    store.OpenEntryFile(*fs_, "BOOKS");
    c.damage();
    const std::string out = Check("BOOKS", &problems);
    EXPECT_EQ(out,
              c.found + "BOOKSX02.NDX: sound, 200 keys, one for each entry\n"
                        "BOOKS: make new indexes in ZEB (Utilities) to build the indexes again from the entries\n")
        << c.name;
    EXPECT_EQ(problems, 1) << c.name;
  }
}

}  // namespace
}  // namespace zeb
