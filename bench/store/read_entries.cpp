// Reads every entry of a catalog through the store, the way a search walks
// it: read_entries <host dir> <stem>. Prints the entries with status 2 and a
// checksum of their first characters.
#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "store/catalog_store.h"

int main(int argc, char** argv) {
  using namespace zeb;
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_entries <dir> <stem>\n");
    return 2;
  }
  try {
    Environment env;
    FileSystem fs(argv[1], env);
    CatalogStore store;
    store.OpenEntryFile(fs, argv[2]);
    long saved = 0;
    unsigned long sum = 0;
    const double count = store.EntryCount();
    for (double n = 1; n <= count; ++n) {
      store.ReadEntry(n);
      if (store.StatusValue() != kStatusSaved) continue;
      ++saved;
      for (int i = 1; i <= kLineCount; ++i) {
        const std::string_view line = store.LineView(i);
        if (!line.empty()) sum += static_cast<unsigned char>(line.back());
      }
    }
    std::printf("%ld %lu\n", saved, sum);
  } catch (const RuntimeFailure& f) {
    std::fprintf(stderr, "read_entries: %s (error %d)\n", f.what(), f.error());
    return 1;
  }
  return 0;
}
