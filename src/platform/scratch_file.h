// Scratch files: nameless work files for data that outgrows memory (sorted
// runs of a build, keys kept for later), gone when closed or when the
// program ends, however it ends.
//
// A scratch file is made in a host directory (beside the file the work is
// for, so that it lands on a disk with room for that file) as an unnamed
// file where the host allows it, otherwise under a unique name that is
// deleted at once. It is no file of a catalog: the journal does not cover
// it, and nothing in it outlives the handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zeb {

class ScratchFile {
 public:
  // Makes the file in `hostDir` (the current directory when empty). A
  // failure raises a RuntimeFailure (61 disk full, 70 permission denied...).
  explicit ScratchFile(const std::string& hostDir);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Bytes at the end of the file.
  void Append(const void* data, size_t n);
  // Up to `n` bytes from `offset`; fewer only at the end of the file.
  size_t ReadAt(uint64_t offset, void* data, size_t n) const;
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The directory part of a host path ("" for a bare name).
std::string HostDirectoryOf(const std::string& hostPath);

// A sequential writer of a scratch file through a buffer.
class ScratchWriter {
 public:
  ScratchWriter(ScratchFile& file, size_t bufferBytes);
  ~ScratchWriter() = default;
  void Write(const void* data, size_t n);
  // Writes what the buffer holds.
  void Flush();

 private:
  ScratchFile& file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

// A sequential reader of a stretch [begin, end) of a scratch file through a
// buffer.
class ScratchReader {
 public:
  ScratchReader(const ScratchFile& file, uint64_t begin, uint64_t end, size_t bufferBytes);
  // The next `n` bytes, valid until the next call; null at the end of the
  // stretch. `n` is at most the buffer size.
  const uint8_t* Next(size_t n);

 private:
  const ScratchFile& file_;
  uint64_t next_;
  uint64_t end_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
};

}  // namespace zeb
