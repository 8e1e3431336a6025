// Writes a catalog of N entries with 21 lines of 64 characters through the
// store: make_catalog <host dir> <stem> <entries>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "store/catalog_store.h"

int main(int argc, char** argv) {
  using namespace zeb;
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_catalog <dir> <stem> <entries>\n");
    return 2;
  }
  const std::string stem = argv[2];
  // Text that does not start with a number gives 0, which leaves a catalog with a header, a count
  // of 0 and no entries.
  const long entries = std::strtol(argv[3], nullptr, 10);
  try {
    Environment env;
    FileSystem fs(argv[1], env);
    // Starts from no data file, so entries of a longer earlier catalog cannot remain behind the
    // new ones.
    fs.DeleteFileIfPresent(stem + ".DAT");
    {
      // The header as the setup screen writes it: 21 lines of 64.
      RecordFile header;
      header.Open(fs, stem + ".DAT", kHeaderOpenLength);
      std::array<uint8_t, kHeaderOpenLength> bytes{};
      std::array<int, kLineCount + 1> widths{};
      // Lines count from 1, so element 0 stays unused at zero.
      for (int i = 1; i <= kLineCount; ++i) widths[i] = kMaxLineWidth;
      EncodeHeaderLayout(widths, kMaxRecordLength, bytes.data());
      header.Write(1, bytes.data());
    }
    CatalogStore store;
    store.OpenEntryFile(fs, stem);
    store.File().SetWriteBatching(true);
    std::string text(kMaxLineWidth, ' ');
    for (long n = 1; n <= entries; ++n) {
      store.ClearRecord();
      store.SetStatus(kStatusSaved);
      for (int i = 1; i <= kLineCount; ++i) {
        std::snprintf(text.data(), text.size(), "LINE %02d OF ENTRY %09ld", i, n);
        text[text.find('\0')] = ' ';
        store.SetLineText(i, text);
      }
      store.WriteEntry(static_cast<double>(n));
    }
    store.File().SetWriteBatching(false);
    // Written after the last entry, so a failure partway leaves by the exception before any count
    // is stored.
    store.WriteCount(static_cast<double>(entries));
    store.CloseEntryFile();
  } catch (const RuntimeFailure& f) {
    std::fprintf(stderr, "make_catalog: %s (error %d)\n", f.what(), f.error());
    return 1;
  }
  return 0;
}
