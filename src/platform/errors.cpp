/*
 * Throws RuntimeFailure with the program's error numbers and maps host errno values to them, with
 * a separate, coarser mapping for syncs.
 */
#include "platform/errors.h"

#include <cerrno>

namespace zeb {

void RaiseFailure(int error, const std::string& what) {
  throw RuntimeFailure(error, what);
}

void RaiseShownFailure(int error, const std::string& shown) {
  // The same words serve as both what() and shown().
  throw RuntimeFailure(error, shown, shown);
}

int ErrorFromErrno(int err, bool missingPath) {
  switch (err) {
    case ENOENT:
      return missingPath ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kErrPermissionDenied;
    case EISDIR:
    case EEXIST:
    case EBUSY:
      return kErrPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kErrBadFileName;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrDiskNotReady;
    // Values not listed above, EIO among them, become 57.
    default:
      return kErrDeviceIO;
  }
}

// Keeps only disk full apart: EACCES gives 57 here, not 70 as in ErrorFromErrno.
int SyncErrorFromErrno(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG ? kErrDiskFull : kErrDeviceIO; }

}  // namespace zeb
