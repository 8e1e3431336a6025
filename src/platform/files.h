// Files as the program names them: DOS names resolved to host paths.
//
// A DOS name is an optional drive letter and colon, then a path with
// backslashes (forward slashes are accepted too), in any case. Resolution:
//  - a relative name is relative to the current directory of its drive; the
//    current drive is C:, whose current directory is the program's current
//    directory on the host, wherever that lies (a test gives its own;
//    nothing calls chdir); other drives' current directory is their root;
//  - names are CP437 on the DOS side and UTF-8 on the host: a new file gets
//    the UTF-8 form of the name as the program spells it; each component is
//    matched against what exists without regard to case (the CP437 letters
//    that have both cases included), whether the host name is written in
//    UTF-8 or, as older files may be, in CP437 bytes;
//  - drive X: has its root at the host directory named by ZEB_DRIVE_X; C:'s
//    root is the host root unless set otherwise; any other drive that is not
//    set is "disk not ready" (71).
// Every failure raises a RuntimeFailure with the program's error number.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace zeb {

class Journal;

// True when `name` is a valid 8.3 file name (no path): 1 to 8 name
// characters, an optional "." and 0 to 3 extension characters, none of them
// blanks, control characters or the characters DOS refuses.
[[nodiscard]] bool IsValid83Name(std::string_view name);

// DOS wildcard match of a plain name (no path) against a pattern such as
// "*.DAT" or "BOOKS??.*", without regard to case, the way the DOS directory
// search matches 8.3 names.
[[nodiscard]] bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// Whether the plain host file name `hostName` is the DOS name `dosName`
// (CP437) without regard to case, written in UTF-8 or in CP437 bytes: the
// match HostPath makes for each component.
[[nodiscard]] bool HostNameMatches(std::string_view hostName, std::string_view dosName);

class FileSystem {
 public:
  // `hostCwd` is the program's current directory on the host.
  FileSystem(std::string hostCwd, const Environment& env);

  // The host path of a DOS name. Components that exist are matched without
  // regard to case; the rest are taken as spelled.
  std::string HostPath(std::string_view dosName) const;

  // Directory search: the DOS names (upper case) of the plain files that
  // match the pattern's last component in its directory, in directory order
  // sorted by name. Names that are not valid 8.3 names are not listed. A
  // directory that does not exist gives an empty list.
  std::vector<std::string> FindFiles(std::string_view dosPattern) const;
  [[nodiscard]] bool Exists(std::string_view dosPattern) const { return !FindFiles(dosPattern).empty(); }

  // Size in bytes of the first match, -1 when none.
  int64_t FileSize(std::string_view dosPattern) const;
  // Deletes a file. Like the other operations it raises a RuntimeFailure
  // with the DOS error number when it cannot: 53 (file not found) when no
  // such file exists, 64 for an empty name, 75 for a directory.
  void DeleteFile(std::string_view dosName) const;
  // The same where no file is nothing to do (a work file of an earlier run,
  // a memo file a catalog need not have): a missing file or an empty name
  // is no failure; any other failure raises as DeleteFile does.
  void DeleteFileIfPresent(std::string_view dosName) const;
  void RenameFile(std::string_view from, std::string_view to) const;
  void MakeDirectory(std::string_view dosName) const;

  char currentDrive() const { return currentDrive_; }
  // The current directory of a drive in DOS form, e.g. "C:\LISTS" or "C:\".
  std::string CurrentDirectory(char drive) const;
  const std::string& hostCwd() const { return hostCwd_; }
  // Whether a drive letter is mapped to a host directory.
  [[nodiscard]] bool DriveReady(char drive) const;

  // The rollback journal of the files opened, deleted and renamed through
  // this object (platform/journal.h): each FileSystem has its own, which
  // its copies share.
  Journal& journal() const { return *journal_; }
  const std::shared_ptr<Journal>& sharedJournal() const { return journal_; }

 private:
  struct Parsed {
    char drive = 0;
    std::string base;                     // host directory the components start from
    std::vector<std::string> components;  // below `base`
  };
  Parsed Parse(std::string_view dosName) const;
  std::string DriveRoot(char drive) const;  // raises 71 for an unmapped drive

  std::string hostCwd_;
  std::map<char, std::string> driveRoots_;
  char currentDrive_ = 'C';
  std::shared_ptr<Journal> journal_;
};

// An open host file, closed by its destructor.
class HostFile {
 public:
  enum class Mode {
    kReadWriteCreate,  // read and write; created when missing
    kReadWrite,        // read and write; must exist
    kReadOnly,         // must exist
    kCreateTruncate,   // created empty, replacing an existing file
    kAppend,           // writes go to the end; created when missing
  };
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  ~HostFile();

  // Opens a file through `fs`: its changes go through that FileSystem's
  // journal while a transaction is open there.
  void Open(const FileSystem& fs, std::string_view dosName, Mode mode);
  // Opens a file by host path, outside every journal (the printer's file,
  // the help file): never one of a catalog's files.
  void OpenHost(const std::string& hostPath, Mode mode);
  bool isOpen() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  // Closes the file. A close the host refuses after writes (a late
  // write-back that failed) raises 61 (disk full) or 57 (device I/O); the
  // file is closed all the same. The destructor closes without reporting.
  void Close();

  // Reads up to n bytes at the offset; returns the count read (short at the
  // end of the file).
  size_t ReadAt(uint64_t offset, void* buf, size_t n) const;
  void WriteAt(uint64_t offset, const void* buf, size_t n);
  void Append(const void* buf, size_t n);
  uint64_t Size() const;
  void Truncate(uint64_t size);
  // Data to disk (fdatasync); a failure raises 61 (disk full) or 57. A file
  // the host cannot sync (EINVAL, EROFS: a special or read-only file system)
  // has nothing waiting to be synced.
  void Sync();
  const std::string& hostPath() const { return path_; }

 private:
  [[noreturn]] void Fail(int err, const char* what) const;
  // Closes the descriptor; the errno of a failed close after writes, else 0.
  [[nodiscard]] int CloseDescriptor() noexcept;
  void OpenWith(std::shared_ptr<Journal> journal, const std::string& hostPath, Mode mode);
  int fd_ = -1;
  bool writable_ = false;
  uint64_t generation_ = 0;  // the journal's undo count when opened
  std::shared_ptr<Journal> journal_;  // the journal of the FileSystem it was opened through, if any
  std::string path_;
};

// A random-access file of fixed-length records numbered from 1. A read past
// the end gives zero bytes; a write past the end extends the file. Reads go
// through a read-ahead window while they go on from the record read last
// (a jump reads the one record); writes go straight to the file unless
// write batching is switched on for a bulk operation.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Opens for reading and writing, creating the file when it is missing (a
  // read-only file opens for reading). Record length 1..32767.
  void Open(const FileSystem& fs, std::string_view dosName, int recordLength);
  bool isOpen() const { return file_.isOpen(); }
  void Close();
  int recordLength() const { return recordLength_; }

  void Read(int64_t record, void* buf);
  // The record's bytes where the file keeps them (its read window or its
  // batch of writes), without a copy: valid until the next read, write,
  // flush or close of this file.
  const uint8_t* View(int64_t record) {
    // The walk goes on inside the window: no check is needed again.
    if (record == lastViewed_ + 1 && record > windowFirst_ && record < windowFirst_ + windowCount_ &&
        pendingCount_ == 0) {
      lastViewed_ = record;
      return window_.data() + static_cast<size_t>(record - windowFirst_) * static_cast<size_t>(recordLength_);
    }
    return ViewElsewhere(record);
  }
  void Write(int64_t record, const void* buf);
  // Records in the file (a partial last record counts).
  int64_t RecordCount();
  uint64_t SizeBytes();
  // Bulk writing: consecutive writes are gathered and written in large
  // pieces until Flush() or the batching is switched off again.
  void SetWriteBatching(bool on);
  void Flush();
  const std::string& hostPath() const { return file_.hostPath(); }

 private:
  void CheckRecord(int64_t record) const;
  const uint8_t* ViewElsewhere(int64_t record);
  HostFile file_;
  int recordLength_ = 0;
  // Read-ahead window: records [windowFirst_, windowFirst_ + windowCount_).
  std::vector<uint8_t> window_;
  int64_t windowFirst_ = 0;
  int64_t windowCount_ = 0;
  int64_t lastViewed_ = 0;  // the record viewed last: the next one goes on
  // Batched writes: records [pendingFirst_, pendingFirst_ + pendingCount_).
  bool batching_ = false;
  std::vector<uint8_t> pending_;
  int64_t pendingFirst_ = 0;
  int64_t pendingCount_ = 0;
};

// A sequential text file read line by line; CR LF, LF or a lone CR end a
// line, and a Ctrl+Z (26) ends the text as on DOS.
class TextReader {
 public:
  void Open(const FileSystem& fs, std::string_view dosName);
  void OpenHost(const std::string& hostPath);
  bool isOpen() const { return file_.isOpen(); }
  void Close() { file_.Close(); }
  // The next line without its end; false at the end of the file.
  [[nodiscard]] bool ReadLine(std::string& line);
  [[nodiscard]] bool AtEnd();
  // The rest of the file as it stands.
  std::string ReadRest();

 private:
  [[nodiscard]] bool Fill();
  HostFile file_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  uint64_t offset_ = 0;
  bool ended_ = false;
};

// A sequential text file written with CR LF line ends.
class TextWriter {
 public:
  ~TextWriter();
  void Create(const FileSystem& fs, std::string_view dosName);  // replaces
  void OpenAppend(const FileSystem& fs, std::string_view dosName);
  bool isOpen() const { return file_.isOpen(); }
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void Close();
  // Text written from now on goes to the file as UTF-8 instead of CP437
  // (files for people, as ZEB_CHARSET says; control codes unchanged).
  void SetUtf8(bool on) { utf8_ = on; }
  // The text written from now on is a UTF-8 catalog's (charset.h,
  // MixedTextToUtf8): it goes to the file as UTF-8, or folded to CP437 when
  // SetUtf8 is off. A sequence split between two writes is kept whole.
  void SetTextUtf8(bool on);

 private:
  void FlushBuffer();
  // Converts the UTF-8 catalog's text written so far into buf_ (all of it,
  // or up to a sequence cut off at its end).
  void ConvertRaw(bool all);
  HostFile file_;
  std::string buf_;
  std::string raw_;  // a UTF-8 catalog's text not yet converted
  bool utf8_ = false;
  bool textUtf8_ = false;
};

}  // namespace zeb
