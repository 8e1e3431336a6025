/*
 * Checks the conversions between C++ values and the bytes in the catalog files: 4-byte reals,
 * 16-bit integers, blank-padded text and rounding to whole numbers. Expected bytes are literals,
 * so encoder and decoder are each held to the layout and not merely to each other. The range tests
 * then add round trips, rounding and clamping at the limits.
 */
#include "store/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace zeb {
namespace {

using Four = std::array<uint8_t, 4>;

// Comparing text instead of arrays makes a failed test print the bytes in file order.
std::string Hex(const Four& b) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
  return s;
}

Four Encode(double v, Real4Rounding r = Real4Rounding::kNearest) {
  Four b{};
  EncodeReal4(v, b.data(), r);
  return b;
}

// One value with its stored form. The last byte is the exponent plus 128, and the mantissa is a
// fraction from 0.5 up to 1. For 10 the bytes end in 20 84: exponent 4 and fraction 0.625, and
// 0.625 * 16 = 10.
struct Real4Case {
  double value;
  Four bytes;
};

// Byte patterns worked out by hand from the layout.
const Real4Case kReal4Cases[] = {
    {0, {0x00, 0x00, 0x00, 0x00}},
    {1, {0x00, 0x00, 0x00, 0x81}},
    {2, {0x00, 0x00, 0x00, 0x82}},
    {3, {0x00, 0x00, 0x40, 0x82}},
    {9, {0x00, 0x00, 0x10, 0x84}},
    {10, {0x00, 0x00, 0x20, 0x84}},
    {100, {0x00, 0x00, 0x48, 0x87}},
    {0.5, {0x00, 0x00, 0x00, 0x80}},
    {0.75, {0x00, 0x00, 0x40, 0x80}},
    {-1, {0x00, 0x00, 0x80, 0x81}},
    {-9, {0x00, 0x00, 0x90, 0x84}},
    {-0.5, {0x00, 0x00, 0x80, 0x80}},
    {1361, {0x00, 0x20, 0x2A, 0x8B}},
    {10'000'000, {0x80, 0x96, 0x18, 0x98}},
    {16'777'215, {0xFF, 0xFF, 0x7F, 0x98}},
    {16'777'216, {0x00, 0x00, 0x00, 0x99}},
    {16'777'218, {0x01, 0x00, 0x00, 0x99}},
    {-16'777'216, {0x00, 0x00, 0x80, 0x99}},
};

TEST(Real4, EncodesAndDecodesTheLayout) {
  for (const auto& c : kReal4Cases) {
    EXPECT_EQ(Hex(Encode(c.value)), Hex(c.bytes)) << "value " << c.value;
    EXPECT_EQ(DecodeReal4(c.bytes.data()), c.value) << "bytes " << Hex(c.bytes);
  }
}

TEST(Real4, WholeNumbersUpTo2To24RoundTripExactly) {
  // A failed ASSERT leaves only this lambda, so the loops go on to the next value. For v = 0 the
  // negative is -0.0, which compares equal to 0.
  auto check = [](double v) {
    Four b = Encode(v);
    ASSERT_EQ(DecodeReal4(b.data()), v) << "value " << v << " bytes " << Hex(b);
    Four n = Encode(-v);
    ASSERT_EQ(DecodeReal4(n.data()), -v) << "value " << -v;
  };
  for (int v = 0; v <= 70000; ++v) check(v);
  // Above 70000 only the neighbourhood of each power of two is tried, since that is where the
  // exponent changes. Values past 2^24 are skipped because odd ones no longer fit.
  for (int k = 16; k <= 24; ++k)
    for (int d = -300; d <= 300; ++d) {
      const double v = std::ldexp(1.0, k) + d;
      if (v <= std::ldexp(1.0, 24)) check(v);
    }
}

TEST(Real4, ZeroExponentIsZeroWhateverTheMantissa) {
  const Four b{0xFF, 0x12, 0xFF, 0x00};
  EXPECT_EQ(DecodeReal4(b.data()), 0.0);
}

// The step between neighbours grows with the value: 2 above 2^24, 4 above 2^25 and 65,536 near
// 1e12. 0.1 * 2^27 is 13421772.8, so nearest gives 13421773 and toward zero gives 13421772.
TEST(Real4, ValuesBeyond2To24Round) {
  struct Case {
    double value;
    Real4Rounding rounding;
    double stored;
  } cases[] = {
      {16'777'217, Real4Rounding::kNearest, 16'777'216},  // tie: even mantissa
      {16'777'219, Real4Rounding::kNearest, 16'777'220},  // tie: even mantissa
      {16'777'217, Real4Rounding::kTowardZero, 16'777'216},
      {16'777'219, Real4Rounding::kTowardZero, 16'777'218},
      {33'554'435, Real4Rounding::kTowardZero, 33'554'432},
      {-16'777'219, Real4Rounding::kTowardZero, -16'777'218},
      {0.1, Real4Rounding::kNearest, 13421773.0 / 134217728.0},
      {0.1, Real4Rounding::kTowardZero, 13421772.0 / 134217728.0},
      {1e12, Real4Rounding::kNearest, 999'999'995'904.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTripReal4(c.value, c.rounding), c.stored) << c.value;
}

// Values too large, including infinity, become the largest Real4 with their sign kept. NaN and
// values too small to hold become 0, as the format has no pattern for them.
TEST(Real4, OutOfRangeValuesAreClamped) {
  EXPECT_EQ(Hex(Encode(1e39)), "FF FF 7F FF");
  EXPECT_EQ(Hex(Encode(-1e39)), "FF FF FF FF");
  EXPECT_EQ(Hex(Encode(INFINITY)), "FF FF 7F FF");
  EXPECT_EQ(Hex(Encode(NAN)), "00 00 00 00");
  EXPECT_EQ(Hex(Encode(1e-40)), "00 00 00 00");
  // The smallest and largest Real4.
  EXPECT_EQ(Hex(Encode(std::ldexp(1.0, -128))), "00 00 00 01");
  const Four largest{0xFF, 0xFF, 0x7F, 0xFF};
  EXPECT_EQ(DecodeReal4(largest.data()), std::ldexp(16777215.0, 127 - 24));
}

TEST(Real4, RoundingUpCarriesIntoTheExponent) {
  // 2^24 - 0.5 needs 25 bits: it rounds (tie, odd mantissa) up to 2^24.
  EXPECT_EQ(Hex(Encode(16'777'215.5)), "00 00 00 99");
}

TEST(Int16, LittleEndianTwosComplement) {
  struct Case {
    int value;
    uint8_t lo, hi;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {54, 0x36, 0}, {1361, 0x51, 0x05}, {-1, 0xFF, 0xFF},
               {32767, 0xFF, 0x7F}, {-32768, 0x00, 0x80}, {-2, 0xFE, 0xFF}};
  for (const auto& c : cases) {
    uint8_t b[2];
    EncodeInt16(c.value, b);
    EXPECT_EQ(b[0], c.lo) << c.value;
    EXPECT_EQ(b[1], c.hi) << c.value;
    EXPECT_EQ(DecodeInt16(b), c.value);
  }
  uint8_t b[2];
  // Only the low 16 bits are stored, so 65535 is written as FF FF and reads back as -1.
  EncodeInt16(65535, b);
  EXPECT_EQ(DecodeInt16(b), -1);
}

// A text field is always written in full: short text is followed by blanks and long text is cut at
// the width, so no bytes of an earlier value remain.
TEST(TextField, PadsWithBlanksAndCuts) {
  uint8_t b[6];
  EncodeText("AB", b, 6);
  EXPECT_EQ(DecodeText(b, 6), "AB    ");
  EncodeText("ABCDEFGH", b, 6);
  EXPECT_EQ(DecodeText(b, 6), "ABCDEF");
  EncodeText("", b, 6);
  EXPECT_EQ(DecodeText(b, 6), "      ");
  EncodeText("\xFF\xB3", b, 3);  // CP437 bytes pass through unchanged
  EXPECT_EQ(DecodeText(b, 3), "\xFF\xB3 ");
  EXPECT_EQ(PadText("XYZ", 5), "XYZ  ");
  EXPECT_EQ(PadText("XYZ", 2), "XY");
  EXPECT_EQ(PadText("XYZ", 0), "");
}

// Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
TEST(RoundWhole, HalvesGoToEven) {
  EXPECT_EQ(RoundWhole(2.5), 2);
  EXPECT_EQ(RoundWhole(3.5), 4);
  EXPECT_EQ(RoundWhole(1.6), 2);
  EXPECT_EQ(RoundWhole(-1.5), -2);
  EXPECT_EQ(RoundWhole(-0.4), 0);
  EXPECT_EQ(RoundWhole(12.4), 12);
}

}  // namespace
}  // namespace zeb
