// Prints what the store reads from a catalog, for the export check in
// Python: store_values <host dir> <stem>. Texts are given as the hex of
// their stored CP437 bytes, so that the check decodes them on its own.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/memo_file.h"

namespace {

// Two lowercase digits for each byte, high half first: 0xAD gives 10 and 13, so "ad". The loop
// variable is unsigned because a negative char would index before the table. Pure ASCII output
// also matters to dump(), which throws on strings that are not valid UTF-8.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zeb;
  if (argc != 3) {
    std::fprintf(stderr, "usage: store_values <dir> <stem>\n");
    return 2;
  }
  try {
    Environment env;
    FileSystem fs(argv[1], env);
    const std::string stem = argv[2];
    CatalogFormat format;
    format.OpenFormatFile(fs, stem);
    format.LoadFormat();
    CatalogStore store;
    store.OpenEntryFile(fs, stem);
    // Existence is tested first, so the size is asked only of a file that is there. An empty memo
    // file counts as none, and memo then stays unopened, which is why the read below tests hasMemo
    // again.
    const bool hasMemo = std::filesystem::exists(fs.HostPath(stem + ".MEM")) && fs.FileSize(stem + ".MEM") > 0;
    MemoFile memo;
    if (hasMemo) memo.OpenMemoFile(fs, stem + ".MEM");
    nlohmann::json out;
    out["hasMemo"] = hasMemo;
    for (int i = 1; i <= kLineCount; ++i) {
      const std::string k = std::to_string(i);
      out["widths"][k] = store.LineWidth(i);
      out["codes"][k] = format.LineCode[static_cast<size_t>(i)];
      out["titles"][k] = Hex(format.LineTitle[static_cast<size_t>(i)]);
    }
    // Set before the loop so that a catalog without entries still prints [] under this key.
    out["entries"] = nlohmann::json::array();
    for (double n = 1; n <= store.EntryCount(); ++n) {
      // Status, lines and memo number below are those of the entry read here.
      store.ReadEntry(n);
      nlohmann::json e;
      e["entry"] = static_cast<long>(n);
      e["status"] = store.StatusValue();
      for (int i = 1; i <= kLineCount; ++i)
        if (store.LineWidth(i) > 0) e["lines"][std::to_string(i)] = Hex(store.LineView(i));
      e["memo"] = nlohmann::json::array();
      if (hasMemo && store.Memo() > 0.5)
        for (const std::string& line : memo.ReadMemo(store.Memo())) e["memo"].push_back(Hex(line));
      out["entries"].push_back(e);
    }
    // Printed only once everything is read, so a RuntimeFailure on the way leaves standard output
    // empty and the exit status 1.
    std::printf("%s\n", out.dump().c_str());
  } catch (const RuntimeFailure& f) {
    std::fprintf(stderr, "store_values: %s (error %d)\n", f.what(), f.error());
    return 1;
  }
  return 0;
}
