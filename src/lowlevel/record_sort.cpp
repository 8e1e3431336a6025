#include "lowlevel/record_sort.h"

#include <algorithm>
#include <cstring>

namespace zeb {

namespace {

// A record in the sort: eight of its bytes from the depth being sorted, as
// a big-endian number, and the record's number.
struct SortItem {
  uint64_t word;
  uint32_t record;
};
static_assert(sizeof(SortItem) == kRecordSortItemBytes);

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

}  // namespace

std::vector<uint32_t> SortedRecordOrder(const uint8_t* base, size_t count, size_t stride, size_t length) {
  std::vector<uint32_t> order(count);
  {
    std::vector<SortItem> items(count);
    std::vector<SortItem> tmp(count);
    for (size_t i = 0; i < count; ++i) items[i].record = uint32_t(i);
    SortFromDepth(items.data(), tmp.data(), 0, count, 0, Records{base, stride, length});
    for (size_t i = 0; i < count; ++i) order[i] = items[i].record;
  }
  return order;
}

}  // namespace zeb
