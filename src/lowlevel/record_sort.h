// Sorting fixed-size records by their leading bytes, for the index builds
// and the sort: a radix sort on the bytes as big-endian 8-byte words (the
// first word of every record, then each group of records sharing it by the
// next word, and so on), insertion sort for small groups. It is stable:
// records whose compared bytes are equal keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb {

// The bytes of one sort item (the word being sorted on and the record's
// number); the sort takes two a record (the radix sort's two halves)
// besides the order it returns.
inline constexpr size_t kRecordSortItemBytes = 16;

// The numbers (0 .. count - 1) of the `count` records of `stride` bytes at
// `base`, ordered by each record's first `length` bytes compared as
// unsigned bytes; equal ones in the order of their numbers.
std::vector<uint32_t> SortedRecordOrder(const uint8_t* base, size_t count, size_t stride, size_t length);

}  // namespace zeb
