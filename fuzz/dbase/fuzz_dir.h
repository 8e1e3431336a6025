// A scratch directory for the dBase fuzz targets, made once per process.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zeb {

inline const std::string& FuzzDirectory() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/zeb_fuzz_dbase_XXXXXX";
    const char* made = mkdtemp(tmpl);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

inline void WriteFuzzFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(FuzzDirectory() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace zeb
