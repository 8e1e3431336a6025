// Opens any bytes as a dBase data file and reads every record and field.
#include <cstdint>
#include <string>

#include "dbase/dbase_kit.h"
#include "fuzz_dir.h"
#include "platform/environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zeb;
  WriteFuzzFile("F.DBF", data, size);
  Environment env;
  FileSystem fs(FuzzDirectory(), env);
  DbaseKit kit(fs, [] { return DbfDate{2024, 1, 1}; });
  // Any status but the open's and the counts' is allowed: what is fuzzed is
  // that no input crashes the kit.
  int h = 0;
  if (kit.DbfOpen(h, "F", 0, 0) != 0) return 0;
  int format, memo, count, fields, length, date;
  if (kit.DbfInfo(h, format, memo, count, fields, length, date) != 0) return 0;
  for (int f = 1; f <= fields; ++f) {
    std::string name, type;
    int width, decimals;
    (void)kit.DbfFieldInfo(h, f, name, type, width, decimals);
  }
  for (int r = 1; r <= count && r <= 2000; ++r) {
    std::string buffer, value;
    if (kit.DbfReadRecord(h, r, buffer) != 0) break;
    for (int f = 0; f <= fields; ++f) (void)kit.DbfGetField(h, f, "NAME", value, buffer);
    if (r == 1) {
      (void)kit.DbfPutField(h, 1, "", "X", buffer);
      (void)kit.DbfWriteRecord(h, count + 1, buffer);
    }
  }
  (void)kit.DbfClose(h, 1);
  return 0;
}
