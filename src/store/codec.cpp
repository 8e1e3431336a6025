/*
 * Converts between C++ values and the bytes of the catalog files. The functions keep no state and
 * use the caller's pointers unchecked, so the caller must provide the full field width. Storing a
 * real to the nearest value and turning a stored real into an entry number both go through
 * RoundWhole, so ties behave alike.
 */
#include "store/codec.h"

#include <cmath>
#include <cstring>

namespace zeb {

namespace {

constexpr uint32_t kImplicitBit = 1u << 23;  // the leading 1 of the mantissa
constexpr uint32_t kMantissaLimit = 1u << 24;

// The 0x7F mask drops the implicit bit to make room for the sign, so the mantissa must have bit 23
// set and the exponent must lie in 1..255.
void StoreParts(bool negative, uint32_t mantissa, int exponent, uint8_t* p) {
  p[0] = static_cast<uint8_t>(mantissa & 0xFF);
  p[1] = static_cast<uint8_t>((mantissa >> 8) & 0xFF);
  p[2] = static_cast<uint8_t>(((mantissa >> 16) & 0x7F) | (negative ? 0x80 : 0));
  p[3] = static_cast<uint8_t>(exponent);
}

}  // namespace

double RoundWhole(double value) {
  if (!std::isfinite(value)) return value;
  const double low = std::floor(value);
  const double diff = value - low;
  if (diff > 0.5) return low + 1;
  if (diff < 0.5) return low;
  // 2.5 has the even floor 2 and stays there; 3.5 goes to 4, and -2.5, with floor -3, to -2.
  return std::fmod(low, 2.0) == 0 ? low : low + 1;
}

EntryNumber EntryNumberOf(double stored) {
  const double n = RoundWhole(stored);
  // The negated test also catches NaN, which gives the upper limit; the cast below would be
  // undefined for it.
  if (!(n < static_cast<double>(kEntryNumberLimit))) return n < 0 ? -kEntryNumberLimit : kEntryNumberLimit;
  if (n < -static_cast<double>(kEntryNumberLimit)) return -kEntryNumberLimit;
  return static_cast<EntryNumber>(n);
}

double DecodeReal4(const uint8_t* p) {
  const int exponent = p[3];
  if (exponent == 0) return 0.0;
  const uint32_t mantissa = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2] & 0x7Fu} << 16) | kImplicitBit;
  // For 00 00 10 84 the mantissa is 0x900000; divided by 2^24 it is 0.5625, times 2^4 gives 9.
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 128 - 24);
  return (p[2] & 0x80) ? -magnitude : magnitude;
}

void EncodeReal4(double value, uint8_t* p, Real4Rounding rounding) {
  // Clearing first lets the early returns below leave a complete 0.
  std::memset(p, 0, kReal4Size);
  if (std::isnan(value) || value == 0) return;
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    StoreParts(negative, kMantissaLimit - 1, 255, p);
    return;
  }
  int binaryExponent = 0;
  const double fraction = std::frexp(magnitude, &binaryExponent);  // [0.5, 1)
  // The 24 significant bits; exact in a double, so the rounding is ours.
  double scaled = std::ldexp(fraction, 24);
  scaled = rounding == Real4Rounding::kNearest ? RoundWhole(scaled) : std::floor(scaled);
  uint32_t mantissa = static_cast<uint32_t>(scaled);
  // 16777215.5 scales to itself, ties up to 2^24 and is stored as 2^23 with the exponent one
  // higher. The range checks follow because this step can change their outcome.
  if (mantissa >= kMantissaLimit) {  // rounded up to the next power of two
    mantissa = kImplicitBit;
    ++binaryExponent;
  }
  const int exponent = binaryExponent + 128;
  if (exponent < 1) return;  // below the smallest Real4: 0
  if (exponent > 255) {
    StoreParts(negative, kMantissaLimit - 1, 255, p);
    return;
  }
  StoreParts(negative, mantissa, exponent, p);
}

double RoundTripReal4(double value, Real4Rounding rounding) {
  uint8_t bytes[kReal4Size];
  EncodeReal4(value, bytes, rounding);
  return DecodeReal4(bytes);
}

int16_t DecodeInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void EncodeInt16(int value, uint8_t* p) {
  const auto bits = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(bits & 0xFF);
  p[1] = static_cast<uint8_t>(bits >> 8);
}

void EncodeText(std::string_view text, uint8_t* p, size_t width) {
  const size_t n = text.size() < width ? text.size() : width;
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (n) std::memcpy(p, text.data(), n);
  if (width > n) std::memset(p + n, ' ', width - n);
}

std::string PadText(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace zeb
