// The record sort against std::stable_sort on the same bytes, on one thread
// and on several, for sets with many equal keys, keys that differ only far
// in, and keys that share a long prefix.
#include "lowlevel/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace zeb {
namespace {

// Threads and the size from which a sort uses them, while it lives.
class SortThreads {
 public:
  SortThreads(int threads, size_t from) {
    SetRecordSortThreads(threads);
    SetRecordSortParallelFrom(from);
  }
  ~SortThreads() {
    SetRecordSortThreads(0);
    SetRecordSortParallelFrom(size_t(1) << 16);
  }
};

struct Set {
  const char* name;
  size_t count, stride, length;
  // Byte j of record i.
  uint8_t (*byte)(size_t i, size_t j, uint32_t r);
};

uint32_t Mix(size_t i, size_t j) {
  uint32_t x = uint32_t(i) * 2654435761u ^ uint32_t(j) * 40503u;
  x ^= x >> 15;
  x *= 2246822519u;
  return x ^ (x >> 13);
}

const Set kSets[] = {
    {"random bytes", 20000, 12, 10, [](size_t i, size_t j, uint32_t) { return uint8_t(Mix(i, j)); }},
    {"four distinct keys", 20000, 9, 9, [](size_t i, size_t, uint32_t) { return uint8_t('A' + Mix(i, 0) % 4); }},
    {"all equal", 5000, 8, 8, [](size_t, size_t, uint32_t) { return uint8_t(' '); }},
    {"a long shared prefix", 20000, 30, 25,
     [](size_t i, size_t j, uint32_t) { return j < 20 ? uint8_t('x') : uint8_t('a' + Mix(i, j) % 3); }},
    {"half blank", 30000, 25, 21,
     [](size_t i, size_t j, uint32_t) { return Mix(i, 99) % 2 ? uint8_t(' ') : uint8_t('0' + Mix(i, j) % 10); }},
    {"a few records", 7, 5, 5, [](size_t i, size_t j, uint32_t) { return uint8_t(Mix(i, j) % 2); }},
};

std::vector<uint32_t> Expected(const std::vector<uint8_t>& bytes, const Set& s) {
  std::vector<uint32_t> want(s.count);
  std::iota(want.begin(), want.end(), 0u);
  std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(bytes.data() + a * s.stride, bytes.data() + b * s.stride, s.length) < 0;
  });
  return want;
}

TEST(RecordSort, OrdersAsAStableSortOnAnyNumberOfThreads) {
  for (const Set& s : kSets) {
    std::vector<uint8_t> bytes(s.count * s.stride);
    for (size_t i = 0; i < s.count; ++i)
      for (size_t j = 0; j < s.stride; ++j) bytes[i * s.stride + j] = s.byte(i, j, 0);
    const std::vector<uint32_t> want = Expected(bytes, s);
    for (const int threads : {1, 2, 3, 8, 16}) {
      SortThreads set(threads, 2);
      EXPECT_EQ(SortedRecordOrder(bytes.data(), s.count, s.stride, s.length), want) << s.name << ", " << threads;
    }
  }
}

// One sorter for chunk after chunk of different sizes: what it keeps from
// a sort does not leak into the next.
TEST(RecordSort, ASorterSortsOneSetAfterAnother) {
  SortThreads set(4, 2);
  RecordSorter sorter;
  for (const size_t count : {size_t(5000), size_t(100), size_t(12000), size_t(1), size_t(3000)}) {
    const Set s{"chunk", count, 6, 6, nullptr};
    std::vector<uint8_t> bytes(count * 6);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t('a' + Mix(i, count) % 5);
    std::vector<uint32_t> order(count, 0xFFFFFFFFu);
    sorter.Sort(bytes.data(), count, 6, 6, order.data());
    EXPECT_EQ(order, Expected(bytes, s)) << count;
  }
}

}  // namespace
}  // namespace zeb
