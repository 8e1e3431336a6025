/*
 * Finds the file for a picture name in a directory and decodes a file into RGBA pixels. The two
 * steps meet only in the path: FindPicture returns one, or an empty string, and LoadPicture takes
 * a path and picks the decoder from the file's contents. PCX data goes to DecodePcx, the rest to
 * stb_image, with the same pixel limit for both.
 */
#include "viewer/picture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <stb_image.h>

namespace zeb::viewer {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes must match exactly.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const std::vector<std::string>& PictureExtensions() {
  // The position in this list is the rank FindPicture compares, and the entries must be lower case
  // to match its lowered extensions.
  static const std::vector<std::string> kExtensions = {"pcx", "png", "jpg", "jpeg", "gif", "bmp"};
  return kExtensions;
}

std::string FindPicture(const std::string& dir, const std::string& stem) {
  // A slash would lead the search out of `dir`.
  if (stem.empty() || stem.find('/') != std::string::npos) return {};
  const std::string base = dir.empty() ? std::string(".") : dir;
  if (IsRegularFile(base + "/" + stem)) return base + "/" + stem;
  DIR* d = ::opendir(base.c_str());
  if (!d) return {};
  const std::string wanted = Lower(stem);
  const auto& extensions = PictureExtensions();
  std::string best;
  size_t bestRank = extensions.size();
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const size_t dot = name.rfind('.');
    // The last dot splits the name, so "cover.old.png" has the stem "cover.old" and does not match
    // "cover".
    if (dot == std::string::npos || Lower(name.substr(0, dot)) != wanted) continue;
    const auto it = std::find(extensions.begin(), extensions.end(), Lower(name.substr(dot + 1)));
    if (it == extensions.end()) continue;
    const size_t rank = static_cast<size_t>(it - extensions.begin());
    // One name per directory listing order would make the choice depend on
    // the file system: the preferred extension wins, then the smaller name.
    if (!IsRegularFile(base + "/" + name)) continue;
    // cover.pcx (rank 0) beats COVER.PNG (rank 1); COVER.PNG beats cover.png, as capitals sort
    // first.
    if (rank < bestRank || (rank == bestRank && name < best)) {
      best = name;
      bestRank = rank;
    }
  }
  ::closedir(d);
  return best.empty() ? std::string{} : base + "/" + best;
}

bool LoadPicture(const std::string& path, Image& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  // Once the signature matches, the PCX decoder's answer is final; stb_image is not tried after
  // it.
  if (LooksLikePcx(bytes)) return DecodePcx(bytes, image, error);
  int width = 0, height = 0, channels = 0;
  // stb_image takes the length as an int. Asking for the dimensions first lets the limit below
  // apply before any pixels are decoded.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) ||
      !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
    error = "is not a picture this viewer reads (PCX, PNG, JPEG, GIF, BMP)";
    return false;
  }
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxPixels) {
    error = "is too large";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds, so the copy below can count on four bytes a
  // pixel; `channels` still reports the file's own number.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) {
    error = std::string("cannot be decoded: ") + stbi_failure_reason();
    return false;
  }
  image.width = width;
  image.height = height;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace zeb::viewer
