#include "lowlevel/record_sort.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace zeb {

static_assert(sizeof(RecordSorter::Item) == kRecordSortItemBytes);

namespace {

std::atomic<int> sortThreads{0};  // 0: the machine's
std::atomic<size_t> parallelFrom{size_t(1) << 16};

using SortItem = RecordSorter::Item;

uint64_t BigEndianWord(const uint8_t* p, size_t n) {
  uint64_t w = 0;
  if (n >= 8) {
    std::memcpy(&w, p, 8);
    return __builtin_bswap64(w);
  }
  for (size_t i = 0; i < 8; ++i) w = w << 8 | (i < n ? p[i] : 0);
  return w;
}

// Stable sort of items by their word: least significant byte first, one
// counting pass for all eight bytes, bytes that are the same in every item
// skipped.
void RadixSortByWord(SortItem* a, SortItem* tmp, size_t n) {
  static thread_local size_t count[8][256];
  std::memset(count, 0, sizeof count);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t w = a[i].word;
    for (int b = 0; b < 8; ++b) ++count[b][(w >> (8 * b)) & 0xFF];
  }
  SortItem* src = a;
  SortItem* dst = tmp;
  for (int b = 0; b < 8; ++b) {
    size_t* c = count[b];
    if (c[(src[0].word >> (8 * b)) & 0xFF] == n) continue;
    size_t sum = 0;
    for (int v = 0; v < 256; ++v) {
      const size_t k = c[v];
      c[v] = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) dst[c[(src[i].word >> (8 * b)) & 0xFF]++] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(SortItem));
}

struct Records {
  const uint8_t* base;
  size_t stride, length;
};

// Sorts items [begin, end), equal in every compared byte before `depth`
// and in the order of their numbers, by the rest of their bytes: eight at
// a time, each group of equal words again by the next eight.
void SortFromDepth(SortItem* items, SortItem* tmp, size_t begin, size_t end, size_t depth, const Records& r) {
  const size_t n = end - begin;
  if (n < 2 || depth >= r.length) return;
  SortItem* a = items + begin;
  const size_t take = std::min<size_t>(8, r.length - depth);
  for (size_t i = 0; i < n; ++i) a[i].word = BigEndianWord(r.base + size_t(a[i].record) * r.stride + depth, take);
  if (n <= 32) {
    // Insertion sort: stable, and quick on a few items.
    for (size_t i = 1; i < n; ++i) {
      const SortItem x = a[i];
      size_t j = i;
      while (j > 0 && a[j - 1].word > x.word) {
        a[j] = a[j - 1];
        --j;
      }
      a[j] = x;
    }
  } else {
    RadixSortByWord(a, tmp + begin, n);
  }
  if (depth + take >= r.length) return;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && a[j].word == a[i].word) ++j;
    if (j - i > 1) SortFromDepth(items, tmp, begin + i, begin + j, depth + 8, r);
    i = j;
  }
}

// Record a before record b: on the compared bytes, then on the numbers.
bool Before(const Records& r, uint32_t a, uint32_t b) {
  const int c = std::memcmp(r.base + size_t(a) * r.stride, r.base + size_t(b) * r.stride, r.length);
  return c != 0 ? c < 0 : a < b;
}

// Runs work(t) for t = 0 .. threads - 1, each on a thread of its own (the
// last on this one), and waits for all of them. A thread the system does
// not give runs its work here.
template <typename F>
void OnThreads(int threads, F&& work) {
  std::vector<std::thread> others;
  others.reserve(size_t(threads - 1));
  for (int t = 0; t + 1 < threads; ++t) {
    try {
      others.emplace_back([&work, t] { work(t); });
    } catch (const std::system_error&) {
      work(t);
    }
  }
  work(threads - 1);
  for (std::thread& th : others) th.join();
}

}  // namespace

void SetRecordSortThreads(int threads) { sortThreads.store(std::clamp(threads, 0, kMaxRecordSortThreads)); }

int RecordSortThreads() {
  const int set = sortThreads.load();
  if (set > 0) return set;
  const unsigned machine = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(machine), 1, kMaxRecordSortThreads);
}

void SetRecordSortParallelFrom(size_t records) { parallelFrom.store(std::max<size_t>(records, 2)); }

void FreeLarge::operator()(void* p) const { std::free(p); }

LargeBuffer AllocateLarge(size_t bytes) {
  constexpr size_t kHugePage = size_t(2) << 20;
  bytes = std::max<size_t>(bytes, 1);
  if (bytes < kHugePage) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return LargeBuffer(static_cast<uint8_t*>(p));
  }
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  (void)::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without it the pages are small
  return LargeBuffer(static_cast<uint8_t*>(p));
}

void RecordSorter::Reserve(size_t count) {
  if (count <= capacity_) return;
  items_.reset();
  tmp_.reset();
  items_ = AllocateLarge(count * sizeof(Item));
  tmp_ = AllocateLarge(count * sizeof(Item));
  capacity_ = count;
}

void RecordSorter::Release() {
  items_.reset();
  tmp_.reset();
  capacity_ = 0;
  std::vector<uint16_t>().swap(bucketOf_);
}

void RecordSorter::Sort(const uint8_t* base, size_t count, size_t stride, size_t length, uint32_t* order) {
  if (count == 0) return;
  Reserve(count);
  Item* items = reinterpret_cast<Item*>(items_.get());
  Item* tmp = reinterpret_cast<Item*>(tmp_.get());
  const Records r{base, stride, length};
  const int threads = count < parallelFrom.load() ? 1 : std::min<int>(RecordSortThreads(), int(count / 2));
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) items[i].record = uint32_t(i);
    SortFromDepth(items, tmp, 0, count, 0, r);
    for (size_t i = 0; i < count; ++i) order[i] = items[i].record;
    return;
  }

  // Splitters: every so many of an evenly spread sample, in order.
  const size_t buckets = size_t(threads) * 4;
  const size_t samples = std::min(buckets * 32, count);
  std::vector<uint32_t> sample(samples);
  for (size_t s = 0; s < samples; ++s) sample[s] = uint32_t(s * count / samples);
  std::sort(sample.begin(), sample.end(), [&](uint32_t a, uint32_t b) { return Before(r, a, b); });
  std::vector<uint32_t> splitters;
  for (size_t b = 1; b < buckets; ++b) splitters.push_back(sample[b * samples / buckets]);
  splitters.erase(std::unique(splitters.begin(), splitters.end()), splitters.end());
  const size_t bucketCount = splitters.size() + 1;

  // Each thread takes a stretch of the records: the bucket of each (how
  // many splitters lie before it), then, once every stretch is counted,
  // its records into their buckets in the order of their numbers.
  bucketOf_.resize(std::max(bucketOf_.size(), count));
  uint16_t* bucketOf = bucketOf_.data();
  std::vector<size_t> counts(size_t(threads) * bucketCount, 0);
  auto stretch = [&](int t, size_t& lo, size_t& hi) {
    lo = count * size_t(t) / size_t(threads);
    hi = count * size_t(t + 1) / size_t(threads);
  };
  OnThreads(threads, [&](int t) {
    size_t lo, hi;
    stretch(t, lo, hi);
    size_t* c = counts.data() + size_t(t) * bucketCount;
    for (size_t i = lo; i < hi; ++i) {
      const size_t b = size_t(std::partition_point(splitters.begin(), splitters.end(),
                                                   [&](uint32_t s) { return Before(r, s, uint32_t(i)); }) -
                              splitters.begin());
      bucketOf[i] = uint16_t(b);
      ++c[b];
    }
  });
  std::vector<size_t> bucketBegin(bucketCount + 1, 0);
  {
    size_t at = 0;
    for (size_t b = 0; b < bucketCount; ++b) {
      bucketBegin[b] = at;
      for (int t = 0; t < threads; ++t) {
        size_t& c = counts[size_t(t) * bucketCount + b];
        const size_t n = c;
        c = at;  // where the thread's records of the bucket begin
        at += n;
      }
    }
    bucketBegin[bucketCount] = at;
  }
  OnThreads(threads, [&](int t) {
    size_t lo, hi;
    stretch(t, lo, hi);
    size_t* next = counts.data() + size_t(t) * bucketCount;
    for (size_t i = lo; i < hi; ++i) items[next[bucketOf[i]]++].record = uint32_t(i);
  });

  // The buckets, the largest first, each sorted whole by one thread.
  std::vector<uint32_t> byBulk(bucketCount);
  for (size_t b = 0; b < bucketCount; ++b) byBulk[b] = uint32_t(b);
  std::sort(byBulk.begin(), byBulk.end(), [&](uint32_t a, uint32_t b) {
    return bucketBegin[a + 1] - bucketBegin[a] > bucketBegin[b + 1] - bucketBegin[b];
  });
  std::atomic<size_t> taken{0};
  OnThreads(threads, [&](int) {
    for (size_t k; (k = taken.fetch_add(1)) < bucketCount;) {
      const uint32_t b = byBulk[k];
      SortFromDepth(items, tmp, bucketBegin[b], bucketBegin[b + 1], 0, r);
    }
  });
  OnThreads(threads, [&](int t) {
    size_t lo, hi;
    stretch(t, lo, hi);
    for (size_t i = lo; i < hi; ++i) order[i] = items[i].record;
  });
}

std::vector<uint32_t> SortedRecordOrder(const uint8_t* base, size_t count, size_t stride, size_t length) {
  std::vector<uint32_t> order(count);
  RecordSorter sorter;
  sorter.Sort(base, count, stride, length, order.data());
  return order;
}

}  // namespace zeb
