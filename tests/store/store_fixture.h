// Test helpers for the catalog files: a temporary directory with its own
// FileSystem, and byte-level reading and writing of fixture files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace zeb::testing {

using Bytes = std::vector<uint8_t>;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebstoreXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs_ = std::make_unique<FileSystem>(dir_, env_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const FileSystem& fs() const { return *fs_; }
  std::string HostPath(const std::string& name) const { return dir_ + "/" + name; }

  void WriteFile(const std::string& name, const Bytes& bytes) const {
    HostFile f;
    f.OpenHost(HostPath(name), HostFile::Mode::kCreateTruncate);
    if (!bytes.empty()) f.WriteAt(0, bytes.data(), bytes.size());
  }
  Bytes ReadFile(const std::string& name) const {
    HostFile f;
    f.OpenHost(HostPath(name), HostFile::Mode::kReadOnly);
    Bytes out(f.Size());
    if (!out.empty()) f.ReadAt(0, out.data(), out.size());
    return out;
  }
  bool FileExists(const std::string& name) const { return std::filesystem::exists(HostPath(name)); }

 private:
  Environment env_;
  std::string dir_;
  std::unique_ptr<FileSystem> fs_;
};

// Literal Real4 bytes of small whole numbers, written out from the layout
// (exponent byte 3 biased by 128, sign in bit 7 of byte 2, implicit 1).
inline Bytes R4(int v) {
  switch (v) {
    case 0: return {0x00, 0x00, 0x00, 0x00};
    case 1: return {0x00, 0x00, 0x00, 0x81};
    case 2: return {0x00, 0x00, 0x00, 0x82};
    case 3: return {0x00, 0x00, 0x40, 0x82};
    case 4: return {0x00, 0x00, 0x00, 0x83};
    case 5: return {0x00, 0x00, 0x20, 0x83};
    case 6: return {0x00, 0x00, 0x40, 0x83};
    case 7: return {0x00, 0x00, 0x60, 0x83};
    case 8: return {0x00, 0x00, 0x00, 0x84};
    case 9: return {0x00, 0x00, 0x10, 0x84};
    case 12: return {0x00, 0x00, 0x40, 0x84};
    case 13: return {0x00, 0x00, 0x50, 0x84};
    case -1: return {0x00, 0x00, 0x80, 0x81};
    case -4: return {0x00, 0x00, 0x80, 0x83};
    case -5: return {0x00, 0x00, 0xA0, 0x83};
  }
  ADD_FAILURE() << "no literal Real4 for " << v;
  return {0, 0, 0, 0};
}

inline Bytes I16(int v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)}; }

inline void Put(Bytes& out, size_t at, const Bytes& part) {
  if (out.size() < at + part.size()) out.resize(at + part.size(), 0);
  for (size_t i = 0; i < part.size(); ++i) out[at + i] = part[i];
}
inline void PutText(Bytes& out, size_t at, const std::string& text) {
  Put(out, at, Bytes(text.begin(), text.end()));
}
inline Bytes Slice(const Bytes& b, size_t at, size_t n) {
  Bytes out(n, 0);
  for (size_t i = 0; i < n && at + i < b.size(); ++i) out[i] = b[at + i];
  return out;
}

// An entry-file header record of `recordLength` bytes: count bytes, the 21
// line widths at 4 + 2(i - 1), the record length at 46.
inline Bytes Header(const Bytes& count, const std::vector<int>& widths, int storedLength, size_t recordBytes) {
  Bytes h(recordBytes, 0);
  Put(h, 0, count);
  for (size_t i = 0; i < widths.size(); ++i) Put(h, 4 + 2 * i, I16(widths[i]));
  Put(h, 46, I16(storedLength));
  return h;
}

}  // namespace zeb::testing
