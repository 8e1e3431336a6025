#include "store/catalog_naming.h"

#include <algorithm>
#include <string>

#include "lowlevel/lowlevel.h"
#include "store/catalog_store.h"

namespace zeb {

namespace {

constexpr size_t kMaxCatalogNameLength = 36;
constexpr size_t kMaxBareNameLength = 9;

}  // namespace

CheckedName CheckCatalogName(const std::string& typed, bool refuseDigits, const char* extension) {
  CheckedName out;
  std::string name = typed;
  // 1. A bare name of more than 9 characters (before any extension is cut).
  if (name.find('\\') == std::string::npos && name.find(':') == std::string::npos &&
      name.size() > kMaxBareNameLength) {
    out.name = name;
    return out;
  }
  // 2. A typed extension is dropped.
  name = name.substr(0, name.find('.'));
  out.name = name;
  // 3. At most 36 characters of path and name.
  if (name.size() > kMaxCatalogNameLength) return out;
  // 4. The digits 1 to 9 would collide with the line numbers of the index names.
  if (refuseDigits) {
    for (char c : name) {
      if (c >= '1' && c <= '9') {
        out.result = NameCheck::kDigits;
        return out;
      }
    }
  }
  // 5. Only a valid DOS path and name is ever used as a file name.
  if (ValidFileName(name + extension) == 0) return out;
  out.result = NameCheck::kValid;
  return out;
}

int KeyLengthFor(int width) {
  if (width <= 25) return width;
  int half = width / 2;
  if (width % 2 == 1 && half % 2 == 1) ++half;  // x.5 goes to the even number
  return std::max(half, 25);
}

std::string LineKey(const CatalogStore& store, int line, int keyLength) {
  std::string key(store.LineView(line).substr(0, static_cast<size_t>(std::max(keyLength, 0))));
  key.resize(static_cast<size_t>(std::max(keyLength, 0)), ' ');
  return key;
}

}  // namespace zeb
