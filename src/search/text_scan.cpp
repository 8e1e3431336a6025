#include "search/text_scan.h"

#include <cstring>

#include "store/catalog_store.h"

namespace zeb {

namespace {

// Records whose bytes are counted before the byte looked for is chosen
// again from what they hold.
constexpr int kSampleRecords = 32;

// How common a byte is in catalog text, as a first guess: blanks most,
// then lower-case letters, digits and capitals; everything else rare.
int Commonness(uint8_t c) {
  static constexpr const char* kLower = "etaoinshrdlucmfwypvbgkjqxz";
  static constexpr const char* kUpper = "ETAOINSHRDLUCMFWYPVBGKJQXZ";
  if (c == ' ') return 1000;
  if (const char* p = std::strchr(kLower, c); p && c) return 900 - static_cast<int>(p - kLower);
  if (c >= '0' && c <= '9') return 700 - (c - '0');
  if (const char* p = std::strchr(kUpper, c); p && c) return 600 - static_cast<int>(p - kUpper);
  if (c == '.' || c == ',' || c == '-' || c == 0) return 300;
  return 100;
}

}  // namespace

LineAreaScan::LineAreaScan(std::string_view text, const CatalogStore& store) : text_(text) {
  areaBegin_ = static_cast<size_t>(store.FieldOffset(1));
  areaLength_ = static_cast<size_t>(store.FieldOffset(kLineCount + 1)) - areaBegin_;
  lineEnd_.resize(areaLength_);
  size_t at = 0;
  for (int line = 1; line <= kLineCount; ++line) {
    const size_t w = static_cast<size_t>(store.LineWidth(line));
    for (size_t k = 0; k < w; ++k) lineEnd_[at + k] = static_cast<uint16_t>(at + w);
    at += w;
  }
  ChooseByte();
}

void LineAreaScan::ChooseByte() {
  at_ = 0;
  for (size_t i = 1; i < text_.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text_[i]), best = static_cast<uint8_t>(text_[at_]);
    if (seen_[c] < seen_[best] || (seen_[c] == seen_[best] && Commonness(c) < Commonness(best))) at_ = i;
  }
}

bool LineAreaScan::Holds(const uint8_t* record) {
  const size_t n = text_.size();
  if (n == 0) return areaLength_ > 0;
  if (n > areaLength_) return false;
  const uint8_t* area = record + areaBegin_;
  if (sampled_ < kSampleRecords) {
    for (size_t i = 0; i < areaLength_; ++i) ++seen_[area[i]];
    if (++sampled_ == kSampleRecords) ChooseByte();
  }
  const uint8_t c = static_cast<uint8_t>(text_[at_]);
  // The byte at_ of a match lies in [at_, areaLength_ - (n - at_)].
  const uint8_t* p = area + at_;
  const uint8_t* last = area + (areaLength_ - (n - at_));
  while (p <= last) {
    p = static_cast<const uint8_t*>(std::memchr(p, c, static_cast<size_t>(last - p) + 1));
    if (!p) return false;
    const size_t start = static_cast<size_t>(p - area) - at_;
    if (lineEnd_[start] >= start + n && std::memcmp(area + start, text_.data(), n) == 0) return true;
    ++p;
  }
  return false;
}

}  // namespace zeb
