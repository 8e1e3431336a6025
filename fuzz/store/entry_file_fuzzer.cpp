// Opens arbitrary bytes as an entry file: the header rules, the end check
// and the field accessors must give a clean result or a RuntimeFailure,
// never a crash, a hang or a read outside a buffer.
#include <cstddef>
#include <cstdint>

#include "fuzz_workdir.h"
#include "platform/errors.h"
#include "store/catalog_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zeb;
  if (size > 1 << 20) return 0;
  const fuzz::WorkDir& dir = fuzz::Scratch();
  dir.Put("FUZZ.DAT", data, size);
  CatalogStore store;
  try {
    store.OpenEntryFile(dir.fs(), "FUZZ");
  } catch (const RuntimeFailure&) {
    return 0;
  }
  try {
    // The end check stops at the file's end at the latest.
    int calls = 0;
    // What it repaired is not the point: that it ends, inside the file.
    (void)store.RunEndCheck([&calls](EntryNumber) { return ++calls < 100000; });
    const EntryNumber last = store.EntryCount() < 40 ? store.EntryCount() + 2 : 40;
    size_t sum = 0;
    for (EntryNumber n = 1; n <= last; ++n) {
      store.ReadEntry(n);
      for (int i = 0; i <= 22; ++i) sum += store.LineView(i).size();
      sum += static_cast<size_t>(store.StatusValue() & 1);
      sum += store.Next() > 0 ? 1 : 0;
      sum += store.Previous() > 0 ? 1 : 0;
      sum += store.Memo() > 0 ? 1 : 0;
      store.SetLineText(1, "FUZZ");
    }
    store.ReadEntry(store.CurrentEntry());
    store.WriteCount(store.EntryCount());
    if (sum == 1) return 0;
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
