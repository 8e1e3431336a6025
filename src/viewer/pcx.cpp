/*
 * Turns the bytes of a PCX file into RGBA pixels: the header is checked, the palette and the end
 * of the scan data are settled, then the whole run-length stream is unpacked into one buffer and
 * read pixel by pixel. The image is filled in only after the last check, so a refused file leaves
 * the caller's image as it was. The signature test has to come first, because it also proves that
 * the header bytes read after it exist.
 */
#include "viewer/pcx.h"

#include <array>
#include <cstddef>

namespace zeb::viewer {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteSize = 768;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kRunLength = 1;
constexpr uint8_t kPaletteMark = 12;

// Low byte first: 0x80, 0x02 gives 128 + 512 = 640. The caller makes sure that at + 1 is inside
// the file.
int U16(const std::vector<uint8_t>& f, size_t at) { return f[at] | (f[at + 1] << 8); }

// The run-length decoded bytes of the scan lines, `total` of them; runs may
// cross the end of a line. Bytes the file does not hold stay 0.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& f, size_t end, size_t total) {
  std::vector<uint8_t> out(total, 0);
  size_t in = kHeaderSize, done = 0;
  while (done < total && in < end) {
    uint8_t b = f[in++];
    size_t count = 1;
    // C5 07 gives five bytes of 7. A count of zero (C0) still uses up its value byte but puts
    // nothing out, and a count with no byte after it ends the data.
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      if (in >= end) break;
      b = f[in++];
    }
    for (; count > 0 && done < total; --count) out[done++] = b;
  }
  return out;
}

}  // namespace

bool LooksLikePcx(const std::vector<uint8_t>& file) {
  return file.size() >= kHeaderSize && file[0] == kManufacturer && file[2] == kRunLength;
}

bool DecodePcx(const std::vector<uint8_t>& f, Image& image, std::string& error) {
  if (!LooksLikePcx(f)) {
    error = "not a PCX file";
    return false;
  }
  const int bits = f[3], planes = f[65], bytesPerLine = U16(f, 66);
  const int xmin = U16(f, 4), ymin = U16(f, 6), xmax = U16(f, 8), ymax = U16(f, 10);
  if (xmax < xmin || ymax < ymin) {
    error = "the picture's size is not valid";
    return false;
  }
  // Both corners belong to the picture, so 0 to 639 is 640 pixels. Each side can reach 65536,
  // whose square does not fit an int, hence the 64-bit product below.
  const int width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (static_cast<int64_t>(width) * height > kMaxPixels) {
    error = "the picture is too large";
    return false;
  }
  const bool indexed = (planes == 1 && (bits == 2 || bits == 4 || bits == 8)) || (bits == 1 && planes >= 1 && planes <= 4);
  const bool direct = (planes == 3 || planes == 4) && bits == 8;
  if (!indexed && !direct) {
    error = "a PCX layout of " + std::to_string(planes) + " planes of " + std::to_string(bits) + " bits is not read";
    return false;
  }
  // Each plane's line must hold the picture's width.
  if (static_cast<int64_t>(bytesPerLine) * 8 < static_cast<int64_t>(width) * bits) {
    error = "the line length is too short for the picture's width";
    return false;
  }

  // The palette: 16 colours from the header; for 8 bits, the 256 at the end
  // (a mark byte before them), else grey.
  std::array<std::array<uint8_t, 3>, 256> palette{};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) palette[static_cast<size_t>(i)][static_cast<size_t>(c)] = f[16 + 3 * i + static_cast<size_t>(c)];
  size_t dataEnd = f.size();
  if (planes == 1 && bits == 8) {
    // The size test comes first so that the subtraction cannot wrap around and the palette cannot
    // overlap the header.
    const bool tail = f.size() >= kHeaderSize + kPaletteSize + 1 && f[f.size() - kPaletteSize - 1] == kPaletteMark;
    for (size_t i = 0; i < 256; ++i)
      for (size_t c = 0; c < 3; ++c)
        palette[i][c] = tail ? f[f.size() - kPaletteSize + 3 * i + c] : static_cast<uint8_t>(i);
    // Without this, a short stream would run on into the palette and show its bytes as pixels.
    if (tail) dataEnd = f.size() - kPaletteSize - 1;
  } else if (planes == 1 && bits == 1 && palette[0] == palette[1]) {
    // A black and white picture that leaves its palette empty.
    palette[0] = {0, 0, 0};
    palette[1] = {255, 255, 255};
  }

  const size_t lineBytes = static_cast<size_t>(planes) * static_cast<size_t>(bytesPerLine);
  // The pixel limit does not bound this buffer, as bytesPerLine comes from the file and may far
  // exceed the width: a picture 1 pixel wide and 65536 high could ask for about 4 GB.
  if (static_cast<int64_t>(lineBytes) * height > 4 * kMaxPixels) {
    error = "the picture is too large";
    return false;
  }
  const std::vector<uint8_t> data = Unpack(f, dataEnd, lineBytes * static_cast<size_t>(height));
  image.width = width;
  image.height = height;
  // Filling with 255 makes the pixels opaque; only the four-plane layout writes alpha afterwards.
  image.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = data.data() + lineBytes * static_cast<size_t>(y);
    uint8_t* out = image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      if (direct) {
        for (int c = 0; c < planes; ++c) out[c] = line[static_cast<size_t>(c) * static_cast<size_t>(bytesPerLine) + static_cast<size_t>(x)];
        continue;
      }
      int index = 0;
      if (bits == 1) {  // one bit from each plane, plane 0 the lowest
        for (int p = 0; p < planes; ++p) {
          const uint8_t b = line[static_cast<size_t>(p) * static_cast<size_t>(bytesPerLine) + static_cast<size_t>(x / 8)];
          // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
          index |= ((b >> (7 - x % 8)) & 1) << p;
        }
      } else {
        const int perByte = 8 / bits;
        const uint8_t b = line[static_cast<size_t>(x / perByte)];
        // With 2 bits, x = 5 lies in byte 1 at shift 8 - 2 * 2 = 4. The index stays below 16 for 2
        // and 4 bits, within the header's colours.
        const int shift = 8 - bits * (x % perByte + 1);
        index = (b >> shift) & ((1 << bits) - 1);
      }
      const auto& rgb = palette[static_cast<size_t>(index)];
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
    }
  }
  return true;
}

}  // namespace zeb::viewer
