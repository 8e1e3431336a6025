/*
 * Gives index and data files small integer handles and turns failures into status numbers. An open
 * call builds its object, opens or creates the file under Guard, and puts the object into a free
 * slot once that has worked; later calls find it through IndexOf or DbfOf. Guard also keeps the
 * file layer's error number and text, so that RaiseDiskFailure can raise it again. The next
 * guarded call resets that record, so RaiseDiskFailure has to follow the operation whose status it
 * is given.
 */
#include "dbase/dbase_kit.h"

#include <exception>
#include <new>

#include "platform/errors.h"

namespace zeb {

// Looks for the "." after the last ":", "\" or "/", so a dot in a directory name does not count:
// "C:\DATA.DIR\CUST" with ".NDX" becomes "C:\DATA.DIR\CUST.NDX", while "CUST.OLD" stays as it is.
std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  const size_t cut = name.find_last_of(":\\/");
  const std::string_view bare = cut == std::string_view::npos ? name : name.substr(cut + 1);
  std::string out(name);
  if (bare.find('.') == std::string_view::npos) out += extension;
  return out;
}

// Several errors share one status, so a status cannot be turned back into its error. A device I/O
// error has no case of its own and comes out as kKitGeneralFailure.
int KitStatusForFailure(int errorNumber) {
  switch (errorNumber) {
    case kErrFileNotFound: return kKitFileNotFound;
    case kErrPathNotFound: return kKitPathNotFound;
    case kErrPermissionDenied:
    case kErrPathFileAccess: return kKitAccessDenied;
    case kErrDiskNotReady:
    case kErrDeviceUnavailable: return kKitDriveNotReady;
    case kErrDiskFull: return kKitDiskFull;
    case kErrBadFileName: return kKitBadFileName;
    case kErrTooManyFiles: return kKitNoFreeHandle;
    default: return kKitGeneralFailure;
  }
}

DbaseKit::DbaseKit(const FileSystem& fs, std::function<DbfDate()> today) : fs_(fs), today_(std::move(today)) {}

// DbfClose asks today_ for a date even with flag 0, so that function must still be callable when
// the kit is destroyed.
DbaseKit::~DbaseKit() {
  for (int h = 1; h <= kKitHandles; ++h) {
    // The close calls set the variable they are given to 0, so they get a copy instead of the loop
    // counter. One copy does for both tests because a slot holds an index or a data file, not
    // both.
    int handle = h;
    // A destructor has no one to report a failed close to; the program
    // closes what it wrote itself and checks that close.
    if (slots_[size_t(h)].index) (void)IndexClose(handle);
    if (slots_[size_t(h)].dbf) (void)DbfClose(handle, 0);
  }
}

// Runs f and turns what it throws into a status: a KitFailure carries its own, a RuntimeFailure is
// mapped and its details kept. Exceptions of other types pass through.
template <typename F>
int DbaseKit::Guard(F&& f) {
  hostError_ = 0;
  try {
    f();
    return kKitOk;
  } catch (const KitFailure& k) {
    return k.status;
  } catch (const RuntimeFailure& r) {
    hostError_ = r.error();
    hostWhat_ = r.what();
    return KitStatusForFailure(r.error());
  } catch (const std::bad_alloc&) {
    return kKitGeneralFailure;
  }
}

void DbaseKit::RaiseDiskFailure(int status) const {
  if (status == kKitOk || (hostError_ != kErrDiskFull && hostError_ != kErrDeviceIO)) return;
  // Calls that return before reaching Guard leave an earlier error in hostError_. The comparison
  // filters these: after a full disk, a later kKitHandleNotOpen differs from kKitDiskFull and
  // raises nothing.
  if (status == KitStatusForFailure(hostError_)) RaiseFailure(hostError_, hostWhat_);
}

// Gives the lowest free handle, or 0 when none is left. A closed slot is used again, so an old
// copy of a handle can come to mean another file.
int DbaseKit::FreeSlot() const {
  for (int h = 1; h <= kKitHandles; ++h)
    if (!slots_[size_t(h)].used()) return h;
  return 0;
}

bool DbaseKit::OpenElsewhere(const std::string& hostPath) const {
  for (int h = 1; h <= kKitHandles; ++h) {
    const Slot& s = slots_[size_t(h)];
    if (s.index && s.index->hostPath() == hostPath) return true;
    if (s.dbf && s.dbf->hostPath() == hostPath) return true;
  }
  return false;
}

// Null for a handle out of range, a closed one, or one that holds a data file; the operations
// report these as kKitHandleNotOpen. The pointer lasts until the handle is closed.
NdxIndex* DbaseKit::IndexOf(int handle) {
  if (handle < 1 || handle > kKitHandles) return nullptr;
  return slots_[size_t(handle)].index.get();
}

DbfFile* DbaseKit::DbfOf(int handle) {
  if (handle < 1 || handle > kKitHandles) return nullptr;
  return slots_[size_t(handle)].dbf.get();
}

// ---------------------------------------------------------------- indexes

int DbaseKit::IndexOpen(int& handle, std::string_view name, int format, int unique,
                        std::string_view keyExpression, int keyLength, int numericKey, int mode) {
  handle = 0;
  if (mode != 0 && mode != 2 && mode != 6) return kKitBadArgument;
  if (mode != 0 && (format != 3 || numericKey != 0 || (unique != 0 && unique != 1) || keyLength < 1 ||
                    keyLength > kNdxMaxKeyLength || keyExpression.size() > size_t(kNdxMaxKeyLength)))
    return kKitBadArgument;
  const int h = FreeSlot();
  if (h == 0) return kKitNoFreeHandle;
  auto index = std::make_unique<NdxIndex>();
  const std::string file = WithDefaultExtension(name, ".NDX");
  const int status = Guard([&] {
    // This must come before Create, which would replace a file that another handle is still using.
    if (OpenElsewhere(fs_.HostPath(file))) throw KitFailure{kKitAlreadyOpen};
    if (mode == 0)
      index->Open(fs_, file);
    else
      index->Create(fs_, file, keyExpression, keyLength, unique == 1, mode == 2);
  });
  if (status != kKitOk) return status;
  slots_[size_t(h)].index = std::move(index);
  handle = h;
  return kKitOk;
}

// The slot is emptied even when Close fails, so the close cannot be tried again on this handle and
// the returned status is what tells of a failed write.
int DbaseKit::IndexClose(int& handle) {
  NdxIndex* index = IndexOf(handle);
  const int h = handle;
  handle = 0;
  if (!index) return kKitHandleNotOpen;
  const int status = Guard([&] { index->Close(); });
  slots_[size_t(h)].index.reset();
  return status;
}

int DbaseKit::IndexAddKey(int handle, std::string_view key, int record) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  if (record < 1) return kKitBadArgument;
  return Guard([&] { index->AddKey(key, uint32_t(record)); });
}

int DbaseKit::IndexLoadSorted(int handle, NdxIndex::PairSource& pairs, uint64_t total) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  return Guard([&] { index->LoadSorted(pairs, total); });
}

int DbaseKit::IndexDeleteKey(int handle, std::string_view key, int record) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  // IndexAddKey refuses record numbers below 1, so such a pair counts as not found. The test also
  // keeps a negative number from becoming a large uint32_t.
  if (record < 1) return kKitKeyNotFound;
  return Guard([&] { index->DeleteKey(key, uint32_t(record)); });
}

// Moves with a local key and record and hands them back on success, which keeps the caller's
// values unchanged otherwise. Move reports both by return value and by exception; a thrown failure
// takes precedence, since moved then still says kKitOk.
int DbaseKit::IndexMove(int handle, std::string& key, int& record, int mode) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  std::string k = key;
  uint32_t r = 0;
  int moved = kKitOk;
  const int guarded = Guard([&] { moved = index->Move(mode, k, r); });
  const int status = guarded != kKitOk ? guarded : moved;
  if (status == kKitOk) {
    key = std::move(k);
    // A record number above INT32_MAX is returned as INT32_MAX instead of turning negative.
    record = int(r > uint32_t(INT32_MAX) ? INT32_MAX : r);
  }
  return status;
}

int DbaseKit::IndexFlush(int handle) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  return Guard([&] { index->Flush(); });
}

int DbaseKit::IndexCheck(int handle, std::vector<std::string>& problems) {
  NdxIndex* index = IndexOf(handle);
  if (!index) return kKitHandleNotOpen;
  return Guard([&] { problems = index->Check(); });
}

// Uses an index object of its own, so it needs no free handle. Problems found do not change the
// status: a damaged index that still opens can give kKitOk with a filled list.
int CheckIndexFile(const FileSystem& fs, std::string_view name, std::vector<std::string>& problems) {
  problems.clear();
  NdxIndex index;
  try {
    index.Open(fs, WithDefaultExtension(name, ".NDX"));
    problems = index.Check();
    index.Close();
    return kKitOk;
  } catch (const KitFailure& k) {
    return k.status;
  } catch (const RuntimeFailure& r) {
    return KitStatusForFailure(r.error());
  }
}

// ---------------------------------------------------------------- data files

int DbaseKit::DbfOpen(int& handle, std::string_view name, int format, int mode) {
  handle = 0;
  if (mode != 0 && mode != 2) return kKitBadArgument;
  if (mode == 2 && format != 3) return kKitBadArgument;
  const int h = FreeSlot();
  if (h == 0) return kKitNoFreeHandle;
  auto dbf = std::make_unique<DbfFile>();
  const std::string file = WithDefaultExtension(name, ".DBF");
  const int status = Guard([&] {
    // Tested before Create for the same reason as in IndexOpen: creating would truncate a file in
    // use.
    if (OpenElsewhere(fs_.HostPath(file))) throw KitFailure{kKitAlreadyOpen};
    if (mode == 0)
      dbf->Open(fs_, file);
    else
      dbf->Create(fs_, file);
  });
  if (status != kKitOk) return status;
  slots_[size_t(h)].dbf = std::move(dbf);
  handle = h;
  return kKitOk;
}

int DbaseKit::DbfDefineField(int handle, int& fieldNumber, std::string_view name, std::string_view type,
                             int width, int decimals) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { fieldNumber = dbf->DefineField(name, type, width, decimals); });
}

int DbaseKit::DbfEndDefinition(int handle) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { dbf->EndDefinition(today_()); });
}

int DbaseKit::DbfPutField(int handle, int fieldNumber, std::string_view fieldName, std::string_view value,
                          std::string& buffer) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  // The lookup sits inside Guard because FindField throws when there is no such field.
  return Guard([&] { dbf->PutField(dbf->FindField(fieldNumber, fieldName), value, buffer); });
}

int DbaseKit::DbfGetField(int handle, int fieldNumber, std::string_view fieldName, std::string& value,
                          const std::string& buffer) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { value = dbf->GetField(dbf->FindField(fieldNumber, fieldName), buffer); });
}

int DbaseKit::DbfWriteRecord(int handle, int record, const std::string& buffer) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { dbf->WriteRecord(record, buffer); });
}

int DbaseKit::DbfReadRecord(int handle, int record, std::string& buffer) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { dbf->ReadRecord(record, buffer); });
}

int DbaseKit::DbfInfo(int handle, int& format, int& memo, int& recordCount, int& fieldCount, int& recordLength,
                      int& lastUpdate) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  // The low three bits are the format and the top bit is the memo flag: a version byte of 0x83
  // gives format 3 and memo 1.
  format = dbf->version() & 0x07;
  memo = (dbf->version() & 0x80) ? 1 : 0;
  recordCount = int(std::min<int64_t>(dbf->recordCount(), INT32_MAX));
  fieldCount = int(dbf->fields().size());
  recordLength = dbf->recordLength();
  const DbfDate& d = dbf->lastUpdate();
  // Year 2024, month 3 and day 5 give 20240000 + 300 + 5 = 20240305.
  lastUpdate = d.year * 10000 + d.month * 100 + d.day;
  return kKitOk;
}

int DbaseKit::DbfClaimedRecords(int handle, int& claimed) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  claimed = int(std::min<int64_t>(dbf->claimedRecordCount(), INT32_MAX));
  return kKitOk;
}

int DbaseKit::DbfLanguage(int handle, int& language) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  language = dbf->language();
  return kKitOk;
}

int DbaseKit::DbfSetLanguage(int handle, int language) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  return Guard([&] { dbf->SetLanguage(uint8_t(language)); });
}

int DbaseKit::DbfFieldInfo(int handle, int fieldNumber, std::string& name, std::string& type, int& width,
                           int& decimals) {
  DbfFile* dbf = DbfOf(handle);
  if (!dbf) return kKitHandleNotOpen;
  if (fieldNumber < 1 || size_t(fieldNumber) > dbf->fields().size()) return kKitNoSuchField;
  const DbfField& f = dbf->fields()[size_t(fieldNumber) - 1];
  name = f.name;
  type = std::string(1, f.type);
  width = f.width;
  decimals = f.decimals;
  return kKitOk;
}

int DbaseKit::DbfClose(int& handle, int flag) {
  DbfFile* dbf = DbfOf(handle);
  const int h = handle;
  handle = 0;
  if (!dbf) return kKitHandleNotOpen;
  // A writable file still being defined gets its header here whatever the flag is, provided it has
  // a field; flag 1 rewrites the header with the count and date.
  const int status = Guard([&] { dbf->Close(flag == 1, today_()); });
  slots_[size_t(h)].dbf.reset();
  return status;
}

}  // namespace zeb
