// Sorting fixed-size records by their leading bytes, for the index builds
// and the sort: a radix sort on the bytes as big-endian 8-byte words (the
// first word of every record, then each group of records sharing it by the
// next word, and so on), insertion sort for small groups. It is stable:
// records whose compared bytes are equal keep their order.
//
// A large set is sorted on several threads: a sample of the records gives
// splitters (records compared on their bytes, then their numbers), every
// record goes to the bucket between two splitters (keeping the order of
// the numbers within it), and the buckets are sorted side by side. The
// order is the one the sort on one thread gives, whatever the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zeb {

// The bytes of one sort item (the word being sorted on and the record's
// number); the sort takes two a record (the radix sort's two halves)
// besides the order it returns.
inline constexpr size_t kRecordSortItemBytes = 16;

// The threads a large sort uses: the machine's hardware threads, at most
// kMaxRecordSortThreads, unless set (tests and benchmarks set them; 0 goes
// back to the machine's).
inline constexpr int kMaxRecordSortThreads = 16;
void SetRecordSortThreads(int threads);
int RecordSortThreads();
// Sets below this many records are sorted on one thread (unless set; tests
// set it low to sort small sets on several).
void SetRecordSortParallelFrom(size_t records);

// Memory for large working buffers (sort chunks and their items): taken in
// huge pages where the system gives them, so that filling a buffer of many
// megabytes faults once per 2 MiB instead of once per page; contents are
// not initialised.
struct FreeLarge {
  void operator()(void* p) const;
};
using LargeBuffer = std::unique_ptr<uint8_t[], FreeLarge>;
LargeBuffer AllocateLarge(size_t bytes);

// The working memory of the sort, kept from one sort to the next: a chunk
// sorted again and again allocates it once.
class RecordSorter {
 public:
  RecordSorter() = default;
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  // Writes to `order` the numbers (0 .. count - 1) of the `count` records of
  // `stride` bytes at `base`, ordered by each record's first `length` bytes
  // compared as unsigned bytes; equal ones in the order of their numbers.
  void Sort(const uint8_t* base, size_t count, size_t stride, size_t length, uint32_t* order);
  // Gives the memory back.
  void Release();

  // A record in the sort: eight of its bytes from the depth being sorted,
  // as a big-endian number, and the record's number.
  struct Item {
    uint64_t word;
    uint32_t record;
  };

 private:
  void Reserve(size_t count);
  LargeBuffer items_, tmp_;
  size_t capacity_ = 0;
  std::vector<uint16_t> bucketOf_;
};

// The same as a vector, with working memory of its own.
std::vector<uint32_t> SortedRecordOrder(const uint8_t* base, size_t count, size_t stride, size_t length);

}  // namespace zeb
