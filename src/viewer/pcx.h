// PCX pictures (ZSoft Paintbrush), read into RGBA pixels.
//
// A PCX file is a 128-byte header, run-length encoded scan lines and, for
// 256-colour pictures, a palette at the end:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  manufacturer: 10
//        1     1  version: 0, 2, 3, 4 or 5 (5 may carry the 256-colour palette)
//        2     1  encoding: 1 (run-length)
//        3     1  bits per pixel per plane: 1, 2, 4 or 8
//        4     8  xmin, ymin, xmax, ymax (16-bit little-endian); the picture is
//                 xmax - xmin + 1 by ymax - ymin + 1 pixels
//       12     4  horizontal and vertical resolution (not used)
//       16    48  the 16-colour palette: 16 RGB triples
//       64     1  reserved
//       65     1  colour planes: 1, 3 or 4
//       66     2  bytes per line per plane (16-bit little-endian, even)
//       68     2  palette type (not used)
//       70    58  reserved
//      128     -  the scan lines: for each line, each plane's bytes per line
//  end-769     1  12, followed by 768 bytes: the 256-colour palette (RGB)
//
// Run-length encoding: a byte whose top two bits are set (192 or more) is a
// count (its low six bits) of the byte that follows; any other byte stands
// for itself once.
//
// Layouts read: 1 to 4 planes of 1 bit (a bit of the colour index from each
// plane, plane 0 the lowest) and 1 plane of 2 or 4 bits, with the 16-colour
// palette (black and white when its first two colours are the same); 1
// plane of 8 bits (the 256-colour palette, else grey); 3 planes of 8 bits
// (RGB), 4 planes of 8 bits (RGBA). A file cut short leaves the rest of
// the picture black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::viewer {

// A picture: width x height pixels, 4 bytes (R, G, B, A) each, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// The largest picture read: more pixels than this (4096 x 4096) is
// refused, and so are scan lines that would decode to more bytes than its
// RGBA pixels take, so that a small file cannot ask for a huge buffer.
constexpr int64_t kMaxPixels = 16LL * 1024 * 1024;

// Decodes a PCX file. On failure returns false and says why in `error`.
[[nodiscard]] bool DecodePcx(const std::vector<uint8_t>& file, Image& image, std::string& error);

// Whether the bytes begin like a PCX file (manufacturer 10, encoding 1).
bool LooksLikePcx(const std::vector<uint8_t>& file);

}  // namespace zeb::viewer
