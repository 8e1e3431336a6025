// The PCX decoder against files another program wrote (netpbm's ppmtopcx,
// in each of its layouts) from the PPM pictures beside them. The fixtures
// were made with netpbm: ppmtopcx [-8bit | -24bit | -packed] six.ppm,
// ppmtopcx bw.ppm, ppmtopcx -24bit run.ppm; pnmtopng, ppmtobmp, ppmtogif
// and pnmtojpeg -quality=100 -sample=1x1,1x1,1x1 of six.ppm.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewer/pcx.h"
#include "viewer/picture.h"

namespace zeb::viewer {
namespace {

const std::string kFixtures = std::string(ZEB_SOURCE_DIR) + "/tests/viewer/fixtures/";

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6, maxval 255, single blanks in the header) as RGBA.
Image ReadPpm(const std::string& path) {
  const std::vector<uint8_t> f = ReadBytes(path);
  const std::string text(f.begin(), f.end());
  Image img;
  int maxval = 0;
  size_t at = 0;
  auto number = [&] {
    while (at < text.size() && (text[at] < '0' || text[at] > '9')) ++at;
    int n = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') n = n * 10 + (text[at++] - '0');
    return n;
  };
  at = 2;
  img.width = number();
  img.height = number();
  maxval = number();
  EXPECT_EQ(maxval, 255);
  ++at;  // the blank after maxval
  for (int i = 0; i < img.width * img.height; ++i) {
    for (int c = 0; c < 3; ++c) img.rgba.push_back(f[at++]);
    img.rgba.push_back(255);
  }
  return img;
}

TEST(Pcx, EachLayoutGivesThePicturesPixels) {
  const struct {
    const char* pcx;
    const char* ppm;
  } cases[] = {
      {"six_8bit.pcx", "six.ppm"},    // 1 plane of 8 bits, the 256-colour palette at the end
      {"six_24bit.pcx", "six.ppm"},   // 3 planes of 8 bits
      {"six_planes.pcx", "six.ppm"},  // 3 planes of 1 bit, the 16-colour palette
      {"six_packed.pcx", "six.ppm"},  // 1 plane of 4 bits
      {"bw.pcx", "bw.ppm"},           // 1 plane of 1 bit
      {"run_24bit.pcx", "run.ppm"},   // runs longer than a plane's line
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pcx);
    const std::vector<uint8_t> bytes = ReadBytes(kFixtures + k.pcx);
    ASSERT_TRUE(LooksLikePcx(bytes));
    Image got;
    std::string error;
    ASSERT_TRUE(DecodePcx(bytes, got, error)) << error;
    const Image want = ReadPpm(kFixtures + k.ppm);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.rgba, want.rgba);
  }
}

TEST(Pcx, AFileCutShortLeavesTheRestBlack) {
  // run_24bit.pcx: 40 x 2 pixels of one colour, each plane's line one run
  // (a count byte and the value): 6 bytes a line.
  std::vector<uint8_t> bytes = ReadBytes(kFixtures + "run_24bit.pcx");
  ASSERT_EQ(bytes.size(), 128u + 12u);
  bytes.resize(128 + 6);
  Image got;
  std::string error;
  ASSERT_TRUE(DecodePcx(bytes, got, error)) << error;
  const Image want = ReadPpm(kFixtures + "run.ppm");
  ASSERT_EQ(got.rgba.size(), want.rgba.size());
  const size_t line = static_cast<size_t>(want.width) * 4;
  EXPECT_TRUE(std::equal(want.rgba.begin(), want.rgba.begin() + static_cast<long>(line), got.rgba.begin()));
  for (size_t i = line; i < got.rgba.size(); ++i) EXPECT_EQ(got.rgba[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
}

TEST(Pcx, ABadHeaderIsRefusedWithAReason) {
  const std::vector<uint8_t> good = ReadBytes(kFixtures + "six_24bit.pcx");
  const struct {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"another maker", 0, {11}, "not a PCX file"},
      {"no run-length encoding", 2, {0}, "not a PCX file"},
      {"xmax before xmin", 8, {0, 0}, ""},
      {"2 planes of 8 bits", 65, {2}, "a PCX layout of 2 planes of 8 bits is not read"},
      {"8 planes of 1 bit", 3, {1}, ""},
      {"lines shorter than the width", 66, {4, 0}, "the line length is too short for the picture's width"},
      {"too many pixels", 8, {0xFF, 0xFF, 0xFF, 0xFF}, "the picture is too large"},
      // 9 x 65535 pixels are few, but lines of 65535 bytes a plane are not.
      {"huge lines", 66, {0xFF, 0xFF}, "the picture is too large"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> bytes = good;
    std::copy(k.bytes.begin(), k.bytes.end(), bytes.begin() + static_cast<long>(k.at));
    if (std::string(k.name) == "xmax before xmin") bytes[4] = 5;  // xmin 5, xmax 0
    if (std::string(k.name) == "8 planes of 1 bit") bytes[65] = 8;
    if (std::string(k.name) == "huge lines") bytes[10] = bytes[11] = 0xFF;  // ymax 65535
    Image got;
    std::string error;
    EXPECT_FALSE(DecodePcx(bytes, got, error));
    if (*k.error) {
      EXPECT_EQ(error, k.error);
    }
    EXPECT_FALSE(error.empty());
  }
  Image got;
  std::string error;
  EXPECT_FALSE(DecodePcx(std::vector<uint8_t>(good.begin(), good.begin() + 100), got, error));  // no whole header
}

}  // namespace
}  // namespace zeb::viewer
