/*
 * Creates and deletes an empty marker file around an import, and plays the journal back wherever a
 * marker was left behind. MarkImportBegun comes before the journaled change and MarkImportEnded
 * after it. UndoInterruptedImports scans one directory for markers and passes each stem whose lock
 * it gets to UndoInterruptedImport, which needs that lock held. Only the disk carries state
 * between these calls.
 */
#include "platform/import_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/catalog_lock.h"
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

// Uses lstat, so a dangling symbolic link counts as existing; a failed lookup of whatever cause
// counts as absent.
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
  // Kept before close, which may overwrite errno.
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
  // O_EXCL makes a leftover mark an error here, so an earlier import must be undone first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) RaiseFailure(ErrorFromErrno(errno), "create of " + path + ": " + std::strerror(errno));
  ::close(fd);
  // A mark whose directory entry could not be synced is taken away again, so a failed start leaves
  // none.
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
  // Playback precedes the deletion: a stop between the two leaves the mark, and the next run
  // repeats the undo.
  if (RecoverJournal(fs, stem) == JournalRecovery::kFailed) return ImportUndo::kFailed;
  if (::unlink(mark.c_str()) != 0 && errno != ENOENT) return ImportUndo::kFailed;
  return ImportUndo::kUndone;
}

void UndoInterruptedImports(const FileSystem& fs, std::string_view stem) noexcept {
  try {
    const std::string s(stem);
    const size_t cut = s.find_last_of(":\\/");
    // Keeps the drive or directory prefix, so "B:\BOOKS" gives "B:\" and each stem found resolves
    // to the same directory.
    const std::string dosDir = cut == std::string::npos ? "" : s.substr(0, cut + 1);
    const std::string dir = DirectoryOf(fs.HostPath(s + ".DAT"));
    std::vector<std::string> stems;
    if (DIR* d = ::opendir(dir.c_str())) {
      const size_t n = std::strlen(kMarkSuffix);
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The suffix has 10 characters: "NEWBOOKS.IMPORTING" (18) yields "NEWBOOKS", while a bare
        // ".IMPORTING" has no stem and is passed over.
        if (name.size() <= n || ::strcasecmp(name.c_str() + name.size() - n, kMarkSuffix) != 0) continue;
        bool ascii = true;
        for (unsigned char c : name) ascii = ascii && c >= 0x20 && c < 0x7F;
        if (ascii) stems.push_back(dosDir + name.substr(0, name.size() - n));
      }
      ::closedir(d);
    }
    for (const std::string& other : stems) {
      // Held to the end of this pass, so no import of that name can start during its undo.
      LockAttempt held = TryLockCatalog(CatalogLockPath(fs, other), LockMode::kExclusive);
      if (held.status != LockStatus::kTaken) continue;
      (void)UndoInterruptedImport(fs, other);
    }
  } catch (...) {
    // A directory that cannot be read or a name the file layer refuses:
    // nothing of it is undone now.
  }
}

}  // namespace zeb
