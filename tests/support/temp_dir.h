// A temporary directory for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace zeb::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a name below the directory ("sub/FILE.DAT").
  std::string Host(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;

 private:
  std::string path_;
};

// An environment whose drive C: is the directory `d`.
Environment DriveC(const TempDir& d);

}  // namespace zeb::test
