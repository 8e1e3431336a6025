// The files a sort leaves, byte for byte: the entry file (every link), the
// format file (record 26 and the levels) and every index file the sort
// wrote, for a table of small catalogs and a few generated ones. The
// expected fingerprints were taken from the sort that ran one pass per
// level; any engine must leave the very same bytes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "entry/entry_fixture.h"
#include "index/index.h"
#include "index/index_fixture.h"
#include "index/sort_engine.h"
#include "lowlevel/record_sort.h"
#include "dbase/dbase_kit.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "shell/program.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// "NAME=size:hash" for the entry file, the format file and every .NDX, in
// name order; SORT.TMP would show up too.
std::string Fingerprint(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "BOOKS.DAT" || name == "BOOKS.SET" || name == "SORT.TMP" ||
        (name.size() > 4 && name.substr(name.size() - 4) == ".NDX"))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) {
    const std::string bytes = dir.Read(name);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
    if (!out.empty()) out += ' ';
    out += name + "=" + std::to_string(bytes.size()) + ":" + hash;
  }
  return out;
}

// Runs the sort on `letters` (the levels in the order chosen), blank lines
// included or not, and gives the fingerprint of what it left.
std::string SortAndFingerprint(const CatalogFixture& c, const std::string& letters, bool blanks,
                               const std::string& sortRecord = "", int zeroRecords = 0) {
  HeadlessSession s;
  test::WriteBooks(s.dir(), c);
  if (zeroRecords > 0) {
    // Records of zero bytes (entries never filled in) after those written.
    const std::string dat = s.dir().Read("BOOKS.DAT");
    const size_t length = dat.size() / (c.entries.size() + 1);
    s.dir().Write("BOOKS.DAT", dat + std::string(length * static_cast<size_t>(zeroRecords), '\0'));
  }
  if (!sortRecord.empty()) test::WriteFormatRecord(s.dir(), 26, sortRecord);
  s.Type(letters).Press(test::keys::F(6)).Type(blanks ? "Y" : "N");
  test::RunOnCatalog(s, [](Program& prog) {
    (void)test::RunSortModule(prog);
  });
  return Fingerprint(s.dir());
}

EntryFixture Entry(std::vector<std::string> lines, double status = 2) {
  EntryFixture e;
  e.status = status;
  e.lines = std::move(lines);
  return e;
}

// A catalog of `count` entries drawn from a small pool of texts (so that
// keys repeat), some deleted, with links left by some earlier sort.
CatalogFixture GeneratedCatalog(uint64_t seed, int count, const std::vector<int>& widths) {
  static const char* pool[] = {"",    "a",   "A",     "b",   "B ",   " x",  "10",  "9",   "100", "-1",
                               "Zed", "zed", "\x01q", "Ann", "Anna", "ann", "   ", "M c", "x",   "Ann  z"};
  uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  CatalogFixture c;
  c.widths = widths;
  for (int n = 1; n <= count; ++n) {
    EntryFixture e;
    e.status = next() % 7 == 0 ? 9 : 2;
    for (size_t i = 0; i < widths.size(); ++i) e.lines.push_back(pool[next() % std::size(pool)]);
    e.next = static_cast<double>(next() % static_cast<uint64_t>(count) + 1);
    e.previous = static_cast<double>(next() % static_cast<uint64_t>(count) + 1);
    e.memo = static_cast<double>(next() % 3);
    c.entries.push_back(e);
  }
  return c;
}

// Sorts every catalog of the table and checks what each left.
void ExpectTheFilesOfEveryCase() {
  const CatalogFixture twoNarrow{{4, 4}, {2, 2}, {}};
  auto with = [](CatalogFixture c, std::vector<EntryFixture> entries, double count = -1) {
    c.entries = std::move(entries);
    c.count = count;
    return c;
  };
  const struct Case {
    const char* name;
    CatalogFixture catalog;
    std::string letters;
    bool blanks;
    std::string sortRecord;
    std::string want;
    int zeroRecords = 0;
  } cases[] = {
      {"one level, ties in entry order",
       with(twoNarrow, {Entry({"b"}), Entry({"a"}), Entry({"b"}), Entry({"a"}),
                        Entry({"c"})}),
       "A", true, "",
       "BOOKS.DAT=324:42a97b748b61ffa7 BOOKS.SET=608:c381c25fc1e1a92d "
       "BOOKSX01.NDX=1024:06b666970bccc556"},
      {"two levels, the last chosen sorted first",
       with(twoNarrow, {Entry({"b", "x"}), Entry({"a", "y"}), Entry({"c", "x"}),
                        Entry({"d", "y"})}),
       "BA", true, "",
       "BOOKS.DAT=270:b7d5523c126a7a1a BOOKS.SET=608:956f959662314702 "
       "BOOKSX01.NDX=1024:f90c4455284fc6b5 BOOKSX02.NDX=1024:a68bb724e0a275e0"},
      {"three levels with ties on every level",
       with(CatalogFixture{{3, 3, 3}, {2, 2, 2}, {}},
            {Entry({"a", "x", "2"}), Entry({"b", "x", "1"}),
             Entry({"a", "y", "1"}), Entry({"a", "x", "1"}),
             Entry({"b", "x", "1"}), Entry({"a", "y", "2"}),
             Entry({"b", "w", "3"})}),
       "CAB", true, "",
       "BOOKS.DAT=432:de92a04cbf8af887 BOOKS.SET=608:8a1c04ce80e9fe91 "
       "BOOKSX01.NDX=1024:c99ca29fd4f28d1b BOOKSX02.NDX=1024:0cf6d30254d724c3 "
       "BOOKSX03.NDX=1024:6615ede6bee9a76c"},
      {"blank keys excluded lead the chain; a key after a blank is indexed",
       with(twoNarrow,
            {Entry({"b"}),
             Entry({""}),
             Entry({" x"}), Entry({"a"}), Entry({"   "}), Entry({"\x01"})}),
       "A", false, "", "BOOKS.DAT=378:aa60cb97919aa03c BOOKS.SET=608:e3e83f3f1301d7df BOOKSX01.NDX=1024:d7ef6d76ee49b1af"},
      {"blank keys included sort as blanks",
       with(twoNarrow,
            {Entry({"b"}),
             Entry({""}),
             Entry({" x"}), Entry({"a"}), Entry({"   "}), Entry({"\x01"})}),
       "A", true, "", "BOOKS.DAT=378:5c7eac975b0a5c30 BOOKS.SET=608:6a85980837018ea4 BOOKSX01.NDX=1024:06cf49fe5ea501ba"},
      {"blank keys excluded on two levels",
       with(twoNarrow, {Entry({"b", ""}),
                        Entry({"", "y"}), Entry({"a", ""}), Entry({"", ""}),
                        Entry({"a", "x"}), Entry({"", "x"})}),
       "AB", false, "", "BOOKS.DAT=378:f35cca6b7bcfb9d9 BOOKS.SET=608:b672387f8a4c1a0a BOOKSX01.NDX=1024:4e7f2f7f95ecfdc7 BOOKSX02.NDX=1024:c89bc09dbdf5024b"},
      {"deleted entries are sorted with the others",
       with(twoNarrow,
            {Entry({"z"}, 9), Entry({"a"}), Entry({"m"}, 9), Entry({"a"}, 9)}),
       "A", true, "",
       "BOOKS.DAT=270:56fe1fa36fa9d1c3 BOOKS.SET=608:e3e83f3f1301d7df "
       "BOOKSX01.NDX=1024:371a07882ba429e6"},
      {"numbers sort as text, capitals before small letters",
       with(twoNarrow,
            {Entry({"10"}), Entry({"9"}), Entry({"100"}), Entry({"a"}),
             Entry({"A"}), Entry({"-1"}), Entry({"B"}), Entry({"b"})}),
       "A", true, "",
       "BOOKS.DAT=486:f04c23b3cc8f69ec BOOKS.SET=608:a8a1d656e269aa43 "
       "BOOKSX01.NDX=1024:b2f27ba4d30463fa"},
      {"entries never filled in hold zero bytes",
       with(twoNarrow, {Entry({"b", "1"}), Entry({"a", "2"})}, 5), "BA", false,
       "",
       "BOOKS.DAT=324:9413b4c2336d1ade BOOKS.SET=608:def904ebc654a124 "
       "BOOKSX01.NDX=1024:72efd78dd435b006 BOOKSX02.NDX=1024:63cea9aec2216657",
       3},
      {"records after the last entry stay as they are",
       with(twoNarrow,
            {Entry({"c"}), Entry({"b"}), Entry({"a"}), Entry({"q"}, 0),
             Entry({"p"}, 0)},
            3),
       "A", true, "",
       "BOOKS.DAT=324:c3c1000198e01a96 BOOKS.SET=608:19cb92b4b1ed5b1f "
       "BOOKSX01.NDX=1024:853480f70fd12922"},
      {"a line chosen twice",
       with(twoNarrow, {Entry({"b", "1"}), Entry({"a", "2"}), Entry({"b", "0"}),
                        Entry({"a", "1"})}),
       "ABA", true, "",
       "BOOKS.DAT=270:8f00c045399b3090 BOOKS.SET=608:4506280f612cba19 "
       "BOOKSX01.NDX=1024:eff2799b8f0d4ce1 BOOKSX02.NDX=1024:38ba1a2532653a52"},
      {"wide lines have shortened keys",
       with(CatalogFixture{{30, 64}, {2, 2}, {}},
            {Entry({std::string(25, 'k') + "b", std::string(32, 'm') + "2"}),
             Entry({std::string(25, 'k') + "a", std::string(32, 'm') + "1"}),
             Entry({"j", "n"})}),
       "AB", true, "",
       "BOOKS.DAT=444:4cf4202dcb4e3a16 BOOKS.SET=608:91d980882c3ee40c "
       "BOOKSX01.NDX=1024:5a47247ddd777af5 BOOKSX02.NDX=1024:1c87f7440c58bf1b"},
      {"indexed lines and an old chain in force",
       [&] {
         CatalogFixture c =
             with(CatalogFixture{{4, 4}, {3, 3}, {}},
                  {Entry({"b", "2"}), Entry({"a", "1"}), Entry({"c", "1"})});
         c.entries[0].next = 3;
         c.entries[2].previous = 1;
         c.entries[1].memo = 4;
         return c;
       }(),
       "B", true, test::SortRecord(1, 3, 2),
       "BOOKS.DAT=216:2f8ed8c0aeb996a8 BOOKS.SET=608:428f003d0b783eaa "
       "BOOKSX01.NDX=1024:85b1153313bf64c1 BOOKSX02.NDX=1024:1b6bdacefe0482d1"},
      {"one entry", with(twoNarrow, {Entry({"Q"})}), "A", true, "",
       "BOOKS.DAT=108:6ec5cf8ea4f310e3 BOOKS.SET=608:ba87e04457426ab2 "
       "BOOKSX01.NDX=1024:635e77e072ddeba0"},
      {"only blank keys, excluded",
       with(twoNarrow, {Entry({""}),
                        Entry({""})}),
       "A", false, "", "BOOKS.DAT=162:4477a4b9f7acb2f9 BOOKS.SET=608:eee810312ab0f2cf BOOKSX01.NDX=1024:85b1153313bf64c1"},
      {"ten levels",
       with(twoNarrow,
            {Entry({"b", "1"}), Entry({"a", "2"}), Entry({"a", "1"})}),
       "ABABABABAB", true, "",
       "BOOKS.DAT=216:6c55f0f853b3bab3 BOOKS.SET=608:9878be7822bc729d "
       "BOOKSX01.NDX=1024:0b5ec30900a768b0 BOOKSX02.NDX=1024:3a5d3f81c73f7131"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SortAndFingerprint(c.catalog, c.letters, c.blanks, c.sortRecord, c.zeroRecords), c.want) << c.name;

  const struct GeneratedCase {
    uint64_t seed;
    int count;
    std::vector<int> widths;
    std::string letters;
    bool blanks;
    std::string want;
  } generated[] = {
      {1,
       150,
       {5, 2, 12, 40},
       "A",
       true,
       "BOOKS.DAT=11476:18df4b66a0ba4639 BOOKS.SET=608:ca753c39a613c26e "
       "BOOKSX01.NDX=3584:1ac380ae100b2f30"},
      {2,
       150,
       {5, 2, 12, 40},
       "DCB",
       false,
       "BOOKS.DAT=11476:15863ed9fdb4192d BOOKS.SET=608:6d9e43ef1138cfa7 "
       "BOOKSX02.NDX=3072:c37079133fb2031e BOOKSX03.NDX=4096:a358d06a866d9ed8 "
       "BOOKSX04.NDX=6144:546f87f45571b265"},
      {3,
       200,
       {5, 2, 12, 40},
       "ABCD",
       true,
       "BOOKS.DAT=15276:e38c9bb0a6738cd7 BOOKS.SET=608:3a7305a09e074b2a "
       "BOOKSX01.NDX=4608:2db755e01f02c54a BOOKSX02.NDX=3584:a10e7f83736743d3 "
       "BOOKSX03.NDX=5120:6e9ab0cae6d6a39f BOOKSX04.NDX=8704:44c321bd249d23dd"},
      {4,
       200,
       {5, 2, 12, 40},
       "BAB",
       false,
       "BOOKS.DAT=15276:fc2a32895dd826e6 BOOKS.SET=608:b6f2c201209bacb3 "
       "BOOKSX01.NDX=4096:8faa4ccd7f583462 BOOKSX02.NDX=3584:1d718418b6a16aaf"},
      {5,
       300,
       {3, 3},
       "BA",
       false,
       "BOOKS.DAT=16254:6b9b78a5a0e7c6db BOOKS.SET=608:017b80c77f222d5a "
       "BOOKSX01.NDX=4608:1ef53ddd8ff84686 BOOKSX02.NDX=4608:e9131ab7314a0f5a"},
      {6,
       300,
       {3, 3},
       "AB",
       true,
       "BOOKS.DAT=16254:bd42c980276291ba BOOKS.SET=608:2d0ab691585b8207 "
       "BOOKSX01.NDX=5120:79a1db7734bfca03 BOOKSX02.NDX=5120:c5931594151e151e"},
  };
  for (const auto& g : generated)
    EXPECT_EQ(SortAndFingerprint(GeneratedCatalog(g.seed, g.count, g.widths), g.letters, g.blanks), g.want)
        << "seed " << g.seed;
}

// A memory bound for the sort while it lives.
class SortBound {
 public:
  explicit SortBound(size_t bytes) : saved_(SortMemoryBound()) { SetSortMemoryBound(bytes); }
  ~SortBound() { SetSortMemoryBound(saved_); }

 private:
  size_t saved_;
};

TEST(SortBytes, TheSortLeavesTheFilesItAlwaysLeft) { ExpectTheFilesOfEveryCase(); }

// A bound of a few hundred bytes: every pass writes sorted runs of a few
// records to its work file and merges them.
TEST(SortBytes, SortedRunsOnDiskLeaveTheSameFiles) {
  SortBound bound(1024);
  ExpectTheFilesOfEveryCase();
}

// Chunks ordered on several threads (here from two records on) leave the
// very same files, in memory and in sorted runs on disk.
TEST(SortBytes, ChunksSortedOnSeveralThreadsLeaveTheSameFiles) {
  SetRecordSortThreads(4);
  SetRecordSortParallelFrom(2);
  ExpectTheFilesOfEveryCase();
  {
    SortBound bound(4096);
    ExpectTheFilesOfEveryCase();
  }
  SetRecordSortThreads(0);
  SetRecordSortParallelFrom(size_t(1) << 16);
}

// The engine by itself on `catalog`, outside a journal, with the memory
// bound `bound`: the levels named by `letters`, every entry of the catalog.
// `check` looks at the engine and the directory after the links are
// written, with the store still open on the entry file.
void RunEngine(const CatalogFixture& catalog, const std::string& letters, bool blanks, size_t bound,
               const std::function<void(SortEngine&, CatalogStore&, const test::TempDir&,
                                        const std::vector<SortLevel>&)>& check) {
  SortBound limit(bound);
  HeadlessSession s;
  test::WriteBooks(s.dir(), catalog);
  const FileSystem& fs = s.platform().files();
  DbaseKit kit(fs, [] { return DbfDate{1995, 1, 1}; });
  CatalogStore store;
  store.OpenEntryFile(fs, "BOOKS");
  std::vector<SortLevel> levels;
  for (const char letter : letters) {
    const int line = letter - 'A' + 1;
    levels.push_back(SortLevel{line, KeyLengthFor(store.LineWidth(line)), IndexFileName("BOOKS", line),
                               "LINE " + std::to_string(line) + std::string(8, ' ')});
  }
  SortEngine engine(fs, kit, store, "BOOKS");
  SortObserver quiet;
  ASSERT_EQ(engine.Run(levels, blanks ? BlankKeys::kIncluded : BlankKeys::kSetAside, static_cast<int>(catalog.entries.size()), quiet), SortOutcome::kSorted);
  engine.WriteLinks(EntryFileWrite::kInPlace);
  EXPECT_TRUE(store.isOpen());
  check(engine, store, s.dir(), levels);
}

// The engine by itself, outside a journal: the entry file is patched in
// place, with the same bytes as the sort module's replacement file, and a
// tiny bound spills.
TEST(SortEngine, PatchesTheEntryFileInPlaceOutsideAJournal) {
  const struct {
    uint64_t seed;
    std::string letters;
    bool blanks;
  } cases[] = {{7, "CA", true}, {8, "DBD", false}};
  for (const auto& c : cases) {
    const CatalogFixture catalog = GeneratedCatalog(c.seed, 250, {5, 2, 12, 40});
    HeadlessSession module;
    test::WriteBooks(module.dir(), catalog);
    module.Type(c.letters).Press(test::keys::F(6)).Type(c.blanks ? "Y" : "N");
    test::RunOnCatalog(module, [](Program& prog) {
      (void)test::RunSortModule(prog);
    });
    for (const size_t bound : {size_t(256) << 20, size_t(600)}) {
      RunEngine(catalog, c.letters, c.blanks, bound,
                [&](SortEngine& engine, CatalogStore& store, const test::TempDir& dir,
                    const std::vector<SortLevel>& levels) {
                  EXPECT_EQ(engine.spilled(), bound < 1000) << c.seed;
                  store.CloseEntryFile();
                  EXPECT_EQ(dir.Read("BOOKS.DAT"), module.dir().Read("BOOKS.DAT")) << c.seed << " bound " << bound;
                  for (const SortLevel& l : levels)
                    EXPECT_EQ(dir.Read(l.indexName + ".NDX"), module.dir().Read(l.indexName + ".NDX")) << c.seed;
                });
    }
  }
}

// A large catalog (big chunks take the radix sort) against the passes as a
// model: one stable sort per level, the last level first, the entries
// with blank keys (when excluded) ahead; in memory and in sorted runs.
TEST(SortEngine, OrdersALargeCatalogAsStableSortsPerLevel) {
  const int count = 6000;
  const CatalogFixture catalog = GeneratedCatalog(9, count, {5, 2, 12, 40});
  const struct {
    std::string letters;
    bool blanks;
  } cases[] = {{"CAB", true}, {"DBA", false}, {"B", false}};
  for (const auto& c : cases) {
    std::vector<int> want(count);
    for (int n = 1; n <= count; ++n) want[static_cast<size_t>(n - 1)] = n;
    for (auto level = c.letters.rbegin(); level != c.letters.rend(); ++level) {
      const size_t line = static_cast<size_t>(*level - 'A');
      const size_t keyLength = static_cast<size_t>(KeyLengthFor(catalog.widths[line]));
      auto key = [&](int n) {
        std::string k = catalog.entries[static_cast<size_t>(n - 1)].lines[line];
        k.resize(catalog.widths[line], ' ');
        k.resize(keyLength);
        const bool aside = !c.blanks && k.find_first_not_of(' ') == std::string::npos;
        return std::make_pair(!aside, k);
      };
      std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return key(a) < key(b); });
    }
    for (const size_t bound : {size_t(256) << 20, size_t(64) << 10}) {
      RunEngine(catalog, c.letters, c.blanks, bound,
                [&](SortEngine& engine, CatalogStore& store, const test::TempDir&, const std::vector<SortLevel>&) {
                  EXPECT_EQ(engine.spilled(), bound < 1000000) << c.letters;
                  EXPECT_EQ(engine.first(), want.front());
                  EXPECT_EQ(engine.last(), want.back());
                  // The chain from its first entry, each link answered by the one back.
                  std::vector<int> walked;
                  for (int n = engine.first(), before = n; walked.size() <= want.size();) {
                    walked.push_back(n);
                    store.ReadEntry(n);
                    EXPECT_EQ(store.Previous(), before) << c.letters << " entry " << n;
                    if (store.Next() == n) break;
                    before = n;
                    n = static_cast<int>(store.Next());
                  }
                  EXPECT_EQ(walked, want) << c.letters << " bound " << bound;
                });
    }
  }
}

// A pass's index goes to disk at its close (the gathered keys, then the
// pages). A disk that cannot take them (a file size limit here, in a child
// process) stops the sort with disk full (61) for the error trap: a sort
// that went on would link the entries with a short index.
TEST(SortEngine, AFullDiskAtAPassIndexCloseRaisesDiskFull) {
  const CatalogFixture catalog = GeneratedCatalog(7, 250, {5, 2, 12, 40});
  HeadlessSession s;
  test::WriteBooks(s.dir(), catalog);
  const FileSystem& fs = s.platform().files();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    lim.rlim_cur = lim.rlim_max = 1024;  // two index pages: the header and the root
    ::setrlimit(RLIMIT_FSIZE, &lim);
    int code = 0;
    try {
      DbaseKit kit(fs, [] { return DbfDate{1995, 1, 1}; });
      CatalogStore store;
      store.OpenEntryFile(fs, "BOOKS");
      const int line = 3;
      const std::vector<SortLevel> levels = {
          SortLevel{line, KeyLengthFor(store.LineWidth(line)), IndexFileName("BOOKS", line), "LINE 3        "}};
      SortEngine engine(fs, kit, store, "BOOKS");
      SortObserver quiet;
      code = engine.Run(levels, BlankKeys::kIncluded, static_cast<int>(catalog.entries.size()), quiet) ==
                     SortOutcome::kSorted
                 ? 10  // sorted with an index the disk did not take
                 : 11;
    } catch (const RuntimeFailure& f) {
      code = f.error() == kErrDiskFull ? 0 : 12;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zeb
