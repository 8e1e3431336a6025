// Finding a text in the lines of entry records in one pass per record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class CatalogStore;

// Whether any line of a record holds a text, with the record's line area
// (lines 1 to 21, back to back) scanned once: memchr finds each place of the
// text's rarest byte, memcmp confirms the text around it, and a match that
// runs from one line into the next does not count. The same answer as
// looking for the text in each line of width above 0 in turn (so the empty
// text is in every record that has a line).
class LineAreaScan {
 public:
  // The layout (line widths) is the store's as it stands.
  LineAreaScan(std::string_view text, const CatalogStore& store);

  [[nodiscard]] bool Holds(const uint8_t* record);

 private:
  void ChooseByte();

  std::string text_;
  size_t areaBegin_ = 0, areaLength_ = 0;
  // For each place of the area, one past the end of its line.
  std::vector<uint16_t> lineEnd_;
  size_t at_ = 0;  // the place in the text of the byte looked for
  // Until the choice is settled: how often each byte of the text occurs in
  // the first records.
  int sampled_ = 0;
  std::array<uint32_t, 256> seen_{};
};

}  // namespace zeb
