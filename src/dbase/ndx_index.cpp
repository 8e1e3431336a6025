#include "dbase/ndx_index.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "dbase/dbase_status.h"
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

// Pages cached beyond this many are dropped (after writing) at the start of
// the next operation: 128 MB of pages.
constexpr size_t kCacheLimit = size_t(1) << 18;

}  // namespace

// ---------------------------------------------------------------- layout

int NdxIndex::Count(const Page& p) const { return int(Le32(p.bytes)); }
void NdxIndex::SetCount(Page& p, int n) { Put32(p.bytes, uint32_t(n)); }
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
  gatheredKeys_.clear();
  gatheredRecords_.clear();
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
  cache_.clear();
  cached_ = 0;
  dirty_.clear();
  freePages_.clear();
  gatheredKeys_.clear();
  gatheredRecords_.clear();
}

void NdxIndex::EndOperation() {
  if (writeThrough_) Flush();
}

void NdxIndex::TrimCache() {
  if (cached_ <= kCacheLimit) return;
  Flush();
  cache_.clear();
  cached_ = 0;
  positionValid_ = false;
}

// ---------------------------------------------------------------- cache

NdxIndex::Page& NdxIndex::Fetch(uint32_t number) {
  if (number < 1 || number >= pageCount_) Fail(kKitDamagedIndexPage);
  if (number < cache_.size() && cache_[number]) return *cache_[number];
  const uint64_t at = uint64_t(number) * kNdxPageSize;
  if (at + kNdxPageSize > fileSize_) Fail(kKitDamagedIndexPage);
  auto page = std::make_unique<Page>();
  page->number = number;
  if (file_.ReadAt(at, page->bytes, kNdxPageSize) != size_t(kNdxPageSize)) Fail(kKitDamagedIndexPage);
  // Check the page once, as it comes in.
  const uint32_t n = Le32(page->bytes);
  if (n > uint32_t(keysPerPage_)) Fail(kKitDamagedIndexPage);
  const int count = int(n);
  page->leaf = Child(*page, 0) == 0;
  for (int i = 0; i <= count; ++i) {
    if (i == count && page->leaf) break;
    const uint32_t c = Child(*page, i);
    if (page->leaf ? c != 0 : (c < 1 || c >= pageCount_ || c == number)) Fail(kKitDamagedIndexPage);
  }
  if (number >= cache_.size()) cache_.resize(size_t(number) + 1);
  cache_[number] = std::move(page);
  ++cached_;
  return *cache_[number];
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

void NdxIndex::Move(int mode, std::string& key, uint32_t& record) {
  ApplyGathered();
  TrimCache();
  Path path;
  switch (mode) {
    case -2:
    case 2: {
      DescendEdge(path, &Fetch(root_), mode == -2);
      if (mode == -2) {
        if (!Normalize(path)) Fail(kKitMovedPastEnd);
      } else if (path.back().slot < 0) {
        path.back().slot = 0;
        if (!StepPrev(path)) Fail(kKitMovedPastEnd);
      }
      break;
    }
    case 0: {
      if (key.size() > size_t(keyLength_)) Fail(kKitWrongKeyLength);
      path = Descend(key, Bound::kPrefix);
      if (!Normalize(path)) {
        where_ = Where::kAfterLast;
        positionValid_ = false;
        Fail(kKitEndOfSeek);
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
          return;
        }
      }
      if (where_ == Where::kAfterLast) Fail(kKitMovedPastEnd);
      if (where_ == Where::kBeforeFirst) {
        DescendEdge(path, &Fetch(root_), true);
        if (!Normalize(path)) Fail(kKitMovedPastEnd);
        break;
      }
      EnsurePath();
      if (where_ == Where::kAfterLast) Fail(kKitMovedPastEnd);
      path = position_;
      if (!StepNext(path)) Fail(kKitMovedPastEnd);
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
          return;
        }
      }
      if (where_ == Where::kBeforeFirst) Fail(kKitMovedPastEnd);
      if (where_ == Where::kAfterLast) {
        DescendEdge(path, &Fetch(root_), false);
        if (path.back().slot < 0) {
          path.back().slot = 0;
          if (!StepPrev(path)) Fail(kKitMovedPastEnd);
        }
        break;
      }
      EnsurePath();
      if (where_ == Where::kAfterLast) {
        // The pair is gone and nothing follows it: the last entry precedes.
        DescendEdge(path, &Fetch(root_), false);
        if (path.back().slot < 0) {
          path.back().slot = 0;
          if (!StepPrev(path)) Fail(kKitMovedPastEnd);
        }
        break;
      }
      path = position_;
      if (!StepPrev(path)) Fail(kKitMovedPastEnd);
      break;
    }
    default:
      Fail(kKitBadArgument);
  }
  SetPosition(path);
  key = positionKey_;
  record = positionRecord_;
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
    gatheredRecords_.push_back(record);
    try {
      gatheredKeys_.append(key);
    } catch (...) {
      gatheredRecords_.pop_back();
      throw;
    }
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
    if (GatheredBytes() > gatherLimit_) ApplyGathered();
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

// The memory the gathered set takes, with the sort array it will need.
size_t NdxIndex::GatheredBytes() const {
  return gatheredRecords_.size() * (size_t(keyLength_) + sizeof(uint32_t) + sizeof(SortItem));
}

// Sorts the gathered pairs (equal keys in arrival order) and puts them into
// the tree. The set is taken out first: a failure part way leaves no pair
// to be added twice.
void NdxIndex::ApplyGathered() {
  if (gatheredRecords_.empty()) return;
  std::string keys;
  std::vector<uint32_t> records;
  keys.swap(gatheredKeys_);
  records.swap(gatheredRecords_);
  const size_t count = records.size();
  if (count > UINT32_MAX) Fail(kKitBadArgument);
  const size_t K = size_t(keyLength_);
  const size_t head = std::min<size_t>(K, 8);
  const auto* bytes = reinterpret_cast<const uint8_t*>(keys.data());
  std::vector<SortItem> items(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* k = bytes + i * K;
    uint64_t prefix = 0;
    for (size_t b = 0; b < 8; ++b) prefix = prefix << 8 | (b < head ? k[b] : 0);
    items[i] = {prefix, uint32_t(i)};
  }
  // A total order (the arrival number breaks ties), so the sort is stable.
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (K > 8) {
      const int c = std::memcmp(bytes + size_t(a.arrival) * K + 8, bytes + size_t(b.arrival) * K + 8, K - 8);
      if (c != 0) return c < 0;
    }
    return a.arrival < b.arrival;
  });
  positionValid_ = false;
  TrimCache();
  Page& rootPage = Fetch(root_);
  if (rootPage.leaf && Count(rootPage) == 0) {
    BulkLoad(keys, records, items);
  } else {
    for (const SortItem& it : items)
      InsertPair(std::string_view(keys).substr(size_t(it.arrival) * K, K), records[it.arrival]);
  }
}

namespace {

// The sizes of the pages a level of `n` entries (or children) is cut into,
// at most `per` a page: all full, except that the last two share out what
// is left when the last would be less than half full.
std::vector<size_t> PageSizes(size_t n, size_t per) {
  std::vector<size_t> sizes(n / per, per);
  if (n % per != 0) sizes.push_back(n % per);
  if (sizes.size() >= 2 && sizes.back() * 2 < per) {
    const size_t both = sizes[sizes.size() - 2] + sizes.back();
    sizes[sizes.size() - 2] = (both + 1) / 2;
    sizes.back() = both / 2;
  }
  return sizes;
}

}  // namespace

// Builds the tree bottom-up from sorted pairs into an empty index: the
// empty root leaf becomes the first leaf, the other pages follow level by
// level and the last one made is the root. A branch with n keys has n
// entries (child, record number 0, the largest key of the child's subtree)
// and then its last child pointer.
void NdxIndex::BulkLoad(const std::string& keys, const std::vector<uint32_t>& records,
                        const std::vector<SortItem>& items) {
  const size_t K = size_t(keyLength_);
  struct Node {
    uint32_t page;
    uint32_t maxArrival;  // the node's largest key: that of this gathered pair
  };
  std::vector<Node> level;
  size_t at = 0;
  for (size_t size : PageSizes(items.size(), size_t(keysPerPage_))) {
    Page& p = level.empty() ? Fetch(root_) : NewPage(true);
    std::memset(p.bytes, 0, sizeof p.bytes);
    p.leaf = true;
    for (size_t i = 0; i < size; ++i) {
      const SortItem& it = items[at + i];
      uint8_t* e = EntryAt(p, int(i));
      Put32(e + 4, records[it.arrival]);
      std::memcpy(e + 8, keys.data() + size_t(it.arrival) * K, K);
    }
    SetCount(p, int(size));
    MarkDirty(p);
    level.push_back({p.number, items[at + size - 1].arrival});
    at += size;
  }
  while (level.size() > 1) {
    std::vector<Node> up;
    at = 0;
    for (size_t size : PageSizes(level.size(), size_t(keysPerPage_) + 1)) {
      Page& p = NewPage(false);
      const int n = int(size) - 1;
      for (int i = 0; i < n; ++i) {
        const Node& child = level[at + size_t(i)];
        uint8_t* e = EntryAt(p, i);
        Put32(e, child.page);
        std::memcpy(e + 8, keys.data() + size_t(child.maxArrival) * K, K);
      }
      SetChild(p, n, level[at + size_t(n)].page);
      SetCount(p, n);
      up.push_back({p.number, level[at + size_t(n)].maxArrival});
      at += size;
    }
    level.swap(up);
  }
  if (root_ != level[0].page) {
    root_ = level[0].page;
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
