// The sort engine: orders a catalog's entries on up to 10 levels and links
// them into the sort chain, reading the entry file once and writing it once.
//
// The order is the one a pass per level gives, the last level chosen first:
// each pass takes the entries in the order the pass before left (entry
// order in the first), builds the level line's index from them (keys added
// in that order, so equal keys keep it) and orders the entries as that
// index holds them, the entries set aside for a blank key (when blank keys
// are excluded) first in the order they came. The engine runs the same
// passes, but in memory:
//
//  - one sweep over the entry file (views into its read window, no copies
//    of records) makes for every entry one sort record holding the keys of
//    every level;
//  - a pass feeds its level's keys, in its order, to the line's index
//    (created anew through the kit: the kit gathers them and writes the
//    pages once) and sorts the records on (set-aside flag, key, arrival in
//    the pass); the sorted records are the next pass's order;
//  - the last pass's order gives every entry's next and previous link,
//    written in one sweep over the entry file in large blocks.
//
// Memory is bounded: the records of a pass are sorted in chunks of at most
// half the bound; when they do not fit in one chunk, each chunk is written
// as a sorted run to a scratch file beside the catalog (nameless, not a
// file of the catalog: platform/scratch_file.h) and the runs are merged as
// the next pass reads them.
//
// A sort record of the pass on level k (levels numbered as chosen, 1..K):
//
//   OFFSET        SIZE       DESCRIPTION
//   0             1          0 set aside (blank key, blank keys excluded), 1 otherwise
//   1             KL(k)      the key of level k
//   1 + KL(k)     4          arrival in the pass, big-endian (ties keep it)
//   5 + KL(k)     4          entry number, little-endian
//   9 + KL(k)     KL(k - 1) + ... + KL(1)
//                            the keys of the levels still to come, level
//                            k - 1 first
//
// The first 5 + KL(k) bytes are compared as unsigned bytes; no two records
// are equal there. A scratch file holds such records back to back, run
// after run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class CatalogStore;
class DbaseKit;
class FileSystem;

// One level of a sort: the line, its key length and its index.
struct SortLevel {
  int line = 0;
  int keyLength = 0;
  std::string indexName;  // without ".NDX"
  std::string title;      // the index's key expression
};

// Whether entries whose key for a level is blank go into the level's index
// (kIncluded) or are set aside ahead of all others (kSetAside: a key that
// begins with a blank or character 0 is marked, an all-blank one set aside).
enum class BlankKeys { kIncluded, kSetAside };

// The kit operation of a pass that failed.
enum class PassFailure { kOpeningIndex, kAddingKey };

// What a screen does while the engine runs. Every call but EntryTaken may
// stop the run.
class SortObserver {
 public:
  virtual ~SortObserver() = default;
  // The pass on `line` begins (`pass` 0 is the first, on the last level).
  virtual bool PassBegins(int /*pass*/, int /*line*/) { return true; }
  // An entry of the pass, in the pass's order, went into the index or was
  // set aside; `blankStart`: blank keys are excluded and its key begins
  // with a blank or character 0.
  virtual void EntryTaken(int /*entry*/, bool /*blankStart*/) {}
  // At the first entry of a pass and after every few hundred.
  virtual bool Poll(int /*pass*/) { return true; }
  // The kit refused to open the index or to add a key.
  virtual void IndexFailed(PassFailure /*failure*/, int /*status*/) {}
  // Every key of the pass is in its index; the entries are ordered next.
  virtual void KeysIn(int /*pass*/) {}
  // The pass has ordered the entries; `lastEntry` ends its order.
  virtual bool PassEnds(int /*pass*/, int /*lastEntry*/) { return true; }
};

enum class SortOutcome {
  kSorted,     // every pass ran: first(), last() and WriteLinks() apply
  kNoEntries,  // the catalog has no entries (the first pass's index is empty)
  kStopped,    // the observer stopped it, or the kit failed
};

// The memory the sort records of a run may take (256 MiB unless set);
// tests set a tiny bound to run the work-file path.
void SetSortMemoryBound(size_t bytes);
size_t SortMemoryBound();

// How the links reach the entry file.
enum class EntryFileWrite {
  kInPlace,  // its blocks patched where they are
  kReplace,  // a new file replaces it (cheap inside a journaled change)
};

class SortEngine {
 public:
  // `store` holds the catalog `stem`'s entry file, open.
  SortEngine(const FileSystem& fs, DbaseKit& kit, CatalogStore& store, std::string stem);
  ~SortEngine();
  SortEngine(const SortEngine&) = delete;
  SortEngine& operator=(const SortEngine&) = delete;

  // Runs the passes over entries 1 to `count`; `levels[0]` is level 1.
  [[nodiscard]] SortOutcome Run(const std::vector<SortLevel>& levels, BlankKeys blanks, int count, SortObserver& observer);
  // The ends of the chain of a sorted run.
  int first() const { return first_; }
  int last() const { return last_; }
  // Writes every entry's next and previous link in one sweep, the way the
  // caller says: inside a journaled change, kReplace writes the entry file
  // anew (the journal moves the original aside instead of copying its
  // bytes); kInPlace patches its blocks where they are. Both leave the same
  // bytes. The store is open on the file afterwards.
  void WriteLinks(EntryFileWrite how);
  // Whether the last run wrote sorted runs to a scratch file.
  bool spilled() const { return spilled_; }

  class Sorter;
  struct Buffers;

 private:
  void CloseIndex();

  const FileSystem& fs_;
  DbaseKit& kit_;
  CatalogStore& store_;
  std::string stem_;
  int handle_ = 0;
  int count_ = 0;
  int first_ = 0, last_ = 0;
  bool spilled_ = false;
  std::vector<uint32_t> next_, previous_;  // [n], entries 1..count
};

}  // namespace zeb
