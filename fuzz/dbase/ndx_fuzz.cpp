// Opens any bytes as an index and walks, seeks, adds, deletes and checks.
#include <cstdint>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "fuzz_dir.h"
#include "platform/environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zeb;
  WriteFuzzFile("F.NDX", data, size);
  Environment env;
  FileSystem fs(FuzzDirectory(), env);
  DbaseKit kit(fs, [] { return DbfDate{2024, 1, 1}; });
  // Any status but the open's is allowed: what is fuzzed is that no input
  // crashes the kit.
  std::vector<std::string> problems;
  (void)CheckIndexFile(fs, "F", problems);
  int h = 0;
  if (kit.IndexOpen(h, "F", 3, 0, "", 0, 0, 0) != 0) return 0;
  const int keyLength = kit.IndexOf(h)->keyLength();
  std::string key;
  int record = 0;
  int steps = 0;
  for (int st = kit.IndexMove(h, key, record, -2); st == 0 && steps < 2000; ++steps)
    st = kit.IndexMove(h, key, record, 1);
  for (int st = kit.IndexMove(h, key, record, 2); st == 0 && steps < 4000; ++steps)
    st = kit.IndexMove(h, key, record, -1);
  for (const char* seek : {"", "A", "M", "\xFF"}) {
    key = seek;
    (void)kit.IndexMove(h, key, record, 0);
    (void)kit.IndexMove(h, key, record, 1);
  }
  // Changes driven by the last bytes of the input.
  for (size_t i = 0; i < 16 && i < size; ++i) {
    std::string k(size_t(keyLength), char('A' + data[size - 1 - i] % 26));
    if (data[i] & 1)
      (void)kit.IndexDeleteKey(h, k, 1 + data[i] % 8);
    else
      (void)kit.IndexAddKey(h, k, 1 + data[i] % 8);
  }
  (void)kit.IndexCheck(h, problems);
  (void)kit.IndexClose(h);
  return 0;
}
