// Reads every entry of a catalog through the store, the way a search walks
// it (where the file holds it, without a copy): read_entries <host dir> <stem>. Prints the entries with status 2 and a
// checksum of their first characters.
#include <cstdio>
#include <string>
#include <vector>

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
    const EntryNumber count = store.EntryCount();
    // Where each line ends in the record.
    std::vector<int> ends;
    for (int i = 1; i <= kLineCount; ++i)
      if (store.LineWidth(i) > 0) ends.push_back(store.FieldOffset(i) + store.LineWidth(i));
    for (EntryNumber n = 1; n <= count; ++n) {
      const uint8_t* record = store.PeekEntry(n);
      if (CatalogStore::StatusValueOf(record) != kStatusSaved) continue;
      ++saved;
      for (const int end : ends) sum += record[end - 1];
    }
    std::printf("%ld %lu\n", saved, sum);
  } catch (const RuntimeFailure& f) {
    std::fprintf(stderr, "read_entries: %s (error %d)\n", f.what(), f.error());
    return 1;
  }
  return 0;
}
