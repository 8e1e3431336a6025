// zebdb: dumps dBase index (.NDX) and data (.DBF) files and checks indexes.
//
//   zebdb check FILE.NDX ...   integrity check; exit 1 when a problem is found
//   zebdb ndx FILE.NDX         header and every key with its record number
//   zebdb dbf FILE.DBF         header, fields and every record
//
// File names are DOS names relative to the current directory. Exit status:
// 0 sound, 1 problems found, 2 the file could not be read (kit status shown).
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "platform/environment.h"

namespace {

using namespace zeb;

DbfDate Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Bytes outside printable ASCII are shown as \xNN.
std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

int Check(const FileSystem& fs, const std::string& name) {
  std::vector<std::string> problems;
  const int st = CheckIndexFile(fs, name, problems);
  if (st != 0) {
    std::printf("%s: cannot be read, kit status %d\n", name.c_str(), st);
    return 2;
  }
  if (problems.empty()) {
    std::printf("%s: sound\n", name.c_str());
    return 0;
  }
  for (const std::string& p : problems) std::printf("%s: %s\n", name.c_str(), p.c_str());
  return 1;
}

int DumpIndex(DbaseKit& kit, const std::string& name) {
  int h = 0;
  int st = kit.IndexOpen(h, name, 3, 0, "", 0, 0, 0);
  if (st != 0) {
    std::printf("%s: cannot be opened, kit status %d\n", name.c_str(), st);
    return 2;
  }
  NdxIndex& index = *kit.IndexOf(h);
  std::printf("root page      %u\npages          %u\nkey length     %d\nkeys per page  %d\nunique         %d\n"
              "expression     %s\n",
              index.root(), index.pageCount(), index.keyLength(), index.keysPerPage(), index.unique() ? 1 : 0,
              Shown(index.expression()).c_str());
  std::string key;
  int record = 0;
  long count = 0;
  for (st = kit.IndexMove(h, key, record, -2); st == 0; st = kit.IndexMove(h, key, record, 1)) {
    std::printf("%10d  %s\n", record, Shown(key).c_str());
    ++count;
  }
  std::printf("entries        %ld\n", count);
  const int result = (st == kKitMovedPastEnd) ? 0 : 2;
  if (result != 0) std::printf("walk stopped: kit status %d\n", st);
  kit.IndexClose(h);
  return result;
}

int DumpDbf(DbaseKit& kit, const std::string& name) {
  int h = 0;
  int st = kit.DbfOpen(h, name, 0, 0);
  if (st != 0) {
    std::printf("%s: cannot be opened, kit status %d\n", name.c_str(), st);
    return 2;
  }
  int format, memo, count, fields, length, date;
  kit.DbfInfo(h, format, memo, count, fields, length, date);
  std::printf("format %d  memo %d  records %d  fields %d  record length %d  last update %08d\n", format, memo,
              count, fields, length, date);
  for (int f = 1; f <= fields; ++f) {
    std::string fname, type;
    int width, decimals;
    kit.DbfFieldInfo(h, f, fname, type, width, decimals);
    std::printf("  %3d  %-10s %s %3d %2d\n", f, Shown(fname).c_str(), type.c_str(), width, decimals);
  }
  int result = 0;
  for (int r = 1; r <= count; ++r) {
    std::string buffer;
    st = kit.DbfReadRecord(h, r, buffer);
    if (st != 0) {
      std::printf("record %d: kit status %d\n", r, st);
      result = 2;
      break;
    }
    std::printf("%8d %c", r, buffer[0] == '*' ? '*' : ' ');
    for (int f = 1; f <= fields; ++f) {
      std::string value;
      kit.DbfGetField(h, f, "", value, buffer);
      std::printf("|%s", Shown(value).c_str());
    }
    std::printf("|\n");
  }
  kit.DbfClose(h, 0);
  return result;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zebdb check FILE.NDX ...\n"
               "       zebdb ndx FILE.NDX\n"
               "       zebdb dbf FILE.DBF\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const zeb::Environment env = zeb::Environment::FromProcess();
  const zeb::FileSystem fs(std::filesystem::current_path().string(), env);
  zeb::DbaseKit kit(fs, Today);
  try {
    if (command == "check") {
      int worst = 0;
      for (int i = 2; i < argc; ++i) worst = std::max(worst, Check(fs, argv[i]));
      return worst;
    }
    if (command == "ndx" && argc == 3) return DumpIndex(kit, argv[2]);
    if (command == "dbf" && argc == 3) return DumpDbf(kit, argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zebdb: %s\n", e.what());
    return 2;
  }
  return Usage();
}
