// The rules that name a catalog and key its indexes, shared by the shell's
// screens and zebdb: the check of a typed catalog name and the key of an
// indexed line (IndexFileName, BareName and NameHasDigit are in
// store/catalog_format.h; the names of a catalog's files in
// platform/catalog_names.h).
#pragma once

#include <string>

namespace zeb {

class CatalogStore;

// --- Catalog names ----------------------------------------------------------

enum class NameCheck {
  kValid,
  kInvalid,  // too long, or not a usable file name
  kDigits,   // holds one of the digits 1 to 9
};
struct CheckedName {
  NameCheck result = NameCheck::kInvalid;
  std::string name;  // the name as it is used: cut before its first "."
};

// Checks a catalog name in this order: without a backslash or colon it may
// have at most 9 characters; a "." and what follows are dropped; the rest
// may have at most 36 characters; with `refuseDigits` none of its
// characters may be a digit 1 to 9 ("0" is allowed); finally the name plus
// `extension` must be a valid DOS path and file name.
CheckedName CheckCatalogName(const std::string& typed, bool refuseDigits, const char* extension);

// --- Index keys -------------------------------------------------------------

// The key length of a line of width W: W up to 25; above, half of W rounded
// to the nearest whole number (a half to the even one), at least 25.
int KeyLengthFor(int width);
// The key of a line of the entry in the record buffer.
std::string LineKey(const CatalogStore& store, int line, int keyLength);

}  // namespace zeb
