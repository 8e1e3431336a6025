// dBase III index files (.NDX): a B-tree of character keys in 512-byte pages.
//
// Header page (page 0):
//
//   OFFSET  SIZE  DESCRIPTION
//        0     4  root page number (u32, little-endian)
//        4     4  number of pages in the file = the next page to allocate (u32)
//        8     4  reserved, 0
//       12     2  key length K (u16), 1..100
//       14     2  keys per page C (u16) = 504 / R
//       16     2  key type (u16): 0 character; anything else is refused (112)
//       18     2  entry size R (u16) = K + 8 rounded up to a multiple of 4
//       20     2  reserved, 0
//       22     1  reserved, 0
//       23     1  unique flag: 1 = no two entries with the same key
//       24   488  key expression, NUL-terminated; the rest of the page is 0
//
// Node page (pages 1 .. number of pages - 1):
//
//   OFFSET    SIZE  DESCRIPTION
//        0       4  entry count n (u32), at most C
//        4   n x R  entries, each:
//                      +0  4  left child page (u32); 0 in a leaf
//                      +4  4  record number (u32); 0 in a branch
//                      +8  K  key, compared as unsigned bytes
//    4+n*R       4  branch only: the last child page, right of every key
//
//   A leaf holds n (key, record number) pairs in key order; among equal keys
//   the pair added last comes last. A branch with n keys has n + 1 children;
//   the key of entry i is the largest key in child i's subtree (so the first
//   child whose key is not below a key holds the first copy of it). A page is
//   a branch exactly when the child field of its first entry is not 0. A new
//   empty index is two pages: the header and an empty leaf as root (page 1).
//
// An index built with gathering on (a new, non-unique index whose pages are
// written back only when needed) does not insert added keys one by one: it
// keeps them in memory with their record numbers and arrival order until an
// operation needs the tree (a move, a deletion, a flush, a check, the close).
// They are then sorted, equal keys in arrival order, and either loaded
// bottom-up into an empty tree (leaves and branches full, the last two of a
// level sharing out what is left when the last would be less than half
// full; pages numbered leaves first, the root last) or inserted in that
// order into a tree that already has keys. When the gathered pairs outgrow
// a memory bound while the tree is empty, they are sorted and written to a
// scratch file as a run, and gathering goes on; when the tree is needed the
// runs are merged (equal keys in arrival order) into the same one load, so
// the file is the one a load of all the pairs at once gives, whatever the
// bound. Outgrowing the bound over a tree with keys inserts the pairs.
//
// Pages are read into a page cache of bounded size, in blocks of 64 KiB
// while the reads go forward through the file or the whole file fits the
// cache, else 4 KiB; past the bound the leaves are dropped (after writing
// the changed ones) and the branch pages kept.
//
// Pages that deletions empty go to a free list that later splits reuse; when
// the index is closed the last pages are moved into the free ones and the
// file is cut, so a closed file has no unreferenced pages. After deletions,
// leaves may lie at different depths (a branch left with one child is
// replaced by that child); readers that follow the child pointers do not
// depend on equal depths.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/scratch_file.h"

namespace zeb {

inline constexpr int kNdxPageSize = 512;
inline constexpr int kNdxMaxKeyLength = 100;
inline constexpr int kNdxHeaderRoot = 0;
inline constexpr int kNdxHeaderPageCount = 4;
inline constexpr int kNdxHeaderKeyLength = 12;
inline constexpr int kNdxHeaderKeysPerPage = 14;
inline constexpr int kNdxHeaderKeyType = 16;
inline constexpr int kNdxHeaderEntrySize = 18;
inline constexpr int kNdxHeaderUnique = 23;
inline constexpr int kNdxHeaderExpression = 24;
inline constexpr int kNdxMaxExpression = kNdxPageSize - kNdxHeaderExpression - 1;
// Deepest tree the reader follows; a deeper path means a loop of pages.
inline constexpr int kNdxMaxDepth = 32;
// Memory a build gathers its pairs in, sorting included, before it writes a
// sorted run to disk; with the rest of a build it stays within 64 MiB.
inline constexpr size_t kNdxDefaultGatherLimit = size_t(48) << 20;
// Pages cached before the leaves are dropped: 48 MiB in all for the indexes
// opened (searches and listings read them; a catalog opens one per indexed
// line, so they share it evenly), 8 MiB for one being built.
inline constexpr size_t kNdxReadCachePages = size_t(96) << 10;
inline constexpr size_t kNdxBuildCachePages = size_t(16) << 10;
// Pages read at once: 64 KiB.
inline constexpr uint32_t kNdxReadBlockPages = 128;

// Entry size for a key length: K + 8 rounded up to a multiple of 4.
constexpr int NdxEntrySize(int keyLength) { return (keyLength + 8 + 3) / 4 * 4; }
constexpr int NdxKeysPerPage(int keyLength) { return 504 / NdxEntrySize(keyLength); }

// A thrown kit status: raised deep inside the index or data-file code and
// turned into the returned status by the kit.
struct KitFailure {
  int status;
};

// One open index file with its page cache and its position.
class NdxIndex {
 public:
  NdxIndex() = default;
  NdxIndex(const NdxIndex&) = delete;
  NdxIndex& operator=(const NdxIndex&) = delete;

  // A new empty index replacing any file of that name. With `writeThrough`
  // the changed pages are written after every operation; otherwise they
  // stay in the cache until the index is flushed or closed (or the cache
  // grows past its limit), and the added keys of a non-unique index are
  // gathered (see above).
  void Create(const FileSystem& fs, std::string_view dosName, std::string_view expression,
              int keyLength, bool unique, bool writeThrough);
  // An existing index; opened read-only when the file cannot be written.
  void Open(const FileSystem& fs, std::string_view dosName);
  // Writes what is pending, gives back free pages and closes the file.
  void Close();
  void Flush();

  // The key length is checked at once; with gathering on, the pair joins
  // the gathered set instead of the tree.
  void AddKey(std::string_view key, uint32_t record);
  void DeleteKey(std::string_view key, uint32_t record);
  // Modes -2 first, -1 previous, 0 seek, 1 next, 2 last (see DbaseKit).
  // The ordinary end of a walk is a status, not a failure: kKitEndOfSeek
  // when nothing lies at or after the seek key, kKitMovedPastEnd past the
  // first or last key (or in an empty index); kKitOk on an entry. Damage
  // and file errors are thrown as for every other operation.
  [[nodiscard]] int Move(int mode, std::string& key, uint32_t& record);

  // Problems found by a walk of the whole tree; empty when the index is
  // sound. Pages on the free list count as accounted for.
  std::vector<std::string> Check();

  // Pairs handed over in key order.
  struct PairSource {
    // The next pair in key order (equal keys in arrival order); the key
    // stays valid until the next call. False at the end.
    [[nodiscard]] virtual bool Next(const uint8_t*& key, uint32_t& record) = 0;

   protected:
    ~PairSource() = default;
  };
  // Loads `total` pairs, given in key order (equal keys in the order they
  // are to stand), into this new, empty, non-unique index: the file is the
  // one that adding them one by one in that order and closing gives. For a
  // caller that has ordered the pairs already (the sort). A pair out of
  // order, or a count other than `total`, fails (general failure) and
  // leaves the index unusable; the position is then before the first entry.
  void LoadSorted(PairSource& pairs, uint64_t total);
  // The entries in key order: for dumps and tests.
  struct Entry {
    std::string key;
    uint32_t record;
  };
  std::vector<Entry> AllEntries();

  // Memory the gathered set may take (with what sorting it needs) before it
  // goes to a run on disk or, over a tree with keys, into the tree.
  void SetGatherLimit(size_t bytes) { gatherLimit_ = bytes; }
  // Pairs added but not yet in the tree: in memory and in runs on disk.
  size_t gatheredCount() const { return gatheredRecords_.size() + size_t(spilledPairs_); }
  // Sorted runs on disk waiting for the merge.
  size_t spilledRuns() const { return runs_.size(); }
  // Pages the cache may hold before the leaves are dropped.
  void SetCacheLimit(size_t pages) { cacheLimit_ = std::max<size_t>(pages, 1); }
  // Pages the cache holds now.
  size_t cachedPages() const { return cached_; }
  // The pages every index opened for reading shares (kNdxReadCachePages
  // unless changed; tests make it small).
  static void SetReadCacheBudget(size_t pages) { ReadCacheShare::SetBudget(pages); }

  int keyLength() const { return keyLength_; }
  int keysPerPage() const { return keysPerPage_; }
  bool unique() const { return unique_; }
  const std::string& expression() const { return expression_; }
  uint32_t root() const { return root_; }
  uint32_t pageCount() const { return pageCount_; }
  size_t freePageCount() const { return freePages_.size(); }
  const std::string& hostPath() const { return file_.hostPath(); }

 private:
  struct Page {
    uint32_t number = 0;
    bool dirty = false;
    bool leaf = true;
    bool checked = true;  // false for a page read with another, until it is asked for
    uint8_t bytes[kNdxPageSize] = {};
  };
  struct Step {
    Page* page;
    int slot;  // entry index in a leaf, child index in a branch
  };
  using Path = std::vector<Step>;

  // Page layout.
  int Count(const Page& p) const;
  void SetCount(Page& p, int n);
  // Entry i of a page: 0 to keysPerPage_ (the last a branch page's right
  // child), always inside the page's bytes.
  uint8_t* EntryAt(Page& p, int i) {
    assert(i >= 0 && i <= keysPerPage_ && "an entry within the page");
    return p.bytes + 4 + i * entrySize_;
  }
  const uint8_t* EntryAt(const Page& p, int i) const {
    assert(i >= 0 && i <= keysPerPage_ && "an entry within the page");
    return p.bytes + 4 + i * entrySize_;
  }
  uint32_t Child(const Page& p, int i) const;
  void SetChild(Page& p, int i, uint32_t child);
  uint32_t Record(const Page& p, int i) const;
  const uint8_t* KeyAt(const Page& p, int i) const { return EntryAt(p, i) + 8; }
  int Compare(const uint8_t* a, std::string_view b, size_t n) const;

  // The cache.
  Page& Fetch(uint32_t number);
  void CheckIncoming(const Page& p) const;
  Page& NewPage(bool leaf);
  void FreePage(Page& p);
  void MarkDirty(Page& p);
  void WriteHeader();
  void WritePages();
  void EndOperation();
  void TrimCache();
  void DropCache();
  void ReadHeader();
  void CompactFreePages();

  // Gathered keys.
  size_t PairBytes() const;
  size_t GatheredBytes() const;
  void ReserveGathered();
  [[nodiscard]] bool TreeEmpty();
  std::vector<uint32_t> SortGathered() const;
  void SpillGathered();
  void ApplyGathered();
  void Load(PairSource& pairs, uint64_t total);
  void InsertPair(std::string_view key, uint32_t record);

  // Walking.
  enum class Bound { kLower, kUpper, kPrefix };
  Path Descend(std::string_view key, Bound bound);
  void DescendEdge(Path& path, Page* from, bool first);
  [[nodiscard]] bool DescendToFirst(Path& path);
  [[nodiscard]] bool DescendToLast(Path& path);
  void CheckPathPage(const Path& path, uint32_t child) const;
  [[nodiscard]] bool StepNext(Path& path);
  [[nodiscard]] bool StepPrev(Path& path);
  [[nodiscard]] bool Normalize(Path& path);  // moves a slot at the end of a leaf on
  [[nodiscard]] bool FindPair(std::string_view key, uint32_t record, Path& path);
  void UpdateMaxUp(Path& path, size_t level, const uint8_t* newMax);
  void InsertIntoBranch(Path& path, size_t level, uint32_t leftChild, const uint8_t* key);
  std::string KeyString(const Page& p, int i) const;
  void SetPosition(const Path& path);
  void EnsurePath();

  struct CheckState;
  void CheckPage(CheckState& st, uint32_t number, int depth, bool& hasMax, std::string& maxKey);

  HostFile file_;
  bool writeThrough_ = true;
  bool headerDirty_ = false;
  uint64_t fileSize_ = 0;  // bytes on disk when opened or last written
  uint32_t root_ = 1;
  uint32_t pageCount_ = 2;
  int keyLength_ = 0;
  int keysPerPage_ = 0;
  int entrySize_ = 0;
  bool unique_ = false;
  std::string expression_;
  std::vector<std::unique_ptr<Page>> cache_;  // by page number
  // One share of the read cache budget, held while the index is open for
  // reading: the budget is divided evenly among the holders.
  class ReadCacheShare {
   public:
    ReadCacheShare() = default;
    ReadCacheShare(const ReadCacheShare&) = delete;
    ReadCacheShare& operator=(const ReadCacheShare&) = delete;
    ~ReadCacheShare() { Release(); }
    void Take();
    void Release();
    bool held() const { return held_; }
    static size_t Pages();
    static void SetBudget(size_t pages);

   private:
    bool held_ = false;
  };

  // The pages this index may cache now.
  size_t CacheLimit() const;

  size_t cached_ = 0;
  size_t cacheLimit_ = kNdxBuildCachePages;
  ReadCacheShare readShare_;
  uint32_t nextSequentialRead_ = 0;  // the page after the last block read
  std::vector<uint32_t> dirty_;
  std::vector<uint32_t> freePages_;

  // Pairs added but not yet in the tree, in arrival order: keys back to
  // back, keyLength_ bytes each.
  bool gather_ = false;
  size_t gatherLimit_ = kNdxDefaultGatherLimit;
  std::string gatheredKeys_;
  std::vector<uint32_t> gatheredRecords_;
  // Sorted runs of pairs (key, then the record number as u32) in a scratch
  // file beside the index, in the order they were written.
  struct Run {
    uint64_t begin, end;
  };
  std::unique_ptr<ScratchFile> spill_;
  std::vector<Run> runs_;
  uint64_t spilledPairs_ = 0;

  // The position: before the first entry, on an entry, or after the last.
  enum class Where { kBeforeFirst, kOn, kAfterLast };
  Where where_ = Where::kBeforeFirst;
  Path position_;
  bool positionValid_ = false;  // position_ matches the pages
  bool relocateAsLastOfRun_ = false;
  std::string positionKey_;
  uint32_t positionRecord_ = 0;
};

}  // namespace zeb
