// Index files byte for byte: the pages a build writes for a table of key
// sets, and the build past the memory bound (runs on disk merged into one
// load) against the build that keeps every key in memory.
#include <algorithm>
#include <random>

#include "dbase_fixture.h"

namespace zeb {
namespace {

// FNV-1a, 64 bits: a short stand-in for the whole file in the table.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

enum class Keys {
  kRandom,      // letters from a small alphabet at the start and the end
  kAllEqual,    // one key
  kAscending,   // every key above the one before
  kDescending,  // every key below the one before
  kHalfBlank,   // half of them all blanks, the rest random letters
  kHighBytes,   // bytes 0 to 255, above 127 among them
};

std::string MakeKey(Keys kind, int keyLength, int i, int count, std::mt19937& rng) {
  std::string k(size_t(keyLength), ' ');
  auto number = [&](int n) {
    std::string digits = std::to_string(1000000 + n).substr(1);
    for (size_t d = 0; d < k.size(); ++d) k[k.size() - 1 - d] = d < digits.size() ? digits[digits.size() - 1 - d] : 'N';
  };
  switch (kind) {
    case Keys::kRandom:
      k[0] = char('A' + rng() % 4);
      k.back() = char('a' + rng() % 5);
      if (keyLength > 9) k[8] = char('0' + rng() % 3);
      break;
    case Keys::kAllEqual:
      k.assign(size_t(keyLength), 'Q');
      break;
    case Keys::kAscending:
      number(i);
      break;
    case Keys::kDescending:
      number(count - i);
      break;
    case Keys::kHalfBlank:
      if (rng() % 2)
        for (char& c : k) c = char('A' + rng() % 26);
      break;
    case Keys::kHighBytes:
      for (char& c : k) c = char(rng() % 256 & (rng() % 3 ? 0xFF : 0x81));
      break;
  }
  return k;
}

// What is done to the index besides adding keys.
enum class Then {
  kNothing,       // adds only, then the close
  kSeekAndMore,   // a seek after half the keys (the tree is loaded), then the rest
  kDeleteAndAdd,  // the keys, a seek, some deletions, then as many again
  kEmptyAndFill,  // the keys, a seek, every key deleted (pages freed), then as many again
};

class NdxLayoutTest : public DbaseTest {
 protected:
  struct Built {
    std::vector<uint8_t> bytes;
    size_t spilledRuns = 0;  // at the end of the adds
  };
  // Adds `count` keys of the kind (record = arrival number) to a new index of
  // the mode; with a bound, that many bytes of gathered pairs.
  Built Build(const std::string& name, int keyLength, int mode, Keys kind, int count, Then then, unsigned seed,
              size_t bound = 0) {
    int h = 0;
    EXPECT_EQ(kit_->IndexOpen(h, name, 3, 0, "LAYOUT", keyLength, 0, mode), 0);
    NdxIndex* index = kit_->IndexOf(h);
    if (bound) index->SetGatherLimit(bound);
    std::mt19937 rng(seed);
    std::vector<std::string> added;
    auto add = [&](int i) {
      added.push_back(MakeKey(kind, keyLength, i, count, rng));
      EXPECT_EQ(kit_->IndexAddKey(h, added.back(), i), 0);
    };
    const int first = then == Then::kSeekAndMore ? count / 2 : count;
    for (int i = 1; i <= first; ++i) add(i);
    Built out;
    if (then != Then::kNothing) {
      std::string key = "B";
      int record = 0;
      (void)kit_->IndexMove(h, key, record, 0);
    }
    if (then == Then::kSeekAndMore)
      for (int i = first + 1; i <= count; ++i) add(i);
    if (then == Then::kDeleteAndAdd || then == Then::kEmptyAndFill) {
      const int step = then == Then::kDeleteAndAdd ? 3 : 1;
      for (int i = 1; i <= count; i += step) EXPECT_EQ(kit_->IndexDeleteKey(h, added[size_t(i - 1)], i), 0);
      for (int i = count + 1; i <= 2 * count; ++i) add(i);
    }
    out.spilledRuns = index->spilledRuns();
    EXPECT_EQ(kit_->IndexClose(h), 0);
    out.bytes = ReadBytes(name + ".NDX");
    ExpectFileSound(name + ".NDX");
    return out;
  }
};

// The files every build writes, pinned: a change to how keys are sorted,
// gathered or loaded must not move one byte of them.
TEST_F(NdxLayoutTest, FilesOfATableOfBuildsStayByteForByte) {
  struct Case {
    int keyLength, mode;
    Keys kind;
    int count;
    Then then;
    unsigned seed;
    size_t size;
    uint64_t hash;
  } cases[] = {
      {10, 6, Keys::kRandom, 0, Then::kNothing, 1, 1024, 0xaef3ec309d040fabull},
      {10, 6, Keys::kRandom, 1, Then::kNothing, 1, 1024, 0x1cb486ac0fab5e1aull},
      {25, 6, Keys::kAscending, 14, Then::kNothing, 1, 1024, 0xc24fb3d59e62ba54ull},
      {25, 6, Keys::kAscending, 15, Then::kNothing, 1, 2048, 0xcb35a830c207588eull},
      {25, 6, Keys::kRandom, 227, Then::kNothing, 2, 10752, 0x456e8383c50a0b70ull},
      {1, 6, Keys::kRandom, 3000, Then::kNothing, 3, 38912, 0x2dcf3c1e84062977ull},
      {4, 6, Keys::kHighBytes, 2500, Then::kNothing, 4, 32768, 0xf30360a1a87850beull},
      {8, 6, Keys::kRandom, 4000, Then::kNothing, 5, 70144, 0x443c417a3dbe76f3ull},
      {9, 6, Keys::kRandom, 4000, Then::kNothing, 6, 86528, 0x5a1f53e6856a5d73ull},
      {16, 6, Keys::kHalfBlank, 5000, Then::kNothing, 7, 129024, 0x44bbef3a80b74c98ull},
      {20, 6, Keys::kAllEqual, 3000, Then::kNothing, 8, 91136, 0xddd308afc69014b5ull},
      {25, 6, Keys::kDescending, 6000, Then::kNothing, 9, 236544, 0x0a66b319d33bfe82ull},
      {25, 6, Keys::kHalfBlank, 20000, Then::kNothing, 10, 785408, 0x1ba2e494ae1819e5ull},
      {32, 6, Keys::kHighBytes, 3000, Then::kNothing, 11, 140288, 0x00f1301b64ce30fdull},
      {100, 6, Keys::kRandom, 1500, Then::kNothing, 12, 240640, 0xb447378a8d02265aull},
      {12, 6, Keys::kRandom, 3000, Then::kSeekAndMore, 13, 110080, 0x2b3ab6cfaf4b8453ull},
      {6, 6, Keys::kRandom, 2000, Then::kDeleteAndAdd, 14, 99840, 0xfc360ebd628072dbull},
      {10, 6, Keys::kHalfBlank, 3000, Then::kEmptyAndFill, 17, 65024, 0xc3f1d18f16211debull},
      {25, 2, Keys::kRandom, 2000, Then::kNothing, 15, 144384, 0xe3345400ddb3f377ull},
      {7, 2, Keys::kAscending, 1000, Then::kDeleteAndAdd, 16, 35840, 0x283befbc01f27834ull},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n++) + ": key length " + std::to_string(c.keyLength) + ", " +
                 std::to_string(c.count) + " keys");
    const Built b = Build("PIN", c.keyLength, c.mode, c.kind, c.count, c.then, c.seed);
    EXPECT_EQ(b.bytes.size(), c.size);
    EXPECT_EQ(Fnv1a(b.bytes), c.hash);
  }
}

// A bound of a few dozen pairs makes many runs on disk; merged, they give
// the file of the build that holds every pair in memory, byte for byte.
TEST_F(NdxLayoutTest, RunsMergedPastTheBoundWriteTheFileOfTheBuildInMemory) {
  struct Case {
    int keyLength;
    Keys kind;
    int count;
    size_t boundPairs;
    unsigned seed;
  } cases[] = {
      {1, Keys::kRandom, 3000, 40, 21},     {8, Keys::kRandom, 4000, 100, 22},  {9, Keys::kHalfBlank, 4000, 33, 23},
      {25, Keys::kAllEqual, 3000, 70, 24},  {25, Keys::kDescending, 5000, 64, 25},
      {32, Keys::kHighBytes, 3000, 50, 26}, {100, Keys::kRandom, 1500, 20, 27}, {25, Keys::kAscending, 700, 699, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength) + ", " + std::to_string(c.count) + " keys");
    const Built all = Build("ALL", c.keyLength, 6, c.kind, c.count, Then::kNothing, c.seed);
    const Built runs = Build("RUNS", c.keyLength, 6, c.kind, c.count, Then::kNothing, c.seed,
                             c.boundPairs * size_t(c.keyLength + 40));
    EXPECT_EQ(all.spilledRuns, 0u);
    EXPECT_EQ(runs.spilledRuns, size_t(c.count) / (c.boundPairs + 1));
    EXPECT_EQ(runs.bytes, all.bytes);
  }
}

// An index whose cache holds only a few pages reads pages back from the
// file all the time: after every change it answers as an index with room
// for every page, and the files end byte for byte the same.
TEST_F(NdxLayoutTest, ASmallPageCacheAnswersAndWritesAsALargeOne) {
  struct Case {
    int keyLength, mode, operations;
    size_t cachePages;
    unsigned seed;
  } cases[] = {{5, 2, 3000, 1, 31}, {5, 2, 3000, 9, 32}, {25, 6, 3000, 2, 33}, {12, 6, 3000, 40, 34},
               {100, 2, 1500, 3, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key length " + std::to_string(c.keyLength) + ", cache of " + std::to_string(c.cachePages));
    int big = 0, small = 0;
    ASSERT_EQ(kit_->IndexOpen(big, "BIG", 3, 0, "T", c.keyLength, 0, c.mode), 0);
    ASSERT_EQ(kit_->IndexOpen(small, "SMALL", 3, 0, "T", c.keyLength, 0, c.mode), 0);
    kit_->IndexOf(small)->SetCacheLimit(c.cachePages);
    std::mt19937 rng(c.seed);
    std::vector<std::pair<std::string, int>> added;
    auto randomKey = [&] {
      std::string k(size_t(c.keyLength), ' ');
      k[0] = char('A' + rng() % 6);
      k[size_t(c.keyLength) / 2] = char('a' + rng() % 4);
      return k;
    };
    for (int op = 0; op < c.operations; ++op) {
      const int kind = int(rng() % 100);
      if (kind < 55) {
        const std::string k = randomKey();
        added.push_back({k, op + 1});
        ASSERT_EQ(kit_->IndexAddKey(small, k, op + 1), kit_->IndexAddKey(big, k, op + 1));
      } else if (kind < 75 && !added.empty()) {
        const auto victim = added[rng() % added.size()];
        ASSERT_EQ(kit_->IndexDeleteKey(small, victim.first, victim.second),
                  kit_->IndexDeleteKey(big, victim.first, victim.second));
      } else {
        static const int modes[] = {-2, -1, 0, 1, 2};
        const int mode = modes[rng() % 5];
        std::string k1 = mode == 0 ? randomKey().substr(0, rng() % 3) : "";
        std::string k2 = k1;
        int r1 = -1, r2 = -1;
        const int st = kit_->IndexMove(big, k1, r1, mode);
        ASSERT_EQ(kit_->IndexMove(small, k2, r2, mode), st) << "operation " << op << " mode " << mode;
        ASSERT_EQ(k2, k1);
        ASSERT_EQ(r2, r1);
      }
    }
    ASSERT_EQ(kit_->IndexClose(small), 0);
    ASSERT_EQ(kit_->IndexClose(big), 0);
    EXPECT_EQ(ReadBytes("SMALL.NDX"), ReadBytes("BIG.NDX"));
    ExpectFileSound("SMALL.NDX");
    // Read back through a small cache after the close.
    int h = 0;
    ASSERT_EQ(kit_->IndexOpen(h, "SMALL", 3, 0, "", 0, 0, 0), 0);
    kit_->IndexOf(h)->SetCacheLimit(c.cachePages);
    std::vector<std::string> problems;
    ASSERT_EQ(kit_->IndexCheck(h, problems), 0);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(kit_->IndexClose(h), kKitOk);
  }
}

// The indexes opened for reading share one cache budget: with four open,
// walking each from end to end keeps every cache within a quarter of it
// (and the block read last, a quarter of that at most, and the pages of
// the position's path, three levels in these trees);
// the one left open after the others close may use it all.
TEST_F(NdxLayoutTest, OpenIndexesShareOneReadCacheBudget) {
  constexpr size_t kBudget = 200;
  constexpr int kKeys = 6000;  // about 400 pages of 30-byte keys
  const char* names[] = {"ONE", "TWO", "THREE", "FOUR"};
  for (const char* name : names) {
    int h = 0;
    ASSERT_EQ(kit_->IndexOpen(h, name, 3, 0, "T", 30, 0, 6), 0);
    for (int r = 1; r <= kKeys; ++r) {
      std::string key = std::to_string(r * 7919 % kKeys);
      key.resize(30, ' ');
      ASSERT_EQ(kit_->IndexAddKey(h, key, r), 0);
    }
    ASSERT_EQ(kit_->IndexClose(h), 0);
  }
  NdxIndex::SetReadCacheBudget(kBudget);
  struct Restore {
    ~Restore() { NdxIndex::SetReadCacheBudget(kNdxReadCachePages); }
  } restore;
  std::vector<int> handles;
  for (const char* name : names) {
    int h = 0;
    ASSERT_EQ(kit_->IndexOpen(h, name, 3, 0, "", 0, 0, 0), 0);
    handles.push_back(h);
  }
  auto walk = [&](int h, size_t limit) {
    std::string key;
    int record = 0;
    int walked = 0;
    size_t most = 0;
    for (int st = kit_->IndexMove(h, key, record, IndexStep::kFirst); st == 0;
         st = kit_->IndexMove(h, key, record, IndexStep::kNext)) {
      ++walked;
      most = std::max(most, kit_->IndexOf(h)->cachedPages());
    }
    EXPECT_EQ(walked, kKeys);
    EXPECT_LE(most, limit + limit / 4 + 3);
    return most;
  };
  for (int h : handles) walk(h, kBudget / 4);
  for (size_t k = 1; k < handles.size(); ++k) ASSERT_EQ(kit_->IndexClose(handles[k]), 0);
  EXPECT_GT(walk(handles[0], kBudget), kBudget / 4);
  ASSERT_EQ(kit_->IndexClose(handles[0]), 0);
}

}  // namespace
}  // namespace zeb
