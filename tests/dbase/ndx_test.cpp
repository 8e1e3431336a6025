// Index files: layout, order of duplicates, seeks, deletions, positions.
#include <algorithm>
#include <random>

#include "dbase_fixture.h"

namespace zeb {
namespace {

// What the index should hold: pairs in key order, equal keys in the order
// they were added.
class Model {
 public:
  void Add(const std::string& key, int record) {
    auto at = std::upper_bound(pairs_.begin(), pairs_.end(), key,
                               [](const std::string& k, const auto& p) { return k < p.first; });
    pairs_.insert(at, {key, record});
  }
  bool Delete(const std::string& key, int record) {
    auto at = std::find(pairs_.begin(), pairs_.end(), std::make_pair(key, record));
    if (at == pairs_.end()) return false;
    pairs_.erase(at);
    return true;
  }
  // Index of the first pair whose key starts at or above the prefix.
  size_t Seek(const std::string& prefix) const {
    size_t i = 0;
    while (i < pairs_.size() && pairs_[i].first.compare(0, prefix.size(), prefix) < 0) ++i;
    return i;
  }
  const std::vector<std::pair<std::string, int>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, int>> pairs_;
};

class NdxTest : public DbaseTest {
 protected:
  int Create(const std::string& name, int keyLength, int mode = 2) {
    int h = 0;
    EXPECT_EQ(kit_->IndexOpen(h, name, 3, 0, "TITLE", keyLength, 0, mode), 0);
    return h;
  }
  // Walks the whole index forwards and backwards and compares with the model.
  void ExpectContents(int h, const Model& model, const std::string& when) {
    std::vector<std::pair<std::string, int>> forward, backward;
    std::string key;
    int record = 0;
    for (int st = kit_->IndexMove(h, key, record, -2); st == 0; st = kit_->IndexMove(h, key, record, 1))
      forward.push_back({key, record});
    for (int st = kit_->IndexMove(h, key, record, 2); st == 0; st = kit_->IndexMove(h, key, record, -1))
      backward.push_back({key, record});
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, model.pairs()) << when;
    EXPECT_EQ(backward, model.pairs()) << when;
  }
};

TEST_F(NdxTest, NewIndexIsTwoPagesLaidOutAsTheHeaderTableSays) {
  int h = Create("BOOKS01", 10);
  ASSERT_EQ(h, 1);
  ASSERT_EQ(kit_->IndexClose(h), 0);
  EXPECT_EQ(h, 0);
  std::vector<uint8_t> b = ReadBytes("BOOKS01.NDX");
  ASSERT_EQ(b.size(), 1024u);
  std::vector<uint8_t> expected(1024, 0);
  Put32At(expected, 0, 1);      // root
  Put32At(expected, 4, 2);      // pages
  Put16At(expected, 12, 10);    // key length
  Put16At(expected, 14, 25);    // 504 / 20
  Put16At(expected, 18, 20);    // 10 + 8 rounded up to 4
  std::string expr = "TITLE";
  std::copy(expr.begin(), expr.end(), expected.begin() + 24);
  EXPECT_EQ(b, expected);
}

TEST_F(NdxTest, EntrySizeAndKeysPerPageFollowTheKeyLength) {
  struct Case {
    int keyLength, entrySize, perPage;
  } cases[] = {{1, 12, 42}, {4, 12, 42}, {5, 16, 31}, {25, 36, 14}, {32, 40, 12}, {100, 108, 4}};
  for (const Case& c : cases) {
    int h = Create("K", c.keyLength);
    ASSERT_EQ(kit_->IndexClose(h), 0);
    std::vector<uint8_t> b = ReadBytes("K.NDX");
    EXPECT_EQ(Le16At(b, 18), c.entrySize) << c.keyLength;
    EXPECT_EQ(Le16At(b, 14), c.perPage) << c.keyLength;
  }
}

// Many inserts and deletes of keys from a small alphabet make runs of equal
// keys that span several pages; the index is checked after every change.
TEST_F(NdxTest, RandomChangesKeepOrderAndSoundness) {
  struct Case {
    int keyLength, letters, operations, deleteShare;
    unsigned seed;
  } cases[] = {{1, 3, 1500, 30, 1}, {6, 4, 2000, 40, 2}, {100, 5, 800, 35, 3}, {25, 2, 1500, 45, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength));
    int h = Create("RND", c.keyLength);
    Model model;
    std::mt19937 rng(c.seed);
    int nextRecord = 1;
    for (int op = 0; op < c.operations; ++op) {
      if (!model.pairs().empty() && int(rng() % 100) < c.deleteShare) {
        auto victim = model.pairs()[rng() % model.pairs().size()];
        ASSERT_EQ(kit_->IndexDeleteKey(h, victim.first, victim.second), 0);
        model.Delete(victim.first, victim.second);
      } else {
        std::string key(size_t(c.keyLength), ' ');
        const int used = 1 + int(rng() % std::min(3, c.keyLength));
        for (int i = 0; i < used; ++i) key[size_t(i)] = char('A' + rng() % unsigned(c.letters));
        ASSERT_EQ(kit_->IndexAddKey(h, key, nextRecord), 0);
        model.Add(key, nextRecord++);
      }
      ExpectSound(h, "after operation " + std::to_string(op));
      if (HasFailure()) return;
      if (op % 100 == 0) ExpectContents(h, model, "operation " + std::to_string(op));
    }
    ExpectContents(h, model, "end");
    // Seeks of partial keys land on the first of their run.
    for (std::string prefix : {"", "A", "B", "AB", "C", "Z", "BA"}) {
      if (prefix.size() > size_t(c.keyLength)) continue;
      std::string key = prefix;
      int record = 0;
      const size_t want = model.Seek(prefix);
      const int st = kit_->IndexMove(h, key, record, 0);
      if (want == model.pairs().size()) {
        EXPECT_EQ(st, 122) << prefix;
      } else {
        ASSERT_EQ(st, 0) << prefix;
        EXPECT_EQ(record, model.pairs()[want].second) << "seek " << prefix;
        if (want > 0) {
          ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);
          EXPECT_EQ(record, model.pairs()[want - 1].second) << "before seek " << prefix;
        }
      }
    }
    ASSERT_EQ(kit_->IndexClose(h), 0);
    ExpectFileSound("RND.NDX");
    ASSERT_EQ(kit_->IndexOpen(h, "RND", 3, 0, "", 0, 0, 0), 0);
    ExpectContents(h, model, "reopened");
    ASSERT_EQ(kit_->IndexClose(h), 0);
  }
}

TEST_F(NdxTest, RunOfEqualKeysAcrossPagesKeepsInsertionOrderAndSeeksItsFirst) {
  // Key length 10: 25 entries a page. 30 "A" keys, 80 "B" keys, 30 "C" keys,
  // added interleaved so that the runs cross page boundaries.
  int h = Create("RUN", 10);
  Model model;
  int record = 1;
  for (int i = 0; i < 80; ++i) {
    const std::string b = "BOOK      ";
    ASSERT_EQ(kit_->IndexAddKey(h, b, record), 0);
    model.Add(b, record++);
    if (i % 3 == 0) {
      for (std::string k : {"ATLAS     ", "CAT       "}) {
        ASSERT_EQ(kit_->IndexAddKey(h, k, record), 0);
        model.Add(k, record++);
      }
    }
  }
  ExpectSound(h, "built");
  ExpectContents(h, model, "built");
  std::string key = "BO";
  int found = 0;
  ASSERT_EQ(kit_->IndexMove(h, key, found, 0), 0);
  EXPECT_EQ(key, "BOOK      ");
  EXPECT_EQ(found, 1);  // the first "BOOK" added
  ASSERT_EQ(kit_->IndexMove(h, key, found, -1), 0);
  EXPECT_EQ(key, "ATLAS     ");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  // The run really spans pages: more than 3 leaves.
  EXPECT_GT(ReadBytes("RUN.NDX").size(), 6u * 512);
}

TEST_F(NdxTest, DeletingTheLastKeyOfALeafKeepsBranchKeysTrue) {
  int h = Create("LAST", 1);  // 42 a page
  Model model;
  for (int i = 0; i < 200; ++i) {
    std::string k(1, char('A' + i % 20));
    ASSERT_EQ(kit_->IndexAddKey(h, k, i + 1), 0);
    model.Add(k, i + 1);
  }
  ExpectSound(h, "built");
  // Delete, again and again, the largest key of the first leaf: the last
  // entry before the first entry of the second leaf.
  NdxIndex* index = kit_->IndexOf(h);
  ASSERT_NE(index, nullptr);
  for (int round = 0; round < 60 && !model.pairs().empty(); ++round) {
    // The first leaf's last entry is entry 41 of the walk, or the last.
    const size_t at = std::min<size_t>(41, model.pairs().size() - 1);
    auto victim = model.pairs()[at];
    ASSERT_EQ(kit_->IndexDeleteKey(h, victim.first, victim.second), 0);
    model.Delete(victim.first, victim.second);
    ExpectSound(h, "round " + std::to_string(round));
    if (HasFailure()) return;
  }
  ExpectContents(h, model, "after");
  ASSERT_EQ(kit_->IndexClose(h), 0);
}

TEST_F(NdxTest, EmptyingAnIndexAndRefillingIt) {
  int h = Create("EMPTY", 8);
  Model model;
  std::mt19937 rng(7);
  for (int i = 1; i <= 600; ++i) {
    std::string k = std::to_string(rng() % 50);
    k.resize(8, ' ');
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    model.Add(k, i);
  }
  auto pairs = model.pairs();
  std::shuffle(pairs.begin(), pairs.end(), rng);
  for (const auto& p : pairs) {
    ASSERT_EQ(kit_->IndexDeleteKey(h, p.first, p.second), 0);
    model.Delete(p.first, p.second);
    ExpectSound(h, "emptying");
    if (HasFailure()) return;
  }
  std::string key;
  int record = 0;
  EXPECT_EQ(kit_->IndexMove(h, key, record, -2), 123);
  EXPECT_EQ(kit_->IndexMove(h, key, record, 2), 123);
  key = "";
  EXPECT_EQ(kit_->IndexMove(h, key, record, 0), 122);
  ASSERT_EQ(kit_->IndexClose(h), 0);
  // Closed empty, the file is as small as a new one.
  EXPECT_EQ(ReadBytes("EMPTY.NDX").size(), 1024u);
  ExpectFileSound("EMPTY.NDX");
  ASSERT_EQ(kit_->IndexOpen(h, "EMPTY", 3, 0, "", 0, 0, 0), 0);
  for (int i = 1; i <= 300; ++i) {
    std::string k = std::to_string(i % 17);
    k.resize(8, ' ');
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    model.Add(k, i);
  }
  ExpectSound(h, "refilled");
  ExpectContents(h, model, "refilled");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("EMPTY.NDX");
}

TEST_F(NdxTest, BytesAbove127SortAsUnsigned) {
  int h = Create("HIGH", 1);
  const std::string keys[] = {"\xFF", "A", "\x80", "\x01", "z", "\xE1"};
  int r = 1;
  for (const auto& k : keys) ASSERT_EQ(kit_->IndexAddKey(h, k, r++), 0);
  std::vector<int> order;
  std::string key;
  int record = 0;
  for (int st = kit_->IndexMove(h, key, record, -2); st == 0; st = kit_->IndexMove(h, key, record, 1))
    order.push_back(record);
  EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 3, 6, 1}));
  key = "\x81";
  ASSERT_EQ(kit_->IndexMove(h, key, record, 0), 0);
  EXPECT_EQ(record, 6);  // "\xE1"
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
}

TEST_F(NdxTest, HundredByteKeys) {
  int h = Create("WIDE", 100);
  Model model;
  for (int i = 1; i <= 300; ++i) {
    std::string k(100, ' ');
    k[0] = char('A' + i % 7);
    k[99] = char('0' + i % 10);  // the last byte counts too
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    model.Add(k, i);
  }
  ExpectSound(h, "built");
  ExpectContents(h, model, "built");
  std::string shorter(99, 'A');
  EXPECT_EQ(kit_->IndexAddKey(h, shorter, 1), 125);
  std::string longer(101, 'A');
  int record = 0;
  EXPECT_EQ(kit_->IndexMove(h, longer, record, 0), 125);
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
  int bad = 0;
  EXPECT_EQ(kit_->IndexOpen(bad, "BAD", 3, 0, "T", 101, 0, 2), 100);
  EXPECT_EQ(kit_->IndexOpen(bad, "BAD", 3, 0, "T", 0, 0, 2), 100);
  EXPECT_EQ(bad, 0);
}

TEST_F(NdxTest, StatusesOfMisuse) {
  int h = Create("ST", 4);
  std::string key = "ABCD";
  int record = 0;
  EXPECT_EQ(kit_->IndexAddKey(h, "ABC", 1), 125);
  EXPECT_EQ(kit_->IndexDeleteKey(h, "ABCDE", 1), 125);
  EXPECT_EQ(kit_->IndexDeleteKey(h, "ABCD", 1), 124);
  EXPECT_EQ(kit_->IndexMove(h, key, record, 1), 123);  // empty
  EXPECT_EQ(kit_->IndexMove(h, key, record, 7), 100);
  EXPECT_EQ(kit_->IndexAddKey(7, "ABCD", 1), 104);
  EXPECT_EQ(kit_->IndexMove(0, key, record, 1), 104);
  EXPECT_EQ(kit_->IndexMove(26, key, record, 1), 104);
  int closed = 9;
  EXPECT_EQ(kit_->IndexClose(closed), 104);
  EXPECT_EQ(closed, 0);
  int other = 0;
  EXPECT_EQ(kit_->IndexOpen(other, "NOSUCH", 3, 0, "", 4, 0, 0), 2);
  EXPECT_EQ(kit_->IndexOpen(other, "ST.NDX", 3, 0, "", 4, 0, 0), 113);  // open on handle h
  EXPECT_EQ(kit_->IndexOpen(other, "X", 3, 0, "", 4, 0, 5), 100);
  EXPECT_EQ(kit_->IndexOpen(other, "X", 3, 0, "", 4, 1, 2), 100);  // numeric keys
  // A data-file handle is not an index.
  int dbf = 0;
  ASSERT_EQ(kit_->DbfOpen(dbf, "D", 3, 2), 0);
  EXPECT_EQ(kit_->IndexAddKey(dbf, "ABCD", 1), 104);
  EXPECT_EQ(kit_->DbfClose(dbf, 0), kKitOk);
  // Handles 1..25, then 4.
  std::vector<int> handles;
  for (int i = 0; i < 24; ++i) {
    int n = 0;
    ASSERT_EQ(kit_->IndexOpen(n, "F" + std::to_string(i), 3, 0, "", 4, 0, 2), 0);
    handles.push_back(n);
  }
  int full = 0;
  EXPECT_EQ(kit_->IndexOpen(full, "ONEMORE", 3, 0, "", 4, 0, 2), 4);
  EXPECT_EQ(full, 0);
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(handles.front(), 2);
  EXPECT_EQ(handles.back(), 25);
  for (int& n : handles) EXPECT_EQ(kit_->IndexClose(n), kKitOk);
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
}

TEST_F(NdxTest, PositionAroundTheEnds) {
  int h = Create("POS", 1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(kit_->IndexAddKey(h, std::string(1, char('B' + 2 * i)), i + 1), 0);
  int closed = h;
  ASSERT_EQ(kit_->IndexClose(closed), 0);
  ASSERT_EQ(kit_->IndexOpen(h, "POS", 3, 0, "", 0, 0, 0), 0);
  std::string key;
  int record = 0;
  EXPECT_EQ(kit_->IndexMove(h, key, record, -1), 123);  // before the first
  ASSERT_EQ(kit_->IndexMove(h, key, record, 1), 0);
  EXPECT_EQ(key, "B");
  EXPECT_EQ(kit_->IndexMove(h, key, record, -1), 123);
  EXPECT_EQ(key, "B");  // unchanged
  ASSERT_EQ(kit_->IndexMove(h, key, record, 1), 0);
  EXPECT_EQ(key, "D");
  ASSERT_EQ(kit_->IndexMove(h, key, record, 2), 0);
  EXPECT_EQ(key, "J");
  EXPECT_EQ(kit_->IndexMove(h, key, record, 1), 123);
  ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);
  EXPECT_EQ(key, "H");
  key = "K";
  EXPECT_EQ(kit_->IndexMove(h, key, record, 0), 122);
  ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);  // after the last
  EXPECT_EQ(key, "J");
  key = "E";
  ASSERT_EQ(kit_->IndexMove(h, key, record, 0), 0);
  EXPECT_EQ(key, "F");
  // The position survives changes: an add stands on the added pair, a
  // delete on the pair that followed.
  ASSERT_EQ(kit_->IndexAddKey(h, "F", 9), 0);
  ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);
  EXPECT_EQ(record, 3);
  ASSERT_EQ(kit_->IndexDeleteKey(h, "F", 3), 0);
  ASSERT_EQ(kit_->IndexMove(h, key, record, 1), 0);
  EXPECT_EQ(key, "H");
  ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);
  EXPECT_EQ(record, 9);
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
}

TEST_F(NdxTest, UniqueIndexRefusesASecondEqualKey) {
  int h = 0;
  ASSERT_EQ(kit_->IndexOpen(h, "UNI", 3, 1, "T", 2, 0, 2), 0);
  ASSERT_EQ(kit_->IndexAddKey(h, "AB", 1), 0);
  EXPECT_EQ(kit_->IndexAddKey(h, "AB", 2), 120);
  ASSERT_EQ(kit_->IndexAddKey(h, "AC", 2), 0);
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
  EXPECT_EQ(ReadBytes("UNI.NDX")[23], 1);
}

TEST_F(NdxTest, ModeSixWritesOnlyAtCloseModeTwoAtOnce) {
  int six = Create("SIX", 4, 6);
  int two = Create("TWO", 4, 2);
  Model model;
  for (int i = 1; i <= 200; ++i) {
    const std::string k = std::to_string(1000 + (i * 37) % 200);
    ASSERT_EQ(kit_->IndexAddKey(six, k, i), 0);
    ASSERT_EQ(kit_->IndexAddKey(two, k, i), 0);
    model.Add(k, i);
  }
  EXPECT_EQ(ReadBytes("SIX.NDX").size(), 1024u);
  std::vector<uint8_t> twoBytes = ReadBytes("TWO.NDX");
  ASSERT_GT(twoBytes.size(), 1024u);
  EXPECT_EQ(Le32At(twoBytes, 4) * 512u, twoBytes.size());
  ASSERT_EQ(kit_->IndexClose(six), 0);
  ASSERT_EQ(kit_->IndexClose(two), 0);
  ExpectFileSound("SIX.NDX");
  ExpectFileSound("TWO.NDX");
  for (const char* name : {"SIX", "TWO"}) {
    int h = 0;
    ASSERT_EQ(kit_->IndexOpen(h, name, 3, 0, "", 0, 0, 0), 0);
    ExpectContents(h, model, name);
    EXPECT_EQ(kit_->IndexClose(h), kKitOk);
  }
}

// ---------------------------------------------------------------- gathered keys (mode 6)

TEST_F(NdxTest, GatheredKeysAreAllThereInOrderAtTheFirstMove) {
  struct Case {
    int keyLength, letters, count;
    unsigned seed;
  } cases[] = {{1, 5, 3000, 1}, {6, 3, 2500, 2}, {8, 4, 2000, 3}, {9, 4, 2000, 4}, {25, 2, 3000, 5},
               {100, 6, 700, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength));
    int h = Create("GAT", c.keyLength, 6);
    NdxIndex* index = kit_->IndexOf(h);
    ASSERT_NE(index, nullptr);
    Model model;
    std::mt19937 rng(c.seed);
    for (int i = 1; i <= c.count; ++i) {
      // Few letters at both ends of the key: long runs of equal keys, and
      // keys that differ only after their 8th byte.
      std::string key(size_t(c.keyLength), ' ');
      key[0] = char('A' + rng() % unsigned(c.letters));
      key.back() = char('a' + rng() % unsigned(c.letters));
      ASSERT_EQ(kit_->IndexAddKey(h, key, i), 0);
      model.Add(key, i);
    }
    EXPECT_EQ(index->gatheredCount(), size_t(c.count));
    EXPECT_EQ(ReadBytes("GAT.NDX").size(), 1024u);
    ExpectContents(h, model, "first walk");
    EXPECT_EQ(index->gatheredCount(), 0u);
    ExpectSound(h, "loaded");
    ASSERT_EQ(kit_->IndexClose(h), 0);
    ExpectFileSound("GAT.NDX");
    ASSERT_EQ(kit_->IndexOpen(h, "GAT", 3, 0, "", 0, 0, 0), 0);
    ExpectContents(h, model, "reopened");
    ASSERT_EQ(kit_->IndexClose(h), 0);
  }
}

// The same operations on a mode-2 index (one key at a time) and on a mode-6
// index (keys gathered, loaded or merged when a move, a deletion or a check
// needs the tree) give the same statuses, keys and record numbers.
TEST_F(NdxTest, GatheringIndexAnswersAsTheOneByOneIndexDoes) {
  struct Case {
    int keyLength, letters, operations;
    size_t gatherPairs;  // memory bound in pairs; 0 = the default bound
    unsigned seed;
  } cases[] = {{3, 3, 2000, 0, 11}, {12, 2, 2000, 0, 12}, {25, 4, 2000, 40, 13}, {1, 4, 1500, 7, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength));
    int one = Create("ONE", c.keyLength, 2);
    int gat = Create("GAT", c.keyLength, 6);
    if (c.gatherPairs)
      kit_->IndexOf(gat)->SetGatherLimit(c.gatherPairs * (size_t(c.keyLength) + 20));
    Model model;
    std::mt19937 rng(c.seed);
    int nextRecord = 1;
    auto randomKey = [&](size_t length) {
      std::string k(length, ' ');
      for (size_t i = 0; i < std::min<size_t>(length, 2); ++i) k[i] = char('A' + rng() % unsigned(c.letters));
      return k;
    };
    for (int op = 0; op < c.operations; ++op) {
      const int kind = int(rng() % 100);
      SCOPED_TRACE("operation " + std::to_string(op) + " kind " + std::to_string(kind));
      if (kind < 60) {
        // Bursts of adds, so that many pairs are gathered at a time.
        const int burst = kind < 10 ? 1 + int(rng() % 60) : 1;
        for (int b = 0; b < burst; ++b) {
          const std::string k = randomKey(size_t(c.keyLength));
          ASSERT_EQ(kit_->IndexAddKey(one, k, nextRecord), 0);
          ASSERT_EQ(kit_->IndexAddKey(gat, k, nextRecord), 0);
          model.Add(k, nextRecord++);
        }
      } else if (kind < 68) {
        std::pair<std::string, int> victim{randomKey(size_t(c.keyLength)), nextRecord + 5};
        if (!model.pairs().empty() && kind < 66) victim = model.pairs()[rng() % model.pairs().size()];
        const int st = kit_->IndexDeleteKey(one, victim.first, victim.second);
        ASSERT_EQ(kit_->IndexDeleteKey(gat, victim.first, victim.second), st);
        if (st == 0) model.Delete(victim.first, victim.second);
      } else if (kind < 70) {
        ExpectSound(gat, "check");
        if (HasFailure()) return;
      } else {
        static const int modes[] = {-2, -1, 0, 1, 2};
        const int mode = modes[rng() % 5];
        std::string k1 = mode == 0 ? randomKey(rng() % 3) : "in";
        std::string k2 = k1;
        int r1 = -1, r2 = -1;
        const int st = kit_->IndexMove(one, k1, r1, mode);
        ASSERT_EQ(kit_->IndexMove(gat, k2, r2, mode), st) << "mode " << mode;
        ASSERT_EQ(k2, k1) << "mode " << mode;
        ASSERT_EQ(r2, r1) << "mode " << mode;
      }
    }
    ExpectContents(gat, model, "end");
    ExpectSound(gat, "end");
    ASSERT_EQ(kit_->IndexClose(one), 0);
    ASSERT_EQ(kit_->IndexClose(gat), 0);
    ExpectFileSound("GAT.NDX");
  }
}

TEST_F(NdxTest, AddsInterleavedWithSeeksMergeIntoTheLoadedTree) {
  int h = Create("MIX", 5, 6);
  NdxIndex* index = kit_->IndexOf(h);
  Model model;
  int record = 1;
  auto add = [&](const std::string& k) {
    ASSERT_EQ(kit_->IndexAddKey(h, k, record), 0);
    model.Add(k, record++);
  };
  for (int i = 0; i < 500; ++i) add("K" + std::to_string(1000 + (i * 7) % 500).substr(1) + " ");
  std::string key = "K25";
  int found = 0;
  ASSERT_EQ(kit_->IndexMove(h, key, found, 0), 0);  // loads the empty tree
  EXPECT_EQ(key, "K250 ");
  EXPECT_EQ(found, model.pairs()[model.Seek("K25")].second);
  // More keys into the loaded tree, equal ones among them, seeks between.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 120; ++i) add("K" + std::to_string(1000 + (i * 13 + round) % 400).substr(1, 2) + "5 ");
    add("K999 ");
    EXPECT_EQ(index->gatheredCount(), 121u);
    key = "K2";
    ASSERT_EQ(kit_->IndexMove(h, key, found, 0), 0);
    const size_t at = model.Seek("K2");
    EXPECT_EQ(key, model.pairs()[at].first);
    EXPECT_EQ(found, model.pairs()[at].second);
    ASSERT_EQ(kit_->IndexMove(h, key, found, -1), 0);
    EXPECT_EQ(found, model.pairs()[at - 1].second);
    ExpectSound(h, "round " + std::to_string(round));
  }
  // The position after adds is the pair added last, the last of its run.
  add("K0005");
  add("K0005");
  ASSERT_EQ(kit_->IndexMove(h, key, found, 1), 0);
  EXPECT_EQ(key, model.pairs()[model.Seek("K0006")].first);
  ASSERT_EQ(kit_->IndexMove(h, key, found, -1), 0);
  EXPECT_EQ(found, record - 1);
  ExpectContents(h, model, "end");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("MIX.NDX");
}

// Past its memory bound an empty index writes the gathered pairs to disk as
// sorted runs and keeps counting them as gathered; the first move merges
// them into one load, the very file an index with room for every pair in
// memory writes. Once the tree has keys, the bound puts the pairs into it.
TEST_F(NdxTest, GatheredSetGoesToRunsAtItsMemoryBoundAndIntoATreeWithKeys) {
  const int K = 10;
  auto keyOf = [](std::mt19937& rng) {
    std::string k(K, ' ');
    k[0] = char('A' + rng() % 20);
    k[5] = char('a' + rng() % 3);
    return k;
  };
  int h = Create("BOUND", K, 6);
  NdxIndex* index = kit_->IndexOf(h);
  index->SetGatherLimit(50 * (K + 40));
  int all = Create("ALL", K, 6);
  Model model;
  std::mt19937 rng(5);
  std::vector<size_t> runs;
  for (int i = 1; i <= 400; ++i) {
    const std::string k = keyOf(rng);
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    ASSERT_EQ(kit_->IndexAddKey(all, k, i), 0);
    model.Add(k, i);
    ASSERT_EQ(index->gatheredCount(), size_t(i));
    runs.push_back(index->spilledRuns());
  }
  EXPECT_EQ(runs[49], 0u);
  EXPECT_EQ(runs[50], 1u);  // the 51st pair passes the bound
  EXPECT_EQ(runs[101], 2u);
  EXPECT_EQ(runs[399], 7u);
  EXPECT_EQ(kit_->IndexOf(all)->spilledRuns(), 0u);
  EXPECT_EQ(ReadBytes("BOUND.NDX").size(), 1024u);
  ExpectContents(h, model, "merged");
  EXPECT_EQ(index->gatheredCount(), 0u);
  EXPECT_EQ(index->spilledRuns(), 0u);
  ExpectSound(h, "merged");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ASSERT_EQ(kit_->IndexClose(all), 0);
  EXPECT_EQ(ReadBytes("BOUND.NDX"), ReadBytes("ALL.NDX"));
  ExpectFileSound("BOUND.NDX");

  // A tree with keys takes the gathered pairs at the bound.
  h = Create("KEYS", K, 6);
  index = kit_->IndexOf(h);
  index->SetGatherLimit(50 * (K + 40));
  Model more;
  for (int i = 1; i <= 10; ++i) {
    const std::string k = keyOf(rng);
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    more.Add(k, i);
  }
  std::string key;
  int record = 0;
  ASSERT_EQ(kit_->IndexMove(h, key, record, -2), 0);
  std::vector<size_t> gathered;
  for (int i = 11; i <= 200; ++i) {
    const std::string k = keyOf(rng);
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    more.Add(k, i);
    gathered.push_back(index->gatheredCount());
  }
  EXPECT_EQ(gathered[49], 50u);
  EXPECT_EQ(gathered[50], 0u);  // inserted into the tree
  EXPECT_EQ(index->spilledRuns(), 0u);
  ExpectContents(h, more, "inserted");
  ExpectSound(h, "inserted");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("KEYS.NDX");
}

TEST_F(NdxTest, EqualKeysAcrossTheMemoryBoundKeepArrivalOrder) {
  // Runs of "SAME" keys that every flush cuts; other keys before and after.
  const int K = 6;
  int h = Create("EQ", K, 6);
  kit_->IndexOf(h)->SetGatherLimit(33 * (K + 20));
  Model model;
  const std::string same = "SAME  ";
  for (int i = 1; i <= 1000; ++i) {
    std::string k = i % 4 == 0 ? (i % 8 == 0 ? "ZZZ   " : "AAA   ") : same;
    ASSERT_EQ(kit_->IndexAddKey(h, k, i), 0);
    model.Add(k, i);
  }
  std::string key = "SAME";
  int record = 0;
  ASSERT_EQ(kit_->IndexMove(h, key, record, 0), 0);
  std::vector<int> run{record};
  while (kit_->IndexMove(h, key, record, 1) == 0 && key == same) run.push_back(record);
  std::vector<int> want;
  for (int i = 1; i <= 1000; ++i)
    if (i % 4 != 0) want.push_back(i);
  EXPECT_EQ(run, want);
  ExpectContents(h, model, "walk");
  ExpectSound(h, "walk");
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("EQ.NDX");
}

TEST_F(NdxTest, GatheringKeepsTheStatusesOfAnAddAndModeTwoAddsOneByOne) {
  int six = Create("SIX", 4, 6);
  NdxIndex* index = kit_->IndexOf(six);
  ASSERT_EQ(kit_->IndexAddKey(six, "ABCD", 1), 0);
  EXPECT_EQ(kit_->IndexAddKey(six, "ABC", 2), 125);
  EXPECT_EQ(kit_->IndexAddKey(six, "ABCDE", 2), 125);
  EXPECT_EQ(kit_->IndexAddKey(six, "ABCD", 0), 100);
  EXPECT_EQ(index->gatheredCount(), 1u);
  EXPECT_EQ(kit_->IndexDeleteKey(six, "ABCD", 2), 124);
  EXPECT_EQ(index->gatheredCount(), 0u);
  ASSERT_EQ(kit_->IndexDeleteKey(six, "ABCD", 1), 0);
  std::string key;
  int record = 0;
  EXPECT_EQ(kit_->IndexMove(six, key, record, -2), 123);
  // IndexFlush puts the gathered pairs into the tree and writes it out.
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(kit_->IndexAddKey(six, std::to_string(1000 + i % 10), i), 0);
  ASSERT_EQ(kit_->IndexFlush(six), 0);
  EXPECT_EQ(index->gatheredCount(), 0u);
  EXPECT_GT(ReadBytes("SIX.NDX").size(), 1024u);
  ExpectFileSound("SIX.NDX");
  EXPECT_EQ(kit_->IndexClose(six), kKitOk);

  // Mode 2 puts every key into the tree (and the file) at once.
  int two = Create("TWO", 4, 2);
  ASSERT_EQ(kit_->IndexAddKey(two, "ABCD", 1), 0);
  EXPECT_EQ(kit_->IndexOf(two)->gatheredCount(), 0u);
  EXPECT_EQ(kit_->IndexOf(two)->root(), 1u);
  EXPECT_EQ(ReadBytes("TWO.NDX")[512], 1);  // the root leaf holds one pair
  EXPECT_EQ(kit_->IndexClose(two), kKitOk);

  // A unique index refuses an equal key at the add, in mode 6 too.
  int uni = 0;
  ASSERT_EQ(kit_->IndexOpen(uni, "UNI", 3, 1, "T", 2, 0, 6), 0);
  ASSERT_EQ(kit_->IndexAddKey(uni, "AB", 1), 0);
  EXPECT_EQ(kit_->IndexAddKey(uni, "AB", 2), 120);
  EXPECT_EQ(kit_->IndexClose(uni), kKitOk);
}

// The bulk-loaded layout, read back from the bytes: 227 keys of 25
// characters (14 a page) make 15 full leaves and two that share 17 pairs,
// two branches over 9 and 8 leaves, and a root over the two branches.
TEST_F(NdxTest, BulkLoadedFileLaidOutAsTheNodeTableSays) {
  const int K = 25, R = 36, C = 14, total = 227;
  int h = Create("BULK", K, 6);
  auto keyOf = [](int n) {
    std::string k = "KEY" + std::to_string(1000 + n);
    k.resize(25, ' ');
    return k;
  };
  std::vector<int> order(total);
  for (int i = 0; i < total; ++i) order[size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int n : order) ASSERT_EQ(kit_->IndexAddKey(h, keyOf(n), n + 1), 0);
  ASSERT_EQ(kit_->IndexClose(h), 0);
  std::vector<uint8_t> b = ReadBytes("BULK.NDX");
  ASSERT_EQ(b.size(), 21u * 512);
  EXPECT_EQ(Le32At(b, 0), 20u);  // root
  EXPECT_EQ(Le32At(b, 4), 21u);  // pages
  auto keyAt = [&](size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + K); };
  // Leaves: pages 1 to 17, in key order.
  const int sizes[17] = {C, C, C, C, C, C, C, C, C, C, C, C, C, C, C, 9, 8};
  std::vector<int> lastOfLeaf;
  int next = 0;
  for (int page = 1; page <= 17; ++page) {
    const size_t p = size_t(page) * 512;
    ASSERT_EQ(Le32At(b, p), uint32_t(sizes[page - 1])) << "leaf " << page;
    for (int i = 0; i < sizes[page - 1]; ++i, ++next) {
      const size_t e = p + 4 + size_t(i * R);
      EXPECT_EQ(Le32At(b, e), 0u);
      EXPECT_EQ(Le32At(b, e + 4), uint32_t(next + 1));
      EXPECT_EQ(keyAt(e + 8), keyOf(next));
    }
    lastOfLeaf.push_back(next - 1);
  }
  // Branches: (child, 0, largest key of the child) per key, then the last child.
  struct Branch {
    int page, firstChild, keys;
  } branches[] = {{18, 1, 8}, {19, 10, 7}};
  for (const Branch& br : branches) {
    const size_t p = size_t(br.page) * 512;
    ASSERT_EQ(Le32At(b, p), uint32_t(br.keys)) << "branch " << br.page;
    for (int i = 0; i < br.keys; ++i) {
      const size_t e = p + 4 + size_t(i * R);
      EXPECT_EQ(Le32At(b, e), uint32_t(br.firstChild + i));
      EXPECT_EQ(Le32At(b, e + 4), 0u);
      EXPECT_EQ(keyAt(e + 8), keyOf(lastOfLeaf[size_t(br.firstChild + i - 1)]));
    }
    EXPECT_EQ(Le32At(b, p + 4 + size_t(br.keys * R)), uint32_t(br.firstChild + br.keys));
  }
  const size_t root = 20 * 512;
  EXPECT_EQ(Le32At(b, root), 1u);
  EXPECT_EQ(Le32At(b, root + 4), 18u);
  EXPECT_EQ(Le32At(b, root + 8), 0u);
  EXPECT_EQ(keyAt(root + 12), keyOf(lastOfLeaf[8]));  // the largest key under page 18
  EXPECT_EQ(Le32At(b, root + 4 + R), 19u);
  ExpectFileSound("BULK.NDX");
}

// An index laid out by hand from the header table: a branch root (page 3)
// over two leaves, as another program writes it.
TEST_F(NdxTest, ReadsAHandBuiltTwoLevelIndex) {
  const int K = 3, R = 12;
  std::vector<uint8_t> b(4 * 512, 0);
  Put32At(b, 0, 3);
  Put32At(b, 4, 4);
  Put16At(b, 12, K);
  Put16At(b, 14, 504 / R);
  Put16At(b, 18, R);
  std::string expr = "NAME";
  std::copy(expr.begin(), expr.end(), b.begin() + 24);
  auto entry = [&](size_t page, int i, uint32_t child, uint32_t rec, const std::string& key) {
    const size_t at = page * 512 + 4 + size_t(i * R);
    Put32At(b, at, child);
    Put32At(b, at + 4, rec);
    std::copy(key.begin(), key.end(), b.begin() + long(at + 8));
  };
  Put32At(b, 512, 3);  // leaf 1: ANN BOB BOB
  entry(1, 0, 0, 5, "ANN");
  entry(1, 1, 0, 2, "BOB");
  entry(1, 2, 0, 7, "BOB");
  Put32At(b, 1024, 2);  // leaf 2: BOB CID
  entry(2, 0, 0, 1, "BOB");
  entry(2, 1, 0, 4, "CID");
  Put32At(b, 1536, 1);  // root: (1, "BOB") then child 2
  entry(3, 0, 1, 0, "BOB");
  Put32At(b, 1536 + 4 + R, 2);
  WriteBytes("HAND.NDX", b);
  ExpectFileSound("HAND.NDX");
  int h = 0;
  ASSERT_EQ(kit_->IndexOpen(h, "HAND", 0, 0, "", 0, 0, 0), 0);
  std::vector<int> order;
  std::string key;
  int record = 0;
  for (int st = kit_->IndexMove(h, key, record, -2); st == 0; st = kit_->IndexMove(h, key, record, 1))
    order.push_back(record);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 7, 1, 4}));
  key = "B";
  ASSERT_EQ(kit_->IndexMove(h, key, record, 0), 0);
  EXPECT_EQ(record, 2);
  ASSERT_EQ(kit_->IndexAddKey(h, "BOB", 9), 0);  // after the last BOB, in leaf 2
  ExpectSound(h, "added");
  key = "C";
  ASSERT_EQ(kit_->IndexMove(h, key, record, 0), 0);
  ASSERT_EQ(kit_->IndexMove(h, key, record, -1), 0);
  EXPECT_EQ(record, 9);
  EXPECT_EQ(kit_->IndexClose(h), kKitOk);
}

}  // namespace
}  // namespace zeb
