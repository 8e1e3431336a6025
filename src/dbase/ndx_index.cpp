#include "dbase/ndx_index.h"

#include <cassert>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>

#include "dbase/dbase_status.h"
#include "lowlevel/record_sort.h"
#include "platform/errors.h"

namespace zeb {
namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

[[noreturn]] void Fail(int status) { throw KitFailure{status}; }

}  // namespace

// ---------------------------------------------------------------- layout

int NdxIndex::Count(const Page& p) const { return int(Le32(p.bytes)); }
void NdxIndex::SetCount(Page& p, int n) {
  // A page holds at most keysPerPage_ entries; the changes split a page
  // before it would hold more.
  assert(n >= 0 && n <= keysPerPage_ && "a page's count within the page");
  Put32(p.bytes, uint32_t(n));
}
uint32_t NdxIndex::Child(const Page& p, int i) const { return Le32(EntryAt(p, i)); }
void NdxIndex::SetChild(Page& p, int i, uint32_t child) { Put32(EntryAt(p, i), child); }
uint32_t NdxIndex::Record(const Page& p, int i) const { return Le32(EntryAt(p, i) + 4); }

int NdxIndex::Compare(const uint8_t* a, std::string_view b, size_t n) const {
  return std::memcmp(a, b.data(), n);
}

std::string NdxIndex::KeyString(const Page& p, int i) const {
  return std::string(reinterpret_cast<const char*>(KeyAt(p, i)), size_t(keyLength_));
}

// ---------------------------------------------------------------- files

void NdxIndex::Create(const FileSystem& fs, std::string_view dosName, std::string_view expression,
                      int keyLength, bool unique, bool writeThrough) {
  if (keyLength < 1 || keyLength > kNdxMaxKeyLength) Fail(kKitBadArgument);
  if (expression.size() > size_t(kNdxMaxExpression)) Fail(kKitBadArgument);
  file_.Open(fs, dosName, HostFile::Mode::kCreateTruncate);
  writeThrough_ = writeThrough;
  gather_ = !writeThrough && !unique;
  cacheLimit_ = kNdxBuildCachePages;
  readShare_.Release();
  gatheredKeys_.clear();
  gatheredRecords_.clear();
  runs_.clear();
  spill_.reset();
  spilledPairs_ = 0;
  keyLength_ = keyLength;
  entrySize_ = NdxEntrySize(keyLength);
  keysPerPage_ = NdxKeysPerPage(keyLength);
  unique_ = unique;
  expression_ = std::string(expression);
  root_ = 1;
  pageCount_ = 1;
  fileSize_ = 0;
  Page& rootPage = NewPage(true);  // page 1, empty
  root_ = rootPage.number;
  headerDirty_ = true;
  // A new index is on disk at once, whatever the mode: 1,024 bytes.
  Flush();
}

void NdxIndex::Open(const FileSystem& fs, std::string_view dosName) {
  try {
    file_.Open(fs, dosName, HostFile::Mode::kReadWrite);
  } catch (const RuntimeFailure& f) {
    if (f.error() != kErrPermissionDenied) throw;
    file_.Open(fs, dosName, HostFile::Mode::kReadOnly);
  }
  writeThrough_ = true;
  gather_ = false;
  cacheLimit_ = kNdxReadCachePages;
  readShare_.Take();
  ReadHeader();
  // The root is read now, so that an index whose root lies outside the file
  // fails to open.
  Fetch(root_);
}

void NdxIndex::ReadHeader() {
  fileSize_ = file_.Size();
  uint8_t h[kNdxPageSize];
  if (fileSize_ < uint64_t(kNdxPageSize) || file_.ReadAt(0, h, kNdxPageSize) != size_t(kNdxPageSize))
    Fail(kKitDamagedIndexHeader);
  root_ = Le32(h + kNdxHeaderRoot);
  pageCount_ = Le32(h + kNdxHeaderPageCount);
  keyLength_ = Le16(h + kNdxHeaderKeyLength);
  keysPerPage_ = Le16(h + kNdxHeaderKeysPerPage);
  const int keyType = Le16(h + kNdxHeaderKeyType);
  entrySize_ = Le16(h + kNdxHeaderEntrySize);
  unique_ = h[kNdxHeaderUnique] != 0;
  const uint8_t* e = h + kNdxHeaderExpression;
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(e, 0, kNdxMaxExpression + 1));
  expression_.assign(reinterpret_cast<const char*>(e), end ? size_t(end - e) : size_t(kNdxMaxExpression));
  if (keyLength_ < 1 || keyLength_ > kNdxMaxKeyLength) Fail(kKitDamagedIndexHeader);
  if (entrySize_ < keyLength_ + 8 || entrySize_ > 504) Fail(kKitDamagedIndexHeader);
  // At least two keys a page, or a split could not share them out.
  if (keysPerPage_ < 2 || 4 + keysPerPage_ * entrySize_ + 4 > kNdxPageSize) Fail(kKitDamagedIndexHeader);
  if (pageCount_ < 2 || root_ < 1 || root_ >= pageCount_) Fail(kKitDamagedIndexHeader);
  // A header counting pages the file does not hold: a truncated file.
  if (uint64_t(pageCount_) * kNdxPageSize > fileSize_) Fail(kKitDamagedIndexHeader);
  if (keyType != 0) Fail(kKitUnsupportedIndex);
}

void NdxIndex::WriteHeader() {
  uint8_t h[kNdxPageSize] = {};
  Put32(h + kNdxHeaderRoot, root_);
  Put32(h + kNdxHeaderPageCount, pageCount_);
  Put16(h + kNdxHeaderKeyLength, uint16_t(keyLength_));
  Put16(h + kNdxHeaderKeysPerPage, uint16_t(keysPerPage_));
  Put16(h + kNdxHeaderKeyType, 0);
  Put16(h + kNdxHeaderEntrySize, uint16_t(entrySize_));
  h[kNdxHeaderUnique] = unique_ ? 1 : 0;
  std::memcpy(h + kNdxHeaderExpression, expression_.data(), expression_.size());
  file_.WriteAt(0, h, kNdxPageSize);
  fileSize_ = std::max<uint64_t>(fileSize_, kNdxPageSize);
  headerDirty_ = false;
}

void NdxIndex::Flush() {
  if (!file_.isOpen()) return;
  ApplyGathered();
  WritePages();
}

// Writes the changed pages and the header.
void NdxIndex::WritePages() {
  std::sort(dirty_.begin(), dirty_.end());
  dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
  // Runs of consecutive pages go out in one write.
  std::vector<uint8_t> run;
  uint32_t runFirst = 0;
  auto writeRun = [&] {
    if (run.empty()) return;
    const uint64_t at = uint64_t(runFirst) * kNdxPageSize;
    file_.WriteAt(at, run.data(), run.size());
    fileSize_ = std::max<uint64_t>(fileSize_, at + run.size());
    run.clear();
  };
  for (uint32_t n : dirty_) {
    if (n < cache_.size() && cache_[n] && cache_[n]->dirty) {
      if (!run.empty() && (n != runFirst + run.size() / kNdxPageSize || run.size() >= (size_t(1) << 20)))
        writeRun();
      if (run.empty()) runFirst = n;
      run.insert(run.end(), cache_[n]->bytes, cache_[n]->bytes + kNdxPageSize);
      cache_[n]->dirty = false;
    }
  }
  writeRun();
  dirty_.clear();
  if (headerDirty_) WriteHeader();
}

void NdxIndex::Close() {
  if (!file_.isOpen()) return;
  if (file_.writable()) {
    ApplyGathered();
    if (!freePages_.empty()) CompactFreePages();
    Flush();
    if (fileSize_ > uint64_t(pageCount_) * kNdxPageSize) {
      file_.Truncate(uint64_t(pageCount_) * kNdxPageSize);
      fileSize_ = uint64_t(pageCount_) * kNdxPageSize;
    }
  }
  file_.Close();
  readShare_.Release();
  cache_.clear();
  cached_ = 0;
  dirty_.clear();
  freePages_.clear();
  gatheredKeys_.clear();
  gatheredRecords_.clear();
  runs_.clear();
  spill_.reset();
  spilledPairs_ = 0;
}

void NdxIndex::EndOperation() {
  if (writeThrough_) Flush();
}

// Past the cache bound: the changed pages are written and the leaves
// dropped; the branch pages stay, so that the next descents read only
// leaves. When the branches alone fill the bound, every page goes.
void NdxIndex::TrimCache() {
  const size_t limit = CacheLimit();
  if (cached_ <= limit) return;
  WritePages();
  size_t branches = 0;
  for (const auto& p : cache_)
    if (p && !p->leaf) ++branches;
  const bool keepBranches = branches <= limit / 2;
  // The pages of the position's path stay, so that the position holds: found
  // again, it would be searched for among all the entries of its key, which
  // for a key many entries share costs a walk through them at every step.
  uint32_t onPath[kNdxMaxDepth + 1];
  size_t kept = 0;
  if (positionValid_) {
    for (const Step& s : position_) {
      if (kept < std::size(onPath)) onPath[kept++] = s.page->number;
    }
    if (kept < position_.size()) positionValid_ = false;
  }
  auto onThePath = [&](uint32_t number) {
    return positionValid_ && std::find(onPath, onPath + kept, number) != onPath + kept;
  };
  for (auto& p : cache_) {
    if (p && (p->leaf || !keepBranches) && !onThePath(p->number)) {
      p.reset();
      --cached_;
    }
  }
  if (!keepBranches && !positionValid_) cache_.clear();
}

namespace {
std::atomic<size_t> readCacheHolders{0};
std::atomic<size_t> readCacheBudget{kNdxReadCachePages};
}  // namespace

void NdxIndex::ReadCacheShare::Take() {
  if (held_) return;
  readCacheHolders.fetch_add(1);
  held_ = true;
}

void NdxIndex::ReadCacheShare::Release() {
  if (!held_) return;
  readCacheHolders.fetch_sub(1);
  held_ = false;
}

size_t NdxIndex::ReadCacheShare::Pages() {
  return std::max<size_t>(readCacheBudget.load() / std::max<size_t>(readCacheHolders.load(), 1), 1);
}

void NdxIndex::ReadCacheShare::SetBudget(size_t pages) { readCacheBudget.store(std::max<size_t>(pages, 1)); }

size_t NdxIndex::CacheLimit() const {
  return readShare_.held() ? std::min(cacheLimit_, ReadCacheShare::Pages()) : cacheLimit_;
}

// Every page out of the cache (none of them changed).
void NdxIndex::DropCache() {
  cache_.clear();
  cached_ = 0;
  dirty_.clear();
  positionValid_ = false;
}

// ---------------------------------------------------------------- cache

// A page from the cache, or read with its neighbours: a block of 64 KiB
// when the reads go forward through the file or the whole file fits the
// cache, else 4 KiB. Pages that come in with the one asked for are checked
// when they are first asked for.
NdxIndex::Page& NdxIndex::Fetch(uint32_t number) {
  if (number < 1 || number >= pageCount_) Fail(kKitDamagedIndexPage);
  if (number < cache_.size() && cache_[number]) {
    Page& p = *cache_[number];
    if (!p.checked) {
      CheckIncoming(p);
      p.checked = true;
    }
    return p;
  }
  const uint64_t at = uint64_t(number) * kNdxPageSize;
  if (at + kNdxPageSize > fileSize_) Fail(kKitDamagedIndexPage);
  const bool forward = number == nextSequentialRead_;
  // A block takes at most a quarter of what the cache may hold, so that a
  // cache stays within its limit and the block read last.
  const size_t limit = CacheLimit();
  const uint32_t wide = forward || pageCount_ <= limit ? kNdxReadBlockPages : 8;
  const uint32_t span = uint32_t(std::min<size_t>(wide, std::max<size_t>(limit / 4, 1)));
  uint32_t first = number / span * span;
  if (first == 0) first = 1;
  const uint64_t inFile = fileSize_ / kNdxPageSize;
  const uint32_t end = uint32_t(std::min<uint64_t>({uint64_t(first) + span, pageCount_, inFile}));
  std::vector<uint8_t> block(size_t(end - first) * kNdxPageSize);
  const size_t got = file_.ReadAt(uint64_t(first) * kNdxPageSize, block.data(), block.size());
  if (got < size_t(number - first + 1) * kNdxPageSize) Fail(kKitDamagedIndexPage);
  nextSequentialRead_ = end;
  if (end > cache_.size()) cache_.resize(end);
  for (uint32_t n = first; n < end && size_t(n - first + 1) * kNdxPageSize <= got; ++n) {
    if (cache_[n]) continue;  // the cached page may have changed since
    auto page = std::make_unique<Page>();
    page->number = n;
    std::memcpy(page->bytes, block.data() + size_t(n - first) * kNdxPageSize, kNdxPageSize);
    page->leaf = Child(*page, 0) == 0;
    page->checked = false;
    cache_[n] = std::move(page);
    ++cached_;
  }
  Page& p = *cache_[number];
  CheckIncoming(p);
  p.checked = true;
  return p;
}

// The check of a page read from the file: its count and child pointers.
void NdxIndex::CheckIncoming(const Page& p) const {
  const uint32_t n = Le32(p.bytes);
  if (n > uint32_t(keysPerPage_)) Fail(kKitDamagedIndexPage);
  const int count = int(n);
  for (int i = 0; i <= count; ++i) {
    if (i == count && p.leaf) break;
    const uint32_t c = Child(p, i);
    if (p.leaf ? c != 0 : (c < 1 || c >= pageCount_ || c == p.number)) Fail(kKitDamagedIndexPage);
  }
}

NdxIndex::Page& NdxIndex::NewPage(bool leaf) {
  uint32_t number;
  if (!freePages_.empty()) {
    number = freePages_.back();
    freePages_.pop_back();
  } else {
    if (pageCount_ == UINT32_MAX) Fail(kKitDiskFull);
    number = pageCount_++;
    headerDirty_ = true;
  }
  if (number >= cache_.size()) cache_.resize(std::max<size_t>(size_t(number) + 1, cache_.size() * 3 / 2));
  if (!cache_[number]) ++cached_;
  cache_[number] = std::make_unique<Page>();
  Page& p = *cache_[number];
  p.number = number;
  p.leaf = leaf;
  MarkDirty(p);
  return p;
}

void NdxIndex::FreePage(Page& p) {
  const uint32_t number = p.number;
  freePages_.push_back(number);
  cache_[number].reset();
  --cached_;
}

void NdxIndex::MarkDirty(Page& p) {
  if (!p.dirty) {
    p.dirty = true;
    dirty_.push_back(p.number);
  }
}

// Moves the last pages of the file into the free ones so that the file can
// be cut to the pages in use.
void NdxIndex::CompactFreePages() {
  // Parent of every page in the tree: (page, child index).
  std::vector<std::pair<uint32_t, int>> parent(pageCount_, {0, -1});
  std::vector<uint32_t> stack{root_};
  std::vector<uint8_t> seen(pageCount_, 0);
  seen[root_] = 1;
  while (!stack.empty()) {
    Page& p = Fetch(stack.back());
    stack.pop_back();
    if (p.leaf) continue;
    for (int i = 0; i <= Count(p); ++i) {
      const uint32_t c = Child(p, i);
      if (seen[c]) Fail(kKitDamagedIndexPage);
      seen[c] = 1;
      parent[c] = {p.number, i};
      stack.push_back(c);
    }
  }
  std::set<uint32_t> free(freePages_.begin(), freePages_.end());
  freePages_.clear();
  while (!free.empty()) {
    const uint32_t last = pageCount_ - 1;
    if (free.count(last)) {
      free.erase(last);
      --pageCount_;
      headerDirty_ = true;
      continue;
    }
    if (!seen[last]) break;  // a page nothing refers to: left as it is
    const uint32_t to = *free.begin();
    free.erase(free.begin());
    Page& from = Fetch(last);
    auto moved = std::make_unique<Page>(from);
    moved->number = to;
    moved->dirty = false;
    if (to >= cache_.size()) cache_.resize(size_t(to) + 1);
    if (!cache_[to]) ++cached_;
    cache_[to] = std::move(moved);
    Page& dest = *cache_[to];
    MarkDirty(dest);
    if (!dest.leaf) {
      for (int i = 0; i <= Count(dest); ++i) parent[Child(dest, i)] = {to, i};
    }
    if (last == root_) {
      root_ = to;
    } else {
      Page& par = Fetch(parent[last].first);
      SetChild(par, parent[last].second, to);
      MarkDirty(par);
    }
    parent[to] = parent[last];
    seen[to] = 1;
    cache_[last].reset();
    --cached_;
    --pageCount_;
    headerDirty_ = true;
  }
  // Free pages that could not be given back stay in the file; record them
  // again so that a check of the open index accounts for them.
  freePages_.assign(free.begin(), free.end());
}

// ---------------------------------------------------------------- walking

void NdxIndex::CheckPathPage(const Path& path, uint32_t child) const {
  if (path.size() >= size_t(kNdxMaxDepth)) Fail(kKitDamagedIndexPage);
  for (const Step& s : path)
    if (s.page->number == child) Fail(kKitDamagedIndexPage);
}

// The path to the leaf slot of a key: kLower the first entry not below the
// key, kUpper the first entry above it, kPrefix the first entry whose first
// key.size() bytes are not below the key. The slot may be the leaf's count.
NdxIndex::Path NdxIndex::Descend(std::string_view key, Bound bound) {
  Path path;
  path.reserve(16);  // one allocation for the trees met in practice
  Page* p = &Fetch(root_);
  const size_t n = bound == Bound::kPrefix ? key.size() : size_t(keyLength_);
  auto goesLeft = [&](const uint8_t* k) {
    const int c = Compare(k, key, n);
    return bound == Bound::kUpper ? c > 0 : c >= 0;
  };
  for (;;) {
    const int count = Count(*p);
    int lo = 0, hi = count;  // first slot whose key "goes left"
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (goesLeft(KeyAt(*p, mid)))
        hi = mid;
      else
        lo = mid + 1;
    }
    path.push_back({p, lo});
    if (p->leaf) return path;
    const uint32_t c = Child(*p, lo);
    CheckPathPage(path, c);
    p = &Fetch(c);
    // `p` may have moved the cache vector; the pages themselves stay put.
  }
}

// From a branch (or leaf) page, down the first or last children to a leaf.
void NdxIndex::DescendEdge(Path& path, Page* from, bool first) {
  Page* p = from;
  for (;;) {
    const int count = Count(*p);
    if (p->leaf) {
      path.push_back({p, first ? 0 : count - 1});
      return;
    }
    const int slot = first ? 0 : count;
    path.push_back({p, slot});
    const uint32_t c = Child(*p, slot);
    CheckPathPage(path, c);
    p = &Fetch(c);
  }
}

// The path to the first entry, past empty leaves; false when the index
// holds none.
bool NdxIndex::DescendToFirst(Path& path) {
  DescendEdge(path, &Fetch(root_), true);
  return Normalize(path);
}

// The path to the last entry; an empty last leaf is stepped back over.
// False when the index holds none.
bool NdxIndex::DescendToLast(Path& path) {
  DescendEdge(path, &Fetch(root_), false);
  if (path.back().slot < 0) {
    path.back().slot = 0;
    if (!StepPrev(path)) return false;
  }
  return true;
}

// Steps the leaf slot one on; false at the end (the path is then unchanged).
bool NdxIndex::StepNext(Path& path) {
  Path saved = path;
  path.back().slot++;
  if (Normalize(path)) return true;
  path = saved;
  return false;
}

// Moves a leaf slot at or past the end of its leaf to the first entry of the
// next non-empty leaf; false when there is none.
bool NdxIndex::Normalize(Path& path) {
  while (path.back().slot >= Count(*path.back().page)) {
    path.pop_back();
    for (;;) {
      if (path.empty()) return false;
      Step& s = path.back();
      if (s.slot < Count(*s.page)) break;
      path.pop_back();
    }
    Step& s = path.back();
    s.slot++;
    const uint32_t c = Child(*s.page, s.slot);
    CheckPathPage(path, c);
    DescendEdge(path, &Fetch(c), true);
  }
  return true;
}

bool NdxIndex::StepPrev(Path& path) {
  Path saved = path;
  for (;;) {
    if (path.back().slot > 0) {
      path.back().slot--;
      return true;
    }
    path.pop_back();
    for (;;) {
      if (path.empty()) {
        path = saved;
        return false;
      }
      if (path.back().slot > 0) break;
      path.pop_back();
    }
    Step& s = path.back();
    s.slot--;
    const uint32_t c = Child(*s.page, s.slot);
    CheckPathPage(path, c);
    DescendEdge(path, &Fetch(c), false);
    // An empty leaf sits at slot -1: loop to step back over it.
    if (path.back().slot >= 0) return true;
    path.back().slot = 0;
  }
}

// Finds the exact pair among the entries equal to the key.
bool NdxIndex::FindPair(std::string_view key, uint32_t record, Path& path) {
  path = Descend(key, Bound::kLower);
  if (!Normalize(path)) return false;
  for (;;) {
    const Step& s = path.back();
    if (Compare(KeyAt(*s.page, s.slot), key, size_t(keyLength_)) != 0) return false;
    if (Record(*s.page, s.slot) == record) return true;
    if (!StepNext(path)) return false;
  }
}

void NdxIndex::SetPosition(const Path& path) {
  position_ = path;
  positionValid_ = true;
  where_ = Where::kOn;
  const Step& s = path.back();
  positionKey_ = KeyString(*s.page, s.slot);
  positionRecord_ = Record(*s.page, s.slot);
}

// Rebuilds the path of the position after the tree has changed.
void NdxIndex::EnsurePath() {
  if (where_ != Where::kOn || positionValid_) return;
  Path path;
  bool found;
  if (relocateAsLastOfRun_) {
    // The position is the pair added last: the last entry of its run.
    path = Descend(positionKey_, Bound::kUpper);
    found = StepPrev(path);
    if (found) {
      const Step& s = path.back();
      found = s.slot < Count(*s.page) && Record(*s.page, s.slot) == positionRecord_ &&
              Compare(KeyAt(*s.page, s.slot), positionKey_, size_t(keyLength_)) == 0;
    }
    if (!found) found = FindPair(positionKey_, positionRecord_, path);
  } else {
    found = FindPair(positionKey_, positionRecord_, path);
  }
  relocateAsLastOfRun_ = false;
  if (found) {
    SetPosition(path);
  } else {
    // The pair is gone: stand before the first entry not below its key.
    path = Descend(positionKey_, Bound::kLower);
    if (Normalize(path))
      SetPosition(path);
    else
      where_ = Where::kAfterLast;
  }
}

int NdxIndex::Move(int mode, std::string& key, uint32_t& record) {
  ApplyGathered();
  TrimCache();
  Path path;
  switch (mode) {
    case -2:
      if (!DescendToFirst(path)) return kKitMovedPastEnd;
      break;
    case 2:
      if (!DescendToLast(path)) return kKitMovedPastEnd;
      break;
    case 0: {
      if (key.size() > size_t(keyLength_)) Fail(kKitWrongKeyLength);
      path = Descend(key, Bound::kPrefix);
      if (!Normalize(path)) {
        where_ = Where::kAfterLast;
        positionValid_ = false;
        return kKitEndOfSeek;
      }
      break;
    }
    case 1: {
      if (where_ == Where::kOn && positionValid_) {
        Step& s = position_.back();
        if (s.slot + 1 < Count(*s.page)) {
          ++s.slot;
          positionKey_.assign(reinterpret_cast<const char*>(KeyAt(*s.page, s.slot)), size_t(keyLength_));
          positionRecord_ = Record(*s.page, s.slot);
          key = positionKey_;
          record = positionRecord_;
          return kKitOk;
        }
      }
      if (where_ == Where::kAfterLast) return kKitMovedPastEnd;
      if (where_ == Where::kBeforeFirst) {
        if (!DescendToFirst(path)) return kKitMovedPastEnd;
        break;
      }
      EnsurePath();
      if (where_ == Where::kAfterLast) return kKitMovedPastEnd;
      path = position_;
      if (!StepNext(path)) return kKitMovedPastEnd;
      break;
    }
    case -1: {
      if (where_ == Where::kOn && positionValid_) {
        Step& s = position_.back();
        if (s.slot > 0 && s.slot - 1 < Count(*s.page)) {
          --s.slot;
          positionKey_.assign(reinterpret_cast<const char*>(KeyAt(*s.page, s.slot)), size_t(keyLength_));
          positionRecord_ = Record(*s.page, s.slot);
          key = positionKey_;
          record = positionRecord_;
          return kKitOk;
        }
      }
      if (where_ == Where::kBeforeFirst) return kKitMovedPastEnd;
      // After the last entry, or on a pair that is gone with nothing after
      // it: the last entry precedes.
      EnsurePath();
      if (where_ == Where::kAfterLast) {
        if (!DescendToLast(path)) return kKitMovedPastEnd;
        break;
      }
      path = position_;
      if (!StepPrev(path)) return kKitMovedPastEnd;
      break;
    }
    default:
      Fail(kKitBadArgument);
  }
  SetPosition(path);
  key = positionKey_;
  record = positionRecord_;
  return kKitOk;
}

// ---------------------------------------------------------------- changes

// The largest key of the node at `level` has become `newMax`: the first
// ancestor that keeps it as the key of a child (not its last child) gets it.
void NdxIndex::UpdateMaxUp(Path& path, size_t level, const uint8_t* newMax) {
  for (size_t l = level; l-- > 0;) {
    Step& s = path[l];
    if (s.slot < Count(*s.page)) {
      uint8_t* e = EntryAt(*s.page, s.slot);
      if (std::memcmp(e + 8, newMax, size_t(keyLength_)) != 0) {
        std::memcpy(e + 8, newMax, size_t(keyLength_));
        MarkDirty(*s.page);
      }
      return;
    }
  }
}

// Inserts (leftChild, key) before child slot path[level].slot of the branch
// at `level`, splitting upwards as needed.
void NdxIndex::InsertIntoBranch(Path& path, size_t level, uint32_t leftChild, const uint8_t* key) {
  uint8_t entry[kNdxPageSize];
  std::memset(entry, 0, size_t(entrySize_));
  Put32(entry, leftChild);
  std::memcpy(entry + 8, key, size_t(keyLength_));
  for (;;) {
    Page& p = *path[level].page;
    const int slot = path[level].slot;
    const int n = Count(p);
    const int R = entrySize_;
    if (n < keysPerPage_) {
      // Entries slot..n-1 and the last child pointer move one entry right.
      std::memmove(EntryAt(p, slot + 1), EntryAt(p, slot), size_t((n - slot) * R + 4));
      std::memcpy(EntryAt(p, slot), entry, size_t(R));
      SetCount(p, n + 1);
      MarkDirty(p);
      return;
    }
    // Split a full branch: n + 1 keys and n + 2 children in a work area.
    uint8_t work[2 * kNdxPageSize];
    std::memcpy(work, EntryAt(p, 0), size_t(slot * R));
    std::memcpy(work + slot * R, entry, size_t(R));
    std::memcpy(work + (slot + 1) * R, EntryAt(p, slot), size_t((n - slot) * R + 4));
    const int total = n + 1;  // keys
    // The left part keeps m keys and m + 1 children, key m goes up, the
    // right part keeps the rest (at least one key). An insertion at the far
    // right fills the left part.
    int m = slot >= n ? total - 2 : total / 2;
    m = std::min(m, total - 2);
    Page& left = NewPage(false);
    std::memcpy(EntryAt(left, 0), work, size_t(m * R + 4));
    SetCount(left, m);
    uint8_t upKey[kNdxMaxKeyLength];
    std::memcpy(upKey, work + m * R + 8, size_t(keyLength_));
    const int rightKeys = total - m - 1;
    std::memset(p.bytes, 0, sizeof p.bytes);
    std::memcpy(EntryAt(p, 0), work + (m + 1) * R, size_t(rightKeys * R + 4));
    SetCount(p, rightKeys);
    MarkDirty(p);
    std::memset(entry, 0, size_t(R));
    Put32(entry, left.number);
    std::memcpy(entry + 8, upKey, size_t(keyLength_));
    if (level == 0) {
      Page& newRoot = NewPage(false);
      std::memcpy(EntryAt(newRoot, 0), entry, size_t(R));
      SetChild(newRoot, 1, p.number);
      SetCount(newRoot, 1);
      root_ = newRoot.number;
      headerDirty_ = true;
      return;
    }
    --level;
  }
}

void NdxIndex::AddKey(std::string_view key, uint32_t record) {
  if (key.size() != size_t(keyLength_)) Fail(kKitWrongKeyLength);
  if (record == 0) Fail(kKitBadArgument);
  if (!file_.writable()) Fail(kKitAccessDenied);
  if (gather_) {
    if (gatheredRecords_.size() == gatheredRecords_.capacity() ||
        gatheredKeys_.size() + key.size() > gatheredKeys_.capacity())
      ReserveGathered();
    gatheredRecords_.push_back(record);
    gatheredKeys_.append(key);
  } else {
    TrimCache();
    if (unique_) {
      Path probe = Descend(key, Bound::kLower);
      if (Normalize(probe) &&
          Compare(KeyAt(*probe.back().page, probe.back().slot), key, size_t(keyLength_)) == 0)
        Fail(kKitDuplicateKey);
    }
    InsertPair(key, record);
  }
  // The position is the added pair, the last of its run of equal keys (also
  // once the gathered pairs are in the tree).
  where_ = Where::kOn;
  positionValid_ = false;
  relocateAsLastOfRun_ = true;
  positionKey_.assign(key);
  positionRecord_ = record;
  if (gather_) {
    if (GatheredBytes() > gatherLimit_) {
      if (TreeEmpty())
        SpillGathered();
      else
        ApplyGathered();
    }
  } else {
    EndOperation();
  }
}

// Puts the pair into the tree after every equal key.
void NdxIndex::InsertPair(std::string_view key, uint32_t record) {
  Path path = Descend(key, Bound::kUpper);
  Page& leaf = *path.back().page;
  const int slot = path.back().slot;
  const int n = Count(leaf);
  const int R = entrySize_;
  uint8_t entry[kNdxPageSize] = {};
  Put32(entry + 4, record);
  std::memcpy(entry + 8, key.data(), key.size());
  if (n < keysPerPage_) {
    std::memmove(EntryAt(leaf, slot + 1), EntryAt(leaf, slot), size_t((n - slot) * R));
    std::memcpy(EntryAt(leaf, slot), entry, size_t(R));
    SetCount(leaf, n + 1);
    MarkDirty(leaf);
    if (slot == n) UpdateMaxUp(path, path.size() - 1, entry + 8);
  } else {
    uint8_t work[2 * kNdxPageSize];
    std::memcpy(work, EntryAt(leaf, 0), size_t(slot * R));
    std::memcpy(work + slot * R, entry, size_t(R));
    std::memcpy(work + (slot + 1) * R, EntryAt(leaf, slot), size_t((n - slot) * R));
    const int total = n + 1;
    // Keys arriving in order fill pages; others split them in half.
    const int leftCount = slot == n ? n : total / 2;
    Page& left = NewPage(true);
    std::memcpy(EntryAt(left, 0), work, size_t(leftCount * R));
    SetCount(left, leftCount);
    std::memset(leaf.bytes, 0, sizeof leaf.bytes);
    std::memcpy(EntryAt(leaf, 0), work + leftCount * R, size_t((total - leftCount) * R));
    SetCount(leaf, total - leftCount);
    MarkDirty(leaf);
    if (slot == n) UpdateMaxUp(path, path.size() - 1, entry + 8);
    uint8_t leftMax[kNdxMaxKeyLength];
    std::memcpy(leftMax, KeyAt(left, leftCount - 1), size_t(keyLength_));
    if (path.size() == 1) {
      Page& newRoot = NewPage(false);
      Put32(EntryAt(newRoot, 0), left.number);
      std::memcpy(EntryAt(newRoot, 0) + 8, leftMax, size_t(keyLength_));
      SetChild(newRoot, 1, leaf.number);
      SetCount(newRoot, 1);
      root_ = newRoot.number;
      headerDirty_ = true;
    } else {
      InsertIntoBranch(path, path.size() - 2, left.number, leftMax);
    }
  }
}

void NdxIndex::DeleteKey(std::string_view key, uint32_t record) {
  if (key.size() != size_t(keyLength_)) Fail(kKitWrongKeyLength);
  if (!file_.writable()) Fail(kKitAccessDenied);
  ApplyGathered();
  TrimCache();
  Path path;
  if (!FindPair(key, record, path)) Fail(kKitKeyNotFound);
  // The position moves to the entry that follows the deleted one.
  Path next = path;
  const bool hasNext = StepNext(next);
  std::string nextKey;
  uint32_t nextRecord = 0;
  if (hasNext) {
    nextKey = KeyString(*next.back().page, next.back().slot);
    nextRecord = Record(*next.back().page, next.back().slot);
  }

  Page& leaf = *path.back().page;
  const int slot = path.back().slot;
  const int n = Count(leaf);
  const int R = entrySize_;
  std::memmove(EntryAt(leaf, slot), EntryAt(leaf, slot + 1), size_t((n - 1 - slot) * R));
  std::memset(EntryAt(leaf, n - 1), 0, size_t(R));
  SetCount(leaf, n - 1);
  MarkDirty(leaf);
  const size_t leafLevel = path.size() - 1;
  if (n - 1 > 0) {
    if (slot == n - 1) UpdateMaxUp(path, leafLevel, KeyAt(leaf, n - 2));
  } else if (leafLevel > 0) {
    // The leaf is empty: take it out of its parent.
    Page& parent = *path[leafLevel - 1].page;
    const int s = path[leafLevel - 1].slot;
    const int pn = Count(parent);
    FreePage(leaf);
    if (s < pn) {
      std::memmove(EntryAt(parent, s), EntryAt(parent, s + 1), size_t((pn - 1 - s) * R + 4));
      std::memset(EntryAt(parent, pn - 1) + 4, 0, size_t(R));
      SetCount(parent, pn - 1);
    } else {
      // The last child goes; the child before it becomes the last, and its
      // key, the parent's new largest key, moves up.
      uint8_t newMax[kNdxMaxKeyLength];
      std::memcpy(newMax, KeyAt(parent, pn - 1), size_t(keyLength_));
      std::memset(EntryAt(parent, pn - 1) + 4, 0, size_t(R));
      SetCount(parent, pn - 1);
      UpdateMaxUp(path, leafLevel - 1, newMax);
    }
    MarkDirty(parent);
    if (Count(parent) == 0) {
      // A branch with one child is replaced by that child.
      const uint32_t only = Child(parent, 0);
      if (leafLevel - 1 == 0) {
        root_ = only;
        headerDirty_ = true;
      } else {
        Step& g = path[leafLevel - 2];
        SetChild(*g.page, g.slot, only);
        MarkDirty(*g.page);
      }
      FreePage(parent);
    }
  }
  if (hasNext) {
    where_ = Where::kOn;
    positionValid_ = false;
    relocateAsLastOfRun_ = false;
    positionKey_ = nextKey;
    positionRecord_ = nextRecord;
  } else {
    where_ = Where::kAfterLast;
    positionValid_ = false;
  }
  EndOperation();
}

// ---------------------------------------------------------------- gathered keys

namespace {

// The sizes of the pages a level of `n` entries (or children) is cut into,
// at most `per` a page: all full, except that the last two share out what
// is left when the last would be less than half full.
struct LevelPlan {
  uint64_t n = 0, per = 1, pages = 0;
  LevelPlan(uint64_t count, uint64_t perPage) : n(count), per(perPage) {
    pages = n / per + (n % per != 0 ? 1 : 0);
  }
  uint64_t SizeOf(uint64_t page) const {
    const uint64_t rem = n % per;
    const uint64_t last = rem != 0 ? rem : per;
    if (pages >= 2 && last * 2 < per) {
      const uint64_t both = per + last;
      if (page == pages - 2) return (both + 1) / 2;
      if (page == pages - 1) return both / 2;
      return per;
    }
    return page == pages - 1 ? last : per;
  }
};

}  // namespace

// Bytes a gathered pair takes: key, record number, and the sort's two items
// and its result.
size_t NdxIndex::PairBytes() const { return size_t(keyLength_) + sizeof(uint32_t) * 2 + 2 * kRecordSortItemBytes; }

size_t NdxIndex::GatheredBytes() const { return gatheredRecords_.size() * PairBytes(); }

// Room for more gathered pairs: doubling while the set is small, then at
// once for all the bound allows, so that a grown copy never stands beside
// the old one near the bound.
void NdxIndex::ReserveGathered() {
  const size_t K = size_t(keyLength_);
  const size_t have = gatheredRecords_.size();
  const size_t most = std::max<size_t>(gatherLimit_ / PairBytes(), 1) + 1;
  size_t want = std::max<size_t>(have * 2, 256);
  if (want * 8 > most) want = std::max(most, have + 1);
  gatheredKeys_.reserve(want * K);
  gatheredRecords_.reserve(want);
}

bool NdxIndex::TreeEmpty() {
  Page& rootPage = Fetch(root_);
  return rootPage.leaf && Count(rootPage) == 0;
}

// The arrival numbers of the gathered pairs in key order, equal keys in
// arrival order.
std::vector<uint32_t> NdxIndex::SortGathered() const {
  const size_t count = gatheredRecords_.size();
  if (count > UINT32_MAX) Fail(kKitBadArgument);
  const size_t K = size_t(keyLength_);
  return SortedRecordOrder(reinterpret_cast<const uint8_t*>(gatheredKeys_.data()), count, K, K);
}

// The gathered pairs, sorted, to the end of the scratch file as one run.
void NdxIndex::SpillGathered() {
  if (gatheredRecords_.empty()) return;
  const std::vector<uint32_t> order = SortGathered();
  if (!spill_) spill_ = std::make_unique<ScratchFile>(HostDirectoryOf(file_.hostPath()));
  const size_t K = size_t(keyLength_);
  const Run run{spill_->size(), spill_->size() + uint64_t(order.size()) * (K + 4)};
  {
    ScratchWriter out(*spill_, size_t(std::min<uint64_t>(run.end - run.begin, uint64_t(1) << 20)));
    for (uint32_t a : order) {
      uint8_t record[4];
      Put32(record, gatheredRecords_[a]);
      out.Write(gatheredKeys_.data() + size_t(a) * K, K);
      out.Write(record, 4);
    }
    out.Flush();
  }
  runs_.push_back(run);
  spilledPairs_ += order.size();
  // The memory stays reserved for the next run.
  gatheredKeys_.clear();
  gatheredRecords_.clear();
}

namespace {

// The gathered pairs in memory, in the order of the sort.
class MemoryPairs {
 public:
  MemoryPairs(const std::string& keys, const std::vector<uint32_t>& records, const std::vector<uint32_t>& order,
              size_t K)
      : keys_(keys), records_(records), order_(order), K_(K) {}
  bool Next(const uint8_t*& key, uint32_t& record) {
    if (at_ == order_.size()) return false;
    const uint32_t a = order_[at_++];
    key = reinterpret_cast<const uint8_t*>(keys_.data()) + size_t(a) * K_;
    record = records_[a];
    return true;
  }

 private:
  const std::string& keys_;
  const std::vector<uint32_t>& records_;
  const std::vector<uint32_t>& order_;
  size_t K_;
  size_t at_ = 0;
};

// The runs of a scratch file merged: the smallest key first, and of equal
// keys the one from the earlier run (the runs were written in arrival
// order, and each keeps it among its equal keys).
class MergedRuns {
 public:
  MergedRuns(const ScratchFile& file, const std::vector<std::pair<uint64_t, uint64_t>>& runs, size_t K,
             size_t bufferBytes)
      : K_(K) {
    readers_.reserve(runs.size());
    for (const auto& r : runs)
      readers_.emplace_back(file, r.first, r.second, size_t(std::min<uint64_t>(bufferBytes, r.second - r.first)));
    current_.resize(runs.size(), nullptr);
    for (size_t i = 0; i < readers_.size(); ++i) Advance(i);
  }
  bool Next(const uint8_t*& key, uint32_t& record) {
    if (taken_ != SIZE_MAX) {
      Advance(taken_);
      taken_ = SIZE_MAX;
    }
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), Later{this});
    taken_ = heap_.back();
    heap_.pop_back();
    key = current_[taken_];
    record = Le32(key + K_);
    return true;
  }

 private:
  // Orders the heap so that its front is the run to take next.
  struct Later {
    const MergedRuns* m;
    bool operator()(size_t a, size_t b) const {
      const int c = std::memcmp(m->current_[a], m->current_[b], m->K_);
      return c != 0 ? c > 0 : a > b;
    }
  };
  void Advance(size_t run) {
    current_[run] = readers_[run].Next(K_ + 4);
    if (current_[run]) {
      heap_.push_back(run);
      std::push_heap(heap_.begin(), heap_.end(), Later{this});
    }
  }
  size_t K_;
  std::vector<ScratchReader> readers_;
  std::vector<const uint8_t*> current_;
  std::vector<size_t> heap_;
  size_t taken_ = SIZE_MAX;
};

}  // namespace

// Sorts the gathered pairs (equal keys in arrival order) and puts them into
// the tree: merged with the runs on disk and loaded into an empty tree, or
// inserted into a tree that has keys. The set is taken out first: a failure
// part way leaves no pair to be added twice.
void NdxIndex::ApplyGathered() {
  if (gatheredRecords_.empty() && runs_.empty()) return;
  positionValid_ = false;
  TrimCache();
  const size_t K = size_t(keyLength_);
  if (!runs_.empty()) {
    // The rest goes to disk too, so that the merge has the memory.
    SpillGathered();
    std::string().swap(gatheredKeys_);
    std::vector<uint32_t>().swap(gatheredRecords_);
    std::unique_ptr<ScratchFile> file = std::move(spill_);
    std::vector<Run> runs;
    runs.swap(runs_);
    const uint64_t total = spilledPairs_;
    spilledPairs_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> stretches;
    for (const Run& r : runs) stretches.emplace_back(r.begin, r.end);
    const size_t buffer = std::clamp<size_t>(gatherLimit_ / 2 / runs.size(), 64 << 10, 1 << 20);
    MergedRuns merged(*file, stretches, K, std::max(buffer, K + 4));
    struct Pairs : PairSource {
      MergedRuns& m;
      explicit Pairs(MergedRuns& mr) : m(mr) {}
      bool Next(const uint8_t*& key, uint32_t& record) override { return m.Next(key, record); }
    } pairs(merged);
    if (TreeEmpty()) {
      Load(pairs, total);
    } else {
      const uint8_t* key;
      uint32_t record;
      while (pairs.Next(key, record)) {
        TrimCache();
        InsertPair(std::string_view(reinterpret_cast<const char*>(key), K), record);
      }
    }
    return;
  }
  std::string keys;
  std::vector<uint32_t> records;
  const std::vector<uint32_t> order = SortGathered();
  keys.swap(gatheredKeys_);
  records.swap(gatheredRecords_);
  if (TreeEmpty()) {
    MemoryPairs memory(keys, records, order, K);
    struct Pairs : PairSource {
      MemoryPairs& m;
      explicit Pairs(MemoryPairs& mp) : m(mp) {}
      bool Next(const uint8_t*& key, uint32_t& record) override { return m.Next(key, record); }
    } pairs(memory);
    Load(pairs, records.size());
  } else {
    // The cache stays within its bound between the pairs.
    for (uint32_t a : order) {
      TrimCache();
      InsertPair(std::string_view(keys).substr(size_t(a) * K, K), records[a]);
    }
  }
}

void NdxIndex::LoadSorted(PairSource& pairs, uint64_t total) {
  if (!file_.writable()) Fail(kKitAccessDenied);
  if (unique_ || !gatheredRecords_.empty() || !runs_.empty() || !TreeEmpty()) Fail(kKitBadArgument);
  // The pairs as they come, checked: in key order, none with record 0.
  struct Checked : PairSource {
    PairSource& from;
    size_t K;
    bool any = false;
    uint8_t last[kNdxMaxKeyLength];
    Checked(PairSource& f, size_t k) : from(f), K(k) {}
    bool Next(const uint8_t*& key, uint32_t& record) override {
      if (!from.Next(key, record)) return false;
      if (record == 0) Fail(kKitBadArgument);
      if (any && std::memcmp(last, key, K) > 0) Fail(kKitGeneralFailure);
      std::memcpy(last, key, K);
      any = true;
      return true;
    }
  } checked(pairs, size_t(keyLength_));
  where_ = Where::kBeforeFirst;
  positionValid_ = false;
  relocateAsLastOfRun_ = false;
  TrimCache();
  Load(checked, total);
}

// Builds the tree bottom-up from `total` sorted pairs into an empty index,
// writing each page as it is filled: the empty root leaf becomes the first
// leaf, the other pages follow level by level (each level's pages in key
// order) and the last one made is the root. A branch with n keys has n
// entries (child, record number 0, the largest key of the child's subtree)
// and then its last child pointer. New pages come from the free list first,
// the most recently freed first, then from the end of the file.
void NdxIndex::Load(PairSource& pairs, uint64_t total) {
  if (total == 0) return;
  const size_t K = size_t(keyLength_);
  const int R = entrySize_;
  std::vector<LevelPlan> plan{LevelPlan(total, uint64_t(keysPerPage_))};
  while (plan.back().pages > 1) plan.emplace_back(plan.back().pages, uint64_t(keysPerPage_) + 1);
  // The allocation number of the first page of each level (the first leaf
  // is the root page and takes none).
  std::vector<uint64_t> firstAlloc(plan.size());
  uint64_t allocs = plan[0].pages - 1;
  for (size_t l = 1; l < plan.size(); ++l) {
    firstAlloc[l] = allocs;
    allocs += plan[l].pages;
  }
  const uint64_t freeCount = freePages_.size();
  if (uint64_t(pageCount_) + (allocs > freeCount ? allocs - freeCount : 0) > UINT32_MAX) Fail(kKitDiskFull);
  auto pageNumber = [&](size_t level, uint64_t page) -> uint32_t {
    if (level == 0 && page == 0) return root_;
    const uint64_t a = level == 0 ? page - 1 : firstAlloc[level] + page;
    return a < freeCount ? freePages_[size_t(freeCount - 1 - a)] : uint32_t(pageCount_ + (a - freeCount));
  };

  // What is cached is written first; the pages then go straight to the file.
  WritePages();
  DropCache();

  // Pages of a level that follow one another in the file go out in one write.
  struct Out {
    uint32_t first = 0;
    std::vector<uint8_t> bytes;
    size_t most;
  };
  std::vector<Out> outs(plan.size());
  for (size_t l = 0; l < plan.size(); ++l) outs[l].most = l == 0 ? (size_t(1) << 20) : (size_t(64) << 10);
  auto flushOut = [&](Out& o) {
    if (o.bytes.empty()) return;
    const uint64_t at = uint64_t(o.first) * kNdxPageSize;
    file_.WriteAt(at, o.bytes.data(), o.bytes.size());
    fileSize_ = std::max<uint64_t>(fileSize_, at + o.bytes.size());
    o.bytes.clear();
  };
  auto emit = [&](size_t level, uint32_t number, const uint8_t* bytes) {
    Out& o = outs[level];
    if (!o.bytes.empty() && (number != o.first + o.bytes.size() / kNdxPageSize || o.bytes.size() >= o.most))
      flushOut(o);
    if (o.bytes.empty()) o.first = number;
    o.bytes.insert(o.bytes.end(), bytes, bytes + kNdxPageSize);
  };

  // The page being filled at each level, with how far it has got.
  struct Filling {
    uint8_t bytes[kNdxPageSize];
    uint64_t page = 0;   // its place in the level
    uint64_t items = 0;  // entries (leaf) or children (branch) so far
  };
  std::vector<Filling> fill(plan.size());
  for (Filling& f : fill) std::memset(f.bytes, 0, sizeof f.bytes);
  uint8_t maxKey[kNdxMaxKeyLength];
  // A finished page of `level` whose largest key is in maxKey goes to the
  // level above as a child.
  auto addChild = [&](size_t level, uint32_t child) {
    for (;;) {
      Filling& f = fill[level];
      const uint64_t size = plan[level].SizeOf(f.page);
      uint8_t* e = f.bytes + 4 + f.items * size_t(R);
      Put32(e, child);
      if (++f.items < size) {
        std::memcpy(e + 8, maxKey, K);
        return;
      }
      // The last child: the page is done, its largest key is the child's.
      Put32(f.bytes, uint32_t(size - 1));
      const uint32_t number = pageNumber(level, f.page);
      emit(level, number, f.bytes);
      std::memset(f.bytes, 0, sizeof f.bytes);
      ++f.page;
      f.items = 0;
      if (level + 1 == plan.size()) return;
      child = number;
      ++level;
    }
  };
  Filling& leaf = fill[0];
  const uint8_t* key;
  uint32_t record;
  uint64_t seen = 0;
  while (pairs.Next(key, record)) {
    if (++seen > total) Fail(kKitGeneralFailure);
    const uint64_t size = plan[0].SizeOf(leaf.page);
    uint8_t* e = leaf.bytes + 4 + leaf.items * size_t(R);
    Put32(e + 4, record);
    std::memcpy(e + 8, key, K);
    if (++leaf.items < size) continue;
    Put32(leaf.bytes, uint32_t(size));
    const uint32_t number = pageNumber(0, leaf.page);
    emit(0, number, leaf.bytes);
    std::memcpy(maxKey, key, K);
    std::memset(leaf.bytes, 0, sizeof leaf.bytes);
    ++leaf.page;
    leaf.items = 0;
    if (plan.size() > 1) addChild(1, number);
  }
  if (seen != total) Fail(kKitGeneralFailure);
  for (Out& o : outs) flushOut(o);

  // The pages taken: from the free list, then new ones.
  const uint32_t newRoot = pageNumber(plan.size() - 1, 0);
  const uint64_t fromFree = std::min(allocs, freeCount);
  freePages_.resize(size_t(freeCount - fromFree));
  if (allocs > freeCount) {
    pageCount_ = uint32_t(pageCount_ + (allocs - freeCount));
    headerDirty_ = true;
  }
  if (root_ != newRoot) {
    root_ = newRoot;
    headerDirty_ = true;
  }
}

// ---------------------------------------------------------------- check

struct NdxIndex::CheckState {
  std::vector<std::string> problems;
  std::vector<uint8_t> seen;
  std::string lastKey;
  bool haveLast = false;
  uint64_t entries = 0;
  void Problem(std::string text) {
    if (problems.size() < 100) problems.push_back(std::move(text));
  }
};

void NdxIndex::CheckPage(CheckState& st, uint32_t number, int depth, bool& hasMax, std::string& maxKey) {
  hasMax = false;
  if (depth > kNdxMaxDepth) {
    st.Problem("tree deeper than " + std::to_string(kNdxMaxDepth) + " at page " + std::to_string(number));
    return;
  }
  if (number < 1 || number >= pageCount_) {
    st.Problem("page " + std::to_string(number) + " outside the index (" + std::to_string(pageCount_) + " pages)");
    return;
  }
  if (st.seen[number]) {
    st.Problem("2nd reference to page " + std::to_string(number));
    return;
  }
  st.seen[number] = 1;
  Page* p;
  try {
    p = &Fetch(number);
  } catch (const KitFailure&) {
    st.Problem("page " + std::to_string(number) + " unreadable or damaged (beyond the file, count above " +
               std::to_string(keysPerPage_) + " or bad child pointers)");
    return;
  }
  const int n = Count(*p);
  if (p->leaf) {
    if (n == 0 && number != root_) st.Problem("empty leaf page " + std::to_string(number));
    for (int i = 0; i < n; ++i) {
      std::string k = KeyString(*p, i);
      if (Record(*p, i) == 0) st.Problem("record number 0 in leaf page " + std::to_string(number));
      if (st.haveLast && k < st.lastKey)
        st.Problem("key out of order in page " + std::to_string(number) + " entry " + std::to_string(i));
      if (unique_ && st.haveLast && k == st.lastKey)
        st.Problem("duplicate key in a unique index, page " + std::to_string(number));
      st.lastKey = std::move(k);
      st.haveLast = true;
      ++st.entries;
    }
    if (n > 0) {
      hasMax = true;
      maxKey = KeyString(*p, n - 1);
    }
    return;
  }
  if (n == 0) st.Problem("branch page " + std::to_string(number) + " with no keys");
  for (int i = 0; i <= n; ++i) {
    bool childHasMax = false;
    std::string childMax;
    CheckPage(st, Child(*p, i), depth + 1, childHasMax, childMax);
    if (i < n) {
      const std::string sep = KeyString(*p, i);
      if (!childHasMax)
        st.Problem("branch page " + std::to_string(number) + " entry " + std::to_string(i) + " leads to no keys");
      else if (childMax != sep)
        st.Problem("branch page " + std::to_string(number) + " entry " + std::to_string(i) +
                   " key is not the largest key of its child");
    } else if (childHasMax) {
      hasMax = true;
      maxKey = std::move(childMax);
    }
  }
}

std::vector<std::string> NdxIndex::Check() {
  ApplyGathered();
  CheckState st;
  st.seen.assign(pageCount_, 0);
  if (keysPerPage_ != NdxKeysPerPage(keyLength_) || entrySize_ != NdxEntrySize(keyLength_))
    st.Problem("entry size or keys per page not those of key length " + std::to_string(keyLength_));
  if (writeThrough_ && dirty_.empty() && uint64_t(pageCount_) * kNdxPageSize > fileSize_)
    st.Problem("header counts " + std::to_string(pageCount_) + " pages but the file holds " +
               std::to_string(fileSize_ / kNdxPageSize));
  bool hasMax = false;
  std::string maxKey;
  CheckPage(st, root_, 1, hasMax, maxKey);
  for (uint32_t f : freePages_) {
    if (f < pageCount_) {
      if (st.seen[f]) st.Problem("free page " + std::to_string(f) + " is in use");
      st.seen[f] = 1;
    }
  }
  for (uint32_t i = 1; i < pageCount_; ++i)
    if (!st.seen[i]) st.Problem("page " + std::to_string(i) + " is not referenced");
  return st.problems;
}

std::vector<NdxIndex::Entry> NdxIndex::AllEntries() {
  ApplyGathered();
  std::vector<Entry> out;
  Path path;
  DescendEdge(path, &Fetch(root_), true);
  if (!Normalize(path)) return out;
  do {
    const Step& s = path.back();
    out.push_back({KeyString(*s.page, s.slot), Record(*s.page, s.slot)});
  } while (StepNext(path));
  return out;
}

}  // namespace zeb
