/*
 * Makes a uniquely named directory under the system's temporary path, works on files by names
 * relative to it, and deletes the tree with the object.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zeb::test {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zebtest.XXXXXX";
  // mkdtemp replaces the X's in base itself, so path_ is copied only afterwards.
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  // Parent directories are not created here; a name like sub/FILE.DAT needs MakeDir first.
  std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Host(name));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(Host(name), std::ios::binary);
  // A file that cannot be opened reads as empty; Exists tells the two cases apart.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(std::string_view name) const { return std::filesystem::exists(Host(name)); }

void TempDir::MakeDir(std::string_view name) const { std::filesystem::create_directories(Host(name)); }

Environment DriveC(const TempDir& d) {
  Environment env;
  env.Set("ZEB_DRIVE_C", d.path());
  return env;
}

}  // namespace zeb::test
