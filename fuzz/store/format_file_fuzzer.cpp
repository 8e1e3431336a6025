// Loads arbitrary bytes as a catalog format file and as a memo file: the
// load rules must give in-range settings and never crash or read outside a
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_workdir.h"
#include "platform/errors.h"
#include "store/catalog_format.h"
#include "store/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zeb;
  if (size > 1 << 16) return 0;
  const fuzz::WorkDir& dir = fuzz::Scratch();
  // The same bytes serve as both files, so one input exercises the format loader and the memo
  // reader in a single run.
  dir.Put("FUZZ.SET", data, size);
  dir.Put("FUZZ.MEM", data, size);
  try {
    CatalogFormat format;
    format.OpenFormatFile(dir.fs(), "FUZZ");
    format.LoadFormat();
    int indexed = 0;
    for (int i = 1; i <= 21; ++i) {
      if (format.LineTitle[i].size() != 14) std::abort();
      if (format.LineCode[i] == 3) ++indexed;
    }
    // The load has to cap the lines with code 3 at 11, whatever the file's bytes ask for.
    if (indexed > 11) std::abort();
    if (format.QuickViewWidth < 2 || format.QuickViewWidth > 64) std::abort();
    if (format.PaperLength < 4 || format.PaperLength > 500) std::abort();
    if (format.SortFirst < 0.69 || format.SortFirst > 1e7 || format.SortLast < 0.69 || format.SortLast > 1e7)
      std::abort();
    // Already held to at least 1 here, this number is used again below as the fallback side of the
    // memo record choice.
    const double next = format.ReadNextFreeMemo();
    if (next < 1) std::abort();

    MemoFile memo;
    memo.OpenMemoFile(dir.fs(), "FUZZ.MEM");
    for (int r = 1; r <= 3; ++r) {
      const MemoLines lines = memo.ReadMemo(r);
      for (const auto& line : lines)
        if (line.size() != 71) std::abort();
    }
    // Value(0) comes from the file's record and can be anything, yet the chosen memo record must
    // still be 1 or more.
    if (ChooseMemoRecord(format.Record().Value(0), next) < 1) std::abort();
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
