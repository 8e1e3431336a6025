#include "platform/import_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/journal.h"

namespace zeb {

namespace {

constexpr const char* kMarkSuffix = ".IMPORTING";

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The directory's entries to disk: a file created or deleted in it survives
// a power cut only once this returns.
void SyncDirectoryOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseFailure(ErrorFromErrno(errno), "open of directory " + dir + ": " + std::strerror(errno));
  const int r = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL && err != EROFS)
    RaiseFailure(SyncErrorFromErrno(err), "sync of directory " + dir + ": " + std::strerror(err));
}

}  // namespace

std::string ImportMarkPath(const FileSystem& fs, std::string_view stem) {
  return fs.HostPath(std::string(stem) + kMarkSuffix);
}

void MarkImportBegun(const FileSystem& fs, std::string_view stem) {
  const std::string path = ImportMarkPath(fs, stem);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) RaiseFailure(ErrorFromErrno(errno), "create of " + path + ": " + std::strerror(errno));
  ::close(fd);
  try {
    SyncDirectoryOf(path);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

void MarkImportEnded(const FileSystem& fs, std::string_view stem) noexcept {
  try {
    ::unlink(ImportMarkPath(fs, stem).c_str());
  } catch (...) {
    // A name the file layer refuses was never marked.
  }
}

ImportUndo UndoInterruptedImport(const FileSystem& fs, std::string_view stem) {
  const std::string mark = ImportMarkPath(fs, stem);
  if (!PathExists(mark)) return ImportUndo::kNone;
  if (RecoverJournal(fs, stem) == JournalRecovery::kFailed) return ImportUndo::kFailed;
  if (::unlink(mark.c_str()) != 0 && errno != ENOENT) return ImportUndo::kFailed;
  return ImportUndo::kUndone;
}

}  // namespace zeb
