// Status numbers returned by every operation of the dBase kit.
#pragma once

namespace zeb {

enum KitStatus : int {
  kKitOk = 0,

  // File errors, numbered as the disk operating system numbers them.
  kKitFileNotFound = 2,
  kKitPathNotFound = 3,
  kKitNoFreeHandle = 4,  // all 25 handles in use
  kKitAccessDenied = 5,  // read-only file, permission refused
  kKitDriveNotReady = 21,
  kKitGeneralFailure = 31,  // any other failure of the disk
  kKitDiskFull = 39,

  // Errors of the kit.
  kKitBadArgument = 100,     // mode, format, type, width, decimals, key length
                             // or record number 0 out of range
  kKitBadRecordNumber = 101,  // record not in the file (nor count + 1 when writing)
  kKitNoSuchField = 102,      // field number or field name not in the file
  kKitDamagedDbf = 103,       // not a dBase data file, or its header length,
                              // record length or field list does not fit the file
  kKitHandleNotOpen = 104,    // handle not open, or open for the other kind of file
  kKitWrongState = 105,       // field defined after the end of the definition, a
                              // record written before it, a file with no field
  kKitBadFieldName = 106,
  kKitTooManyFields = 107,    // more than 128 fields or a record above 4,000 bytes
  kKitBadValue = 108,         // value wider than the field, or a record buffer
                              // that is not one record long
  kKitDuplicateFieldName = 109,
  kKitDamagedIndexHeader = 110,  // truncated file (shorter than its page count),
                                 // key length 0 or above 100, entry size or keys
                                 // per page that do not fit a page, root page out
                                 // of range
  kKitDamagedIndexPage = 111,    // a page beyond the file or the page count, a
                                 // loop of pages, a count larger than a page
                                 // holds, a leaf entry with a child
  kKitUnsupportedIndex = 112,    // numeric or date keys
  kKitAlreadyOpen = 113,         // the file is open on another handle
  kKitBadFileName = 114,
  kKitDuplicateKey = 120,        // the key is already in a unique index
  kKitEndOfSeek = 122,           // nothing at or after the seek key
  kKitMovedPastEnd = 123,        // moved past the first or last key (or the index is empty)
  kKitKeyNotFound = 124,         // the key and record number pair to delete is not there
  kKitWrongKeyLength = 125,      // a key whose length is not the index's
};

}  // namespace zeb
