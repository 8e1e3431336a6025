#include "index/sort_engine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "dbase/dbase_kit.h"
#include "dbase/ndx_index.h"
#include "lowlevel/record_sort.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "platform/scratch_file.h"
#include "store/catalog_store.h"
#include "store/codec.h"

namespace zeb {

namespace {

size_t memoryBound = size_t(256) << 20;
constexpr int kPollEvery = 256;
constexpr size_t kBlockBytes = size_t(1) << 20;
// How many records ahead a walk of a sorted chunk fetches into the cache.
constexpr size_t kPrefetchAhead = 16;

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void SetSortMemoryBound(size_t bytes) { memoryBound = std::max<size_t>(bytes, 1); }
size_t SortMemoryBound() { return memoryBound; }

// Memory kept from pass to pass of a run: the sorter's working memory and
// the chunks (and their orders) that passes no longer need, so that a pass
// takes those of the pass before last instead of allocating anew.
struct SortEngine::Buffers {
  RecordSorter sorter;
  std::vector<std::pair<LargeBuffer, size_t>> spare;  // buffers and their sizes

  LargeBuffer Take(size_t bytes) {
    for (auto it = spare.begin(); it != spare.end(); ++it)
      if (it->second >= bytes) {
        LargeBuffer b = std::move(it->first);
        spare.erase(it);
        return b;
      }
    if (!spare.empty()) spare.erase(spare.begin());  // too small for this pass: given back
    LargeBuffer b = AllocateLarge(bytes);
    sizes[b.get()] = bytes;
    return b;
  }
  void Give(LargeBuffer b) {
    if (!b) return;
    const size_t bytes = sizes[b.get()];
    spare.emplace_back(std::move(b), bytes);
  }
  std::map<const uint8_t*, size_t> sizes;
};

// The records of one pass: added in arrival order, handed out sorted. They
// are sorted in chunks; a pass whose records fill more than one chunk
// writes each sorted chunk as a run to a scratch file and merges the runs.
class SortEngine::Sorter {
 public:
  Sorter(Buffers& buffers, std::string workDir, size_t recordSize, size_t compared, size_t budget, size_t expected)
      : buffers_(buffers), sorter_(buffers.sorter), workDir_(std::move(workDir)), size_(recordSize), compared_(compared) {
    chunkRecords_ = std::max<size_t>(1, budget / (size_ + kRecordSortItemBytes));
    chunkRecords_ = std::min(chunkRecords_, std::max<size_t>(1, expected));
    chunk_ = buffers_.Take(chunkRecords_ * size_);
    orderBytes_ = buffers_.Take(chunkRecords_ * sizeof(uint32_t));
    order_ = reinterpret_cast<uint32_t*>(orderBytes_.get());
  }
  ~Sorter() { GiveBack(); }

  // Room for the next record.
  uint8_t* Add() {
    if (used_ == chunkRecords_) {
      SortChunk();
      WriteRun();
      used_ = 0;
    }
    return chunk_.get() + used_++ * size_;
  }

  // Every record is in: sorts what is left, ready for Next().
  void Finish() {
    SortChunk();
    if (runs_.empty()) return;
    if (used_ > 0) WriteRun();
    used_ = 0;
    GiveBack();
    sorter_.Release();
    StartMerge();
  }

  // Next() starts again from the first record.
  void Rewind() {
    if (runs_.empty()) {
      next_ = 0;
      return;
    }
    for (Run& run : runs_) run.reader.reset();
    StartMerge();
  }

  // The next record in order (nullptr after the last): valid until the
  // next call.
  const uint8_t* Next() {
    if (runs_.empty()) {
      if (next_ >= used_) return nullptr;
      // The records lie all over the chunk: the ones a little further on
      // are fetched into the cache while this one is used.
      if (next_ + kPrefetchAhead < used_) {
        const uint8_t* ahead = chunk_.get() + size_t(order_[next_ + kPrefetchAhead]) * size_;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + size_ - 1);
      }
      return chunk_.get() + size_t(order_[next_++]) * size_;
    }
    if (advance_) {
      advance_ = false;
      std::pop_heap(heap_.begin(), heap_.end(), Later{this});
      Run& run = runs_[heap_.back()];
      run.head = run.reader->Next(size_);
      if (run.head) std::push_heap(heap_.begin(), heap_.end(), Later{this});
      else heap_.pop_back();
    }
    if (heap_.empty()) return nullptr;
    advance_ = true;
    return runs_[heap_.front()].head;
  }

  // The entry that ends the order.
  uint32_t LastEntry() const {
    const uint8_t* last = nullptr;
    if (runs_.empty()) {
      if (used_ > 0) last = chunk_.get() + size_t(order_[used_ - 1]) * size_;
    } else {
      for (const Run& r : runs_)
        if (!last || std::memcmp(r.last.data(), last, compared_) > 0) last = r.last.data();
    }
    return last ? GetLe32(last + compared_) : 0;
  }

  bool spilled() const { return !runs_.empty(); }

 private:
  struct Run {
    uint64_t begin = 0, end = 0;  // its bytes in the scratch file
    std::vector<uint8_t> last;    // its last record
    std::unique_ptr<ScratchReader> reader;
    const uint8_t* head = nullptr;  // its next record in the merge
  };
  struct Later {
    const Sorter* s;
    bool operator()(uint32_t a, uint32_t b) const {
      return std::memcmp(s->runs_[a].head, s->runs_[b].head, s->compared_) > 0;
    }
  };

  // The chunk and its order go back for the passes to come.
  void GiveBack() {
    buffers_.Give(std::move(chunk_));
    buffers_.Give(std::move(orderBytes_));
    order_ = nullptr;
  }

  // Sorts the chunk's records on their compared bytes. The arrival in them
  // makes every record different.
  void SortChunk() {
    sorter_.Sort(chunk_.get(), used_, size_, compared_, order_);
    next_ = 0;
  }

  // The merge of the runs from their beginnings.
  void StartMerge() {
    heap_.clear();
    advance_ = false;
    const size_t share = std::max(size_, std::min(kBlockBytes, chunkRecords_ * size_ / runs_.size()) / size_ * size_);
    for (size_t r = 0; r < runs_.size(); ++r) {
      Run& run = runs_[r];
      run.reader = std::make_unique<ScratchReader>(*work_, run.begin, run.end, share);
      run.head = run.reader->Next(size_);
      if (run.head) heap_.push_back(static_cast<uint32_t>(r));
    }
    std::make_heap(heap_.begin(), heap_.end(), Later{this});
  }

  // Writes the sorted chunk as the next run of the scratch file.
  void WriteRun() {
    if (!work_) work_ = std::make_unique<ScratchFile>(workDir_);
    Run run;
    run.begin = work_->size();
    {
      ScratchWriter writer(*work_, kBlockBytes);
      for (size_t i = 0; i < used_; ++i) {
        if (i + kPrefetchAhead < used_) {
          const uint8_t* ahead = chunk_.get() + size_t(order_[i + kPrefetchAhead]) * size_;
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + size_ - 1);
        }
        writer.Write(chunk_.get() + size_t(order_[i]) * size_, size_);
      }
      writer.Flush();
    }
    run.end = work_->size();
    const uint8_t* last = chunk_.get() + size_t(order_[used_ - 1]) * size_;
    run.last.assign(last, last + size_);
    runs_.push_back(std::move(run));
  }

  Buffers& buffers_;
  RecordSorter& sorter_;  // its working memory, kept from chunk to chunk
  std::string workDir_;
  size_t size_, compared_;
  size_t chunkRecords_ = 1;
  LargeBuffer chunk_;
  size_t used_ = 0;
  LargeBuffer orderBytes_;
  uint32_t* order_ = nullptr;  // the chunk's records in order
  size_t next_ = 0;
  std::unique_ptr<ScratchFile> work_;
  std::vector<Run> runs_;
  std::vector<uint32_t> heap_;
  bool advance_ = false;
};

SortEngine::SortEngine(const FileSystem& fs, DbaseKit& kit, CatalogStore& store, std::string stem)
    : fs_(fs), kit_(kit), store_(store), stem_(std::move(stem)) {}

SortEngine::~SortEngine() { CloseIndex(); }

void SortEngine::CloseIndex() {
  // Before a pass and when a run ends early: the pass's own close checks.
  if (handle_ != 0) (void)kit_.IndexClose(handle_);
  handle_ = 0;
}

SortOutcome SortEngine::Run(const std::vector<SortLevel>& levels, BlankKeys blanks, int count,
                            SortObserver& observer) {
  count_ = std::max(count, 0);
  first_ = last_ = 0;
  spilled_ = false;
  next_.clear();
  previous_.clear();
  const int levelCount = static_cast<int>(levels.size());
  if (levelCount == 0) return SortOutcome::kStopped;
  // Bytes of the keys of levels 1..k, for each k.
  std::vector<size_t> below(static_cast<size_t>(levelCount) + 1, 0);
  for (int k = 1; k <= levelCount; ++k)
    below[static_cast<size_t>(k)] = below[static_cast<size_t>(k - 1)] + static_cast<size_t>(levels[k - 1].keyLength);

  // Sorted runs go beside the entry file, on a disk with room for it.
  const std::string workDir = HostDirectoryOf(fs_.HostPath(stem_ + ".DAT"));
  Buffers buffers;                 // memory the passes hand on
  std::unique_ptr<Sorter> source;  // the order of the pass before
  size_t sourceCompared = 0;
  std::vector<uint8_t> gathered;   // first pass: the keys of the levels to come
  for (int pass = 0; pass < levelCount; ++pass) {
    const int k = levelCount - pass;  // the level of this pass
    const SortLevel& level = levels[static_cast<size_t>(k - 1)];
    if (!observer.PassBegins(pass, level.line)) return SortOutcome::kStopped;
    CloseIndex();
    const int opened = kit_.CreateIndexForBuilding(handle_, level.indexName, level.title, level.keyLength);
    if (opened != kKitOk) {
      handle_ = 0;
      observer.IndexFailed(PassFailure::kOpeningIndex, opened);
      return SortOutcome::kStopped;
    }
    const size_t kl = static_cast<size_t>(level.keyLength);
    const size_t rest = below[static_cast<size_t>(k - 1)];
    const size_t compared = 1 + kl + 4;
    auto sink = std::make_unique<Sorter>(buffers, workDir, compared + 4 + rest, compared, SortMemoryBound() / 2,
                                         static_cast<size_t>(count_));
    uint32_t arrival = 0;
    uint64_t indexed = 0;  // the entries of the pass that go into its index
    // One entry of the pass: into the records of the pass's order, marked
    // when it is set aside (it then stays out of the index).
    auto take = [&](uint32_t n, const uint8_t* key, const uint8_t* restKeys) {
      if (arrival % kPollEvery == 0 && !observer.Poll(pass)) return false;
      bool blankStart = false, setAside = false;
      if (blanks == BlankKeys::kSetAside && (key[0] == ' ' || key[0] == '\0')) {
        blankStart = true;
        setAside = std::all_of(key, key + kl, [](uint8_t c) { return c == ' '; });
      }
      if (!setAside) ++indexed;
      observer.EntryTaken(static_cast<int>(n), blankStart);
      uint8_t* r = sink->Add();
      r[0] = setAside ? 0 : 1;
      std::memcpy(r + 1, key, kl);
      PutBe32(r + 1 + kl, arrival);
      PutLe32(r + compared, n);
      if (rest > 0) std::memcpy(r + compared + 4, restKeys, rest);
      ++arrival;
      return true;
    };
    if (pass == 0) {
      // Entry order: one sweep through the entry file's read window.
      gathered.resize(rest);
      for (int n = 1; n <= count_; ++n) {
        const uint8_t* entry = store_.PeekEntry(n);
        size_t at = 0;
        for (int j = k - 1; j >= 1; --j) {
          const SortLevel& l = levels[static_cast<size_t>(j - 1)];
          std::memcpy(gathered.data() + at, entry + store_.FieldOffset(l.line), static_cast<size_t>(l.keyLength));
          at += static_cast<size_t>(l.keyLength);
        }
        if (!take(static_cast<uint32_t>(n), entry + store_.FieldOffset(level.line), gathered.data()))
          return SortOutcome::kStopped;
      }
    } else {
      // The order the pass before left; its records carry this level's key.
      while (const uint8_t* r = source->Next()) {
        const uint8_t* keys = r + sourceCompared + 4;
        if (!take(GetLe32(r + sourceCompared), keys, keys + kl)) return SortOutcome::kStopped;
      }
      source.reset();
    }
    // The pass's order, computed once, gives its index as well: the
    // records not set aside, in that order, are the index's keys in key
    // order (equal keys in arrival order, as adding them one by one would
    // leave them). They are loaded into the new index, which then goes to
    // disk at its close; a disk that does not take them goes to the error
    // trap, another failure stops the sort as a refused key does.
    sink->Finish();
    spilled_ = spilled_ || sink->spilled();
    struct IndexKeys : NdxIndex::PairSource {
      Sorter& order;
      size_t compared, kl;
      IndexKeys(Sorter& o, size_t c, size_t k) : order(o), compared(c), kl(k) {}
      bool Next(const uint8_t*& key, uint32_t& record) override {
        const uint8_t* r;
        do {
          r = order.Next();
          if (!r) return false;
        } while (r[0] == 0);  // set aside: first in the order, not in the index
        key = r + 1;
        record = GetLe32(r + compared);
        return true;
      }
    } keys(*sink, compared, kl);
    const int loaded = kit_.IndexLoadSorted(handle_, keys, indexed);
    if (loaded != kKitOk) {
      kit_.RaiseDiskFailure(loaded);
      CloseIndex();
      observer.IndexFailed(PassFailure::kAddingKey, loaded);
      return SortOutcome::kStopped;
    }
    sink->Rewind();
    const int closed = kit_.IndexClose(handle_);
    handle_ = 0;
    if (closed != kKitOk) {
      kit_.RaiseDiskFailure(closed);
      observer.IndexFailed(PassFailure::kAddingKey, closed);
      return SortOutcome::kStopped;
    }
    if (count_ == 0) return SortOutcome::kNoEntries;
    observer.KeysIn(pass);
    if (!observer.PassEnds(pass, static_cast<int>(sink->LastEntry()))) return SortOutcome::kStopped;
    source = std::move(sink);
    sourceCompared = compared;
  }

  // The chain: the last pass's order.
  next_.assign(static_cast<size_t>(count_) + 1, 0);
  previous_.assign(static_cast<size_t>(count_) + 1, 0);
  uint32_t before = 0;
  while (const uint8_t* r = source->Next()) {
    const uint32_t n = GetLe32(r + sourceCompared);
    if (before == 0) {
      first_ = static_cast<int>(n);
      previous_[n] = n;
    } else {
      next_[before] = n;
      previous_[n] = before;
    }
    before = n;
  }
  next_[before] = before;
  last_ = static_cast<int>(before);
  return SortOutcome::kSorted;
}

void SortEngine::WriteLinks(EntryFileWrite how) {
  if (next_.empty()) return;
  const std::string name = stem_ + ".DAT";
  const size_t length = static_cast<size_t>(store_.RecordLength());
  const size_t nextAt = static_cast<size_t>(store_.FieldOffset(kNextField));
  const size_t previousAt = static_cast<size_t>(store_.FieldOffset(kPreviousField));
  store_.CloseEntryFile();
  {
    // The original is opened for writing, as a sort in place would: a file
    // that cannot be written is not replaced either.
    HostFile original;
    original.Open(fs_, name, HostFile::Mode::kReadWrite);
    const uint64_t size = original.Size();
    HostFile replacement;
    const bool replace = how == EntryFileWrite::kReplace;
    if (replace) replacement.Open(fs_, name, HostFile::Mode::kCreateTruncate);
    HostFile& out = replace ? replacement : original;
    const size_t perBlock = std::max<size_t>(1, kBlockBytes / length);
    std::vector<uint8_t> block(perBlock * length);
    // Reads [at, at + n) of the original; what lies past its end is zero.
    auto readOriginal = [&](uint64_t at, size_t n) {
      const size_t got = at < size ? original.ReadAt(at, block.data(), n) : 0;
      std::memset(block.data() + got, 0, n - got);
    };
    if (replace) {
      readOriginal(0, length);
      out.WriteAt(0, block.data(), length);
    }
    const size_t count = static_cast<size_t>(count_);
    for (size_t n = 1; n <= count; n += perBlock) {
      const size_t records = std::min(perBlock, count + 1 - n);
      const uint64_t at = uint64_t(n) * length;  // entry n is record n + 1
      readOriginal(at, records * length);
      for (size_t i = 0; i < records; ++i) {
        uint8_t* r = block.data() + i * length;
        EncodeReal4(static_cast<double>(next_[n + i]), r + nextAt);
        EncodeReal4(static_cast<double>(previous_[n + i]), r + previousAt);
      }
      out.WriteAt(at, block.data(), records * length);
    }
    if (replace) {
      // What follows the last entry (reserved records) goes over as it is.
      for (uint64_t at = uint64_t(count + 1) * length; at < size; at += block.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
        readOriginal(at, n);
        out.WriteAt(at, block.data(), n);
      }
    }
  }
  store_.OpenEntryFile(fs_, stem_);
}

}  // namespace zeb
