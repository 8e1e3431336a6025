// Finding a picture from its stem, and reading the formats other than PCX.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/picture.h"

namespace zeb::viewer {
namespace {

const std::string kFixtures = std::string(ZEB_SOURCE_DIR) + "/tests/viewer/fixtures/";

TEST(FindPicture, TheStemInAnyCaseWithThePreferredExtension) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string stem;
    std::string found;  // empty: none
  } cases[] = {
      {"upper-case file, lower-case stem", {"COVER.PCX"}, "cover", "COVER.PCX"},
      {"mixed case both ways", {"Cover.Png"}, "COVER", "Cover.Png"},
      {"each extension", {"A.JPEG"}, "A", "A.JPEG"},
      {"GIF", {"a.gif"}, "A", "a.gif"},
      {"BMP", {"a.BMP"}, "a", "a.BMP"},
      {"PCX is preferred to PNG", {"cover.png", "COVER.PCX"}, "Cover", "COVER.PCX"},
      {"PNG to JPEG", {"x.jpg", "x.png", "x.bmp"}, "X", "x.png"},
      {"another extension is no picture", {"COVER.TXT", "COVER"}, "COVE", ""},
      {"a longer name is another stem", {"COVERS.PCX"}, "COVER", ""},
      {"the stem's own name when it is a file", {"COVER", "COVER.PCX"}, "COVER", "COVER"},
      {"nothing there", {}, "COVER", ""},
      {"a path is no stem", {"COVER.PCX"}, "../COVER", ""},
  };
  // Each case gets a directory of its own, so a file from one case cannot answer for the next. The
  // files hold just an x, so the search must succeed on names alone.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    test::TempDir dir;
    for (const std::string& f : k.files) dir.Write(f, "x");
    const std::string found = FindPicture(dir.path(), k.stem);
    EXPECT_EQ(found, k.found.empty() ? "" : dir.Host(k.found));
  }
  test::TempDir dir;
  // By extension COVER.PCX would come before the GIF, so the case fails if directories are taken
  // for files.
  dir.MakeDir("COVER.PCX");  // a directory of that name is passed over
  dir.Write("cover.gif", "x");
  EXPECT_EQ(FindPicture(dir.path(), "cover"), dir.Host("cover.gif"));
}

TEST(LoadPicture, PngBmpGifAndJpegGiveThePicture) {
  // six.ppm: 9 x 3 pixels of six colours, column x of line y colour (x + 2y) mod 6.
  const uint8_t colours[6][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  const struct {
    const char* file;
    int tolerance;  // JPEG is lossy
  } cases[] = {{"six.png", 0}, {"six.bmp", 0}, {"six.gif", 0}, {"six.jpg", 60}, {"six_8bit.pcx", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    Image img;
    std::string error;
    ASSERT_TRUE(LoadPicture(kFixtures + k.file, img, error)) << error;
    // The size is asserted, not just expected, because the loops below index 9 x 3 pixels without
    // another bounds check.
    ASSERT_EQ(img.width, 9);
    ASSERT_EQ(img.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x)
        for (int c = 0; c < 3; ++c) {
          const int got = img.rgba[static_cast<size_t>((y * 9 + x) * 4 + c)];
          EXPECT_LE(std::abs(got - colours[(x + 2 * y) % 6][c]), k.tolerance) << x << "," << y << " channel " << c;
        }
  }
}

TEST(LoadPicture, WhatIsNoPictureSaysSo) {
  test::TempDir dir;
  dir.Write("NOTE.PNG", "this is text, not a picture");
  Image img;
  std::string error;
  EXPECT_FALSE(LoadPicture(dir.Host("NOTE.PNG"), img, error));
  // The file is named as a PNG but holds text, so the extension alone must not be enough.
  EXPECT_EQ(error, "is not a picture this viewer reads (PCX, PNG, JPEG, GIF, BMP)");
  EXPECT_FALSE(LoadPicture(dir.Host("MISSING.PNG"), img, error));
  // Tests the start of the message, leaving open what follows it. The string still holds the first
  // refusal when this load begins, so the match also shows that the old text was replaced.
  EXPECT_EQ(error.rfind("cannot be opened", 0), 0u) << error;
}

}  // namespace
}  // namespace zeb::viewer
