// The encodings every catalog file uses: Real4, Int16 and fixed-width text.
//
// Real4 (4 bytes, the single-precision MBF layout):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     mantissa bits 0-7
//   1       1     mantissa bits 8-15
//   2       1     bit 7: sign (1 = negative); bits 0-6: mantissa bits 16-22
//   3       1     exponent e, biased by 128; e = 0 means the value 0
//
//   value = (-1)^sign * (2^23 + f) / 2^24 * 2^(e - 128), where f is the
//   23-bit fraction of bytes 0-2 below an implicit leading 1.
//   Examples: 1 = 00 00 00 81, 2 = 00 00 00 82, 9 = 00 00 10 84, 0 = 00 00 00 00.
//   Every whole number up to 2^24 = 16,777,216 is exact; above that only
//   every second (then every fourth ...) whole number is.
//
// Int16 (2 bytes): two's-complement integer, little-endian.
//
// Text field (n bytes): code page 437 characters, left-aligned and padded
// with blanks (32) to the width; a longer value is cut. No terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

constexpr size_t kReal4Size = 4;
constexpr size_t kInt16Size = 2;

// How a value that Real4 cannot hold exactly is stored.
enum class Real4Rounding {
  kNearest,     // to the nearest Real4, ties to an even mantissa
  kTowardZero,  // to the nearest Real4 not larger in magnitude
};

// The value of the 4 bytes at `p`. Always finite.
double DecodeReal4(const uint8_t* p);

// Stores `value` at `p`. Magnitudes below the smallest Real4 store 0; NaN
// stores 0; magnitudes above the largest Real4 (about 1.7e38) store the
// largest Real4 of that sign.
void EncodeReal4(double value, uint8_t* p, Real4Rounding rounding = Real4Rounding::kNearest);

// The value `value` becomes when stored as Real4 and read back.
double RoundTripReal4(double value, Real4Rounding rounding = Real4Rounding::kNearest);

int16_t DecodeInt16(const uint8_t* p);
// Stores the low 16 bits of `value` (two's complement).
void EncodeInt16(int value, uint8_t* p);

// The text of a field: its `width` bytes as they stand.
inline std::string DecodeText(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}
// Stores `text` into a field of `width` bytes, cut or blank-padded.
void EncodeText(std::string_view text, uint8_t* p, size_t width);
// `text` cut or blank-padded to `width` characters.
std::string PadText(std::string_view text, size_t width);

// Rounds to the nearest whole number, halves to the even one (the way
// stored reals are turned into record numbers and status values).
double RoundWhole(double value);

// An entry's number (entry n is record n + 1 of the entry file), and an
// entry count. The catalog files keep them as Real4; in the program they
// are whole numbers.
using EntryNumber = std::int64_t;
// Entry numbers beyond this (no file holds such an entry) are taken as it;
// the same for negative ones.
constexpr EntryNumber kEntryNumberLimit = EntryNumber{1} << 62;
// The entry number a stored Real4 value stands for: rounded as RoundWhole
// rounds, held to -kEntryNumberLimit..kEntryNumberLimit.
EntryNumber EntryNumberOf(double stored);

}  // namespace zeb
