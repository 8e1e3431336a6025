// Finding an entry's picture from its stem and reading it into pixels.
#pragma once

#include <string>
#include <vector>

#include "viewer/pcx.h"

namespace zeb::viewer {

// The extensions a picture is looked for under, in the order they are
// preferred when a directory holds more than one.
const std::vector<std::string>& PictureExtensions();

// The file in `dir` whose name is `stem` with one of the picture
// extensions, both in any case ("cover" finds COVER.PCX or Cover.png); a
// name that is itself a file of `dir` is taken as it is. Empty when there
// is none.
std::string FindPicture(const std::string& dir, const std::string& stem);

// Reads a picture file: PCX with our own decoder (by its first bytes, so
// the extension does not matter), PNG, JPEG, GIF (its first frame) and BMP
// with stb_image. On failure returns false and says why in `error`.
[[nodiscard]] bool LoadPicture(const std::string& path, Image& image, std::string& error);

}  // namespace zeb::viewer
