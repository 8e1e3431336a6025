// The dBase kit: dBase III data files (.DBF) and index files (.NDX) behind
// 25 handles.
//
// Every operation returns a status (dbase/dbase_status.h): 0 for success,
// otherwise an error number; it never throws and never crashes on a damaged
// file. Handles run from 1 to 25 and are shared by indexes and data files;
// an open operation sets its handle, a close operation sets it to 0 (whether
// or not the handle was open). A file name whose last component has no "."
// gets ".NDX" (indexes) or ".DBF" (data files). Names are DOS names resolved
// through the FileSystem the kit is constructed with.
//
// File layouts: dbase/ndx_index.h and dbase/dbf_file.h.
//
// Indexes:
//  - IndexOpen mode 0 opens an existing index (key length and expression
//    come from the file; the arguments are not used); mode 2 creates an
//    empty index replacing any file of that name and writes every change
//    back at once; mode 6 creates one as mode 2 does but keeps changed pages
//    in memory until IndexClose (or until the cache is large), for building
//    big indexes: its added keys (unique 0) are gathered and go into the
//    tree sorted, by a bottom-up load when it is empty, once a move, a
//    deletion, IndexFlush, IndexCheck or IndexClose needs them or they
//    outgrow 64 MiB. Statuses of IndexAddKey are given at the add; a
//    failure while the gathered keys go in is the status of the operation
//    that needed them. An index opened with mode 0 writes every change back
//    at once. Format must be 3, numeric key 0, unique 0 or 1.
//  - Keys are compared as unsigned bytes. IndexAddKey puts the pair after
//    every equal key. IndexDeleteKey removes that exact pair (124 when it is
//    not there).
//  - IndexMove: -2 first, -1 previous, 0 seek, 1 next, 2 last. The seek finds
//    the first key whose first key.size() bytes are not below `key` (an
//    empty key finds the first entry; a key longer than the index's gives
//    125). The key (the index's full length) and record number reached are
//    returned and become the position. A failed move returns 123 (or 122 for
//    the seek) and leaves `key` and `record` as they were; the position
//    stays where it was, except that a failed seek stands after the last
//    entry (so -1 then gives the last). A newly opened index stands before
//    its first entry: 1 gives the first, -1 gives 123. After IndexAddKey the
//    position is the added pair; after IndexDeleteKey it is the pair that
//    followed the deleted one.
//  - A file open on one handle cannot be opened on another (113).
//
// Data files:
//  - DbfOpen mode 0 opens an existing file (format not used; read-only when
//    the file cannot be written); mode 2 (format 3) creates a file whose
//    fields are defined next with DbfDefineField (types C, N, D, L) and
//    closed with DbfEndDefinition, which writes the header.
//  - Record buffers are exactly one record long: the deletion byte (blank or
//    "*") and the fields. DbfPutField blank-pads a shorter value (numeric
//    values on the left) and refuses a longer one (108). The field is chosen
//    by number, or by name when the number is 0.
//  - DbfWriteRecord writes record 1 .. count, or count + 1 to append.
//  - DbfInfo gives the format (3 for dBase III), the memo flag (1 when the
//    version byte says a memo file belongs to it), the record count, the
//    field count, the record length and the date of the last update as
//    YYYYMMDD. The record count is of the records the file holds; a file
//    that ends before the count in its header gives the lower number, and
//    DbfClaimedRecords the header's.
//  - DbfClose flag 1 writes the record count and today's date into the
//    header; flag 0 leaves the header as it is.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_status.h"
#include "dbase/dbf_file.h"
#include "dbase/ndx_index.h"
#include "platform/files.h"

namespace zeb {

inline constexpr int kKitHandles = 25;

// The moves of IndexMove, by name.
enum class IndexStep : int { kFirst = -2, kPrevious = -1, kSeek = 0, kNext = 1, kLast = 2 };

class DbaseKit {
 public:
  static constexpr int kDbase3 = 3;  // the format number of dBase III files

  // `today` gives the date written into data files.
  DbaseKit(const FileSystem& fs, std::function<DbfDate()> today);
  ~DbaseKit();
  DbaseKit(const DbaseKit&) = delete;
  DbaseKit& operator=(const DbaseKit&) = delete;

  [[nodiscard]] int IndexOpen(int& handle, std::string_view name, int format, int unique, std::string_view keyExpression,
                int keyLength, int numericKey, int mode);
  [[nodiscard]] int IndexClose(int& handle);
  [[nodiscard]] int IndexAddKey(int handle, std::string_view key, int record);
  [[nodiscard]] int IndexDeleteKey(int handle, std::string_view key, int record);
  [[nodiscard]] int IndexMove(int handle, std::string& key, int& record, int mode);
  // Loads `total` pairs given in key order into a new, empty, non-unique
  // index (NdxIndex::LoadSorted): for a caller that has ordered the keys
  // already, instead of adding them one by one.
  [[nodiscard]] int IndexLoadSorted(int handle, NdxIndex::PairSource& pairs, uint64_t total);
  // Writes the changed pages of an index now.
  [[nodiscard]] int IndexFlush(int handle);
  // Integrity check of an open index: key order, branch keys, every page
  // referenced once and within the file, counts within a page. `problems`
  // is empty when the index is sound.
  [[nodiscard]] int IndexCheck(int handle, std::vector<std::string>& problems);

  [[nodiscard]] int DbfOpen(int& handle, std::string_view name, int format, int mode);
  [[nodiscard]] int DbfDefineField(int handle, int& fieldNumber, std::string_view name, std::string_view type, int width,
                     int decimals);
  [[nodiscard]] int DbfEndDefinition(int handle);
  [[nodiscard]] int DbfPutField(int handle, int fieldNumber, std::string_view fieldName, std::string_view value,
                  std::string& buffer);
  [[nodiscard]] int DbfGetField(int handle, int fieldNumber, std::string_view fieldName, std::string& value,
                  const std::string& buffer);
  [[nodiscard]] int DbfWriteRecord(int handle, int record, const std::string& buffer);
  [[nodiscard]] int DbfReadRecord(int handle, int record, std::string& buffer);
  [[nodiscard]] int DbfInfo(int handle, int& format, int& memo, int& recordCount, int& fieldCount, int& recordLength,
              int& lastUpdate);
  [[nodiscard]] int DbfClaimedRecords(int handle, int& claimed);
  // The header's language byte (offset 29): which code page the character
  // fields are in, as the program that wrote the file said.
  [[nodiscard]] int DbfLanguage(int handle, int& language);
  // The language byte of a file being created (before DbfEndDefinition):
  // kDbfLanguageNotSaid for UTF-8 text, whose .CPG names it.
  [[nodiscard]] int DbfSetLanguage(int handle, int language);
  [[nodiscard]] int DbfFieldInfo(int handle, int fieldNumber, std::string& name, std::string& type, int& width,
                   int& decimals);
  [[nodiscard]] int DbfClose(int& handle, int flag);

  // The numeric calls above are the kit's interface as the modes and flags
  // number it; the program's own call sites use these named forms:
  // IndexOpen mode 0: an existing index.
  [[nodiscard]] int OpenIndex(int& handle, std::string_view name) { return IndexOpen(handle, name, kDbase3, 0, "", 0, 0, 0); }
  // IndexOpen mode 2: a new, empty dBase III index of character keys, equal
  // keys allowed, replacing any file of that name; every change is written
  // at once.
  [[nodiscard]] int CreateIndex(int& handle, std::string_view name, std::string_view keyExpression, int keyLength) {
    return IndexOpen(handle, name, kDbase3, 0, keyExpression, keyLength, 0, 2);
  }
  // IndexOpen mode 6: as CreateIndex, for building a whole index (changed
  // pages kept in memory, added keys gathered and put in sorted).
  [[nodiscard]] int CreateIndexForBuilding(int& handle, std::string_view name, std::string_view keyExpression, int keyLength) {
    return IndexOpen(handle, name, kDbase3, 0, keyExpression, keyLength, 0, 6);
  }
  [[nodiscard]] int IndexMove(int handle, std::string& key, int& record, IndexStep step) {
    return IndexMove(handle, key, record, static_cast<int>(step));
  }
  // DbfOpen mode 0: an existing data file.
  [[nodiscard]] int OpenDbf(int& handle, std::string_view name) { return DbfOpen(handle, name, 0, 0); }
  // DbfOpen mode 2: a new dBase III data file, its fields defined next.
  [[nodiscard]] int CreateDbf(int& handle, std::string_view name) { return DbfOpen(handle, name, kDbase3, 2); }
  // DbfClose flag 0: the header stays as it is.
  [[nodiscard]] int CloseDbf(int& handle) { return DbfClose(handle, 0); }
  // DbfClose flag 1: the record count and today's date go into the header.
  [[nodiscard]] int CloseDbfUpdatingHeader(int& handle) { return DbfClose(handle, 1); }

  // A status that stands for a failure of the disk itself, a write it did
  // not take (61 disk full, 57 device I/O error), is no index or dBase
  // error: this raises the RuntimeFailure the last operation met again, for
  // the error trap. Any other status (0 included) returns.
  void RaiseDiskFailure(int status) const;

  // The open index or data file of a handle, or null (for tools and tests).
  NdxIndex* IndexOf(int handle);
  DbfFile* DbfOf(int handle);

 private:
  struct Slot {
    std::unique_ptr<NdxIndex> index;
    std::unique_ptr<DbfFile> dbf;
    bool used() const { return index || dbf; }
  };
  template <typename F>
  [[nodiscard]] int Guard(F&& f);
  [[nodiscard]] int FreeSlot() const;
  [[nodiscard]] bool OpenElsewhere(const std::string& hostPath) const;

  const FileSystem& fs_;
  std::function<DbfDate()> today_;
  std::array<Slot, kKitHandles + 1> slots_;  // slot 0 unused
  // The file layer's failure behind the last guarded operation's status.
  int hostError_ = 0;
  std::string hostWhat_;
};

// The name with `extension` (".NDX", ".DBF") added when its last component
// has no ".".
std::string WithDefaultExtension(std::string_view name, std::string_view extension);

// The kit status for a failure of the file layer.
[[nodiscard]] int KitStatusForFailure(int errorNumber);

// Integrity check of an index file on disk: opens it read-only, checks it and
// closes it. Returns the open status; `problems` lists what the check found.
[[nodiscard]] int CheckIndexFile(const FileSystem& fs, std::string_view name, std::vector<std::string>& problems);

}  // namespace zeb
