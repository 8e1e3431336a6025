// A temporary directory with a FileSystem and a kit for the dBase tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace zeb {

// Gives each test its own directory under /tmp, with a FileSystem and a DbaseKit working in it,
// and removes the directory afterwards. The byte helpers reach the same files through host
// streams, so a test can check what the kit wrote, or plant damaged bytes, without going through
// the kit. The little-endian helpers read and patch numbers inside such byte vectors.
class DbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name must be a writable array.
    char tmpl[] = "/tmp/zeb_dbase_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs_ = std::make_unique<FileSystem>(dir_, env_);
    // A fixed date keeps header bytes and DbfInfo's date the same on every run.
    kit_ = std::make_unique<DbaseKit>(*fs_, [] { return DbfDate{2024, 3, 5}; });
  }
  void TearDown() override {
    // The kit goes before the directory its files are in.
    kit_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string Host(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<uint8_t> ReadBytes(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Checks an open index and fails the test with its problems.
  void ExpectSound(int handle, const std::string& when) {
    std::vector<std::string> problems;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(kit_->IndexCheck(handle, problems), 0);
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << when << ":\n" << all;
  }
  void ExpectFileSound(const std::string& name) {
    std::vector<std::string> problems;
    ASSERT_EQ(CheckIndexFile(*fs_, name, problems), 0) << name;
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << name << ":\n" << all;
  }

  Environment env_;
  std::string dir_;
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<DbaseKit> kit_;
};

inline uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  // Widening before the shift keeps a top byte of 0x80 or more out of a signed int. The caller
  // must have four bytes from `at`.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t Le16At(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Put16At(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

}  // namespace zeb
