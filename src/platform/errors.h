// Run-time failures of files and devices.
//
// Every failure of a file, a directory, the printer or a drive is raised as a
// RuntimeFailure carrying the program's error number, so that the shell's
// single error trap can report it with the matching explanation. Code that
// expects a failure catches it in place; nothing swallows one silently.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zeb {

// Error numbers reported by the file and device layer.
enum ErrorNumber : int {
  kErrOverflow = 6,
  kErrDivisionByZero = 11,
  kErrDeviceTimeout = 24,
  kErrDeviceFault = 25,
  kErrOutOfPaper = 27,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrFileAlreadyOpen = 55,
  kErrDeviceIO = 57,
  kErrFileExists = 58,
  kErrBadRecordLength = 59,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrTooManyFiles = 67,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrDiskNotReady = 71,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

class RuntimeFailure : public std::runtime_error {
 public:
  RuntimeFailure(int error, const std::string& what, std::string shown = "")
      : std::runtime_error(what), error_(error), shown_(std::move(shown)) {}
  int error() const { return error_; }
  // The words the problem report shows beside the error number (UTF-8, one
  // line), where the number alone cannot tell the user what went wrong: the
  // first line a failing printer program wrote, say. Empty for most
  // failures.
  const std::string& shown() const { return shown_; }

 private:
  int error_;
  std::string shown_;
};

[[noreturn]] void RaiseFailure(int error, const std::string& what);
// The same with the words the problem report shows.
[[noreturn]] void RaiseShownFailure(int error, const std::string& shown);

// The program's error number for a host errno value. `missingPath` tells a
// missing directory (path not found) from a missing file.
int ErrorFromErrno(int err, bool missingPath = false);
// The error number for a failed sync of data to disk: 61 (disk full) for
// ENOSPC, EDQUOT and EFBIG, else 57 (device I/O error).
int SyncErrorFromErrno(int err);

}  // namespace zeb
