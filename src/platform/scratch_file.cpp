/*
 * Appends bytes to an unnamed file and reads them back by position. ScratchFile keeps its own
 * count of the bytes appended and uses positioned calls, so a read at some offset does not move
 * the place of the next append. ScratchWriter gathers small writes in a buffer, and its last bytes
 * reach the file only through Flush, which must come before they are read. ScratchReader refills
 * its buffer from the file and hands out pointers into it.
 */
#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace zeb {
namespace {

[[noreturn]] void FailErrno(int err, const char* what) {
  RaiseFailure(ErrorFromErrno(err), std::string("scratch file: ") + what + ": " + std::strerror(err));
}

}  // namespace

std::string HostDirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return "";
  // "/name" gives "/", since an empty result would stand for a bare name.
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

ScratchFile::ScratchFile(const std::string& hostDir) {
  const std::string dir = hostDir.empty() ? "." : hostDir;
#ifdef O_TMPFILE
  fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  // Reached with fd_ still -1 from its initialiser when O_TMPFILE is not defined, or when the open
  // above failed.
  if (fd_ < 0) {
    // No unnamed files here: a unique name, deleted at once.
    std::string name = dir + "/zebXXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) FailErrno(errno, "create");
    ::unlink(name.c_str());
  }
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::Append(const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(size_ + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, "write");
    }
    done += static_cast<size_t>(r);
  }
  // Counted only once all bytes are written: after a failure size_ is unchanged, and the next
  // append starts at the same offset.
  size_ += n;
}

size_t ScratchFile::ReadAt(uint64_t offset, void* data, size_t n) const {
  auto* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, "read");
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

ScratchWriter::ScratchWriter(ScratchFile& file, size_t bufferBytes) : file_(file), buffer_(bufferBytes) {}

void ScratchWriter::Write(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // The buffer needs at least one byte, or the loop would not end. With 8 bytes, 6 of them used,
    // a write of 5 copies 2, flushes, then copies 3.
    if (used_ == buffer_.size()) Flush();
    const size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
  }
}

void ScratchWriter::Flush() {
  if (used_ == 0) return;
  file_.Append(buffer_.data(), used_);
  used_ = 0;
}

ScratchReader::ScratchReader(const ScratchFile& file, uint64_t begin, uint64_t end, size_t bufferBytes)
    : file_(file), next_(begin), end_(end), buffer_(bufferBytes) {}

const uint8_t* ScratchReader::Next(size_t n) {
  if (filled_ - at_ < n) {
    // Keep what is left and fill the rest of the buffer.
    const size_t left = filled_ - at_;
    // The two ranges can overlap, hence memmove.
    std::memmove(buffer_.data(), buffer_.data() + at_, left);
    at_ = 0;
    filled_ = left;
    // With a buffer of 16 and records of 6, the third call finds 4 bytes left and reads up to 12
    // more, but not past end_.
    const size_t want = size_t(std::min<uint64_t>(buffer_.size() - filled_, end_ - next_));
    if (want > 0) {
      const size_t got = file_.ReadAt(next_, buffer_.data() + filled_, want);
      if (got != want) RaiseFailure(kErrDeviceIO, "scratch file: short read");
      next_ += got;
      filled_ += got;
    }
    if (filled_ == 0) return nullptr;
    // Also raised when `n` is larger than the whole buffer.
    if (filled_ < n) RaiseFailure(kErrDeviceIO, "scratch file: a record cut short");
  }
  const uint8_t* p = buffer_.data() + at_;
  at_ += n;
  return p;
}

}  // namespace zeb
