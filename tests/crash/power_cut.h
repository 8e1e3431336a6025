// A model of a power cut, for the crash tests.
//
// A kill keeps every write the program made (the page cache survives it); a
// power cut keeps only what was synced, and of the rest any part, in any
// order: a write may be lost, kept, or kept for some of its pages; a create,
// rename or unlink may be lost while later ones are kept. SQLite's crash
// tests and the file-system crash-consistency studies use such a model.
//
// The recorder sits under the program: this test binary defines the host's
// open, write, pwrite, ftruncate, truncate, rename, unlink, fsync, fdatasync
// and close, each passing straight on to the host's own, and while a
// recording runs it notes every operation on a file of one directory (and
// every sync of the directory itself) in order, with the bytes written. From
// the recording and a cut point (how many operations had been made), a disk
// state is built as the cut could have left it:
//  - a data operation (write, truncate) is on disk when a sync of its file
//    came after it, before the cut;
//  - a directory operation (create, rename, unlink) is on disk when a sync
//    of the directory came after it, before the cut (a file's own sync does
//    not keep its name);
//  - anything else is what the caller's choice makes of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zeb::test {

struct DiskOp {
  enum Kind : uint8_t { kCreate, kWrite, kTruncate, kRename, kUnlink, kSyncFile, kSyncDirectory };
  Kind kind = kCreate;
  uint32_t file = 0;    // create, write, truncate, sync of a file: which file (its model number)
  uint64_t offset = 0;  // write: where it starts; truncate: the new length
  std::string name;     // create, unlink: the name; rename: from
  std::string to;       // rename: to
  std::string bytes;    // write: what was written

  bool IsData() const { return kind == kWrite || kind == kTruncate; }
  bool IsDirectory() const { return kind == kCreate || kind == kRename || kind == kUnlink; }
};

struct DiskRecording {
  std::map<std::string, uint32_t> names;     // at the start: each name and its file
  std::map<uint32_t, std::string> contents;  // at the start: each file's bytes
  std::vector<DiskOp> ops;
};

// Starts recording the operations on the files of `dir` (a host path as the
// program names it) made by this process, all its threads included.
void StartDiskRecording(const std::string& dir);
// Ends the recording and hands it over.
DiskRecording StopDiskRecording();

// A recording as bytes and back (to hand it from a child process).
std::string EncodeRecording(const DiskRecording& r);
DiskRecording DecodeRecording(const std::string& bytes);

// What becomes of an operation that was not synced before the cut.
enum class Fate { kLost, kKept, kPartly };  // kPartly: some 4 KiB pages of a write

using DiskState = std::map<std::string, std::string>;  // name -> bytes

// The directory as a cut after the first `cut` operations leaves it: each
// synced operation kept, each other one as `fate` says (kPartly keeps each
// page of a write as `seed` draws); operations that cannot apply (a rename
// of a name a lost create never made) do nothing.
DiskState StateAfterCut(const DiskRecording& r, size_t cut, const std::function<Fate(size_t op)>& fate,
                        uint64_t seed);
// For each of the first `cut` operations, whether a cut after them finds it
// on disk for certain (a sync of its file or directory came after it).
std::vector<bool> SyncedAt(const DiskRecording& r, size_t cut);

}  // namespace zeb::test
