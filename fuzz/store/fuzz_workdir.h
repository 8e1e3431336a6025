// A scratch directory for the store fuzzers: the input is written there as a
// catalog file and opened through the program's own file layer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"

namespace zeb::fuzz {

class WorkDir {
 public:
  WorkDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebfuzzXXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    fs_ = std::make_unique<FileSystem>(dir_, env_);
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const FileSystem& fs() const { return *fs_; }
  // Replaces the file `name` with the given bytes.
  void Put(const std::string& name, const uint8_t* data, size_t size) const {
    HostFile f;
    f.OpenHost(dir_ + "/" + name, HostFile::Mode::kCreateTruncate);
    if (size) f.WriteAt(0, data, size);
  }

 private:
  Environment env_;
  std::string dir_;
  std::unique_ptr<FileSystem> fs_;
};

inline const WorkDir& Scratch() {
  static const WorkDir dir;
  return dir;
}

}  // namespace zeb::fuzz
