// The names of a catalog's own files.
//
// A catalog is named by its stem: an optional drive and directory, then the
// bare name (what follows the last ":" or "\"). Its files lie side by side
// in the stem's directory: stem.DAT (entries), stem.SET (format), stem.MEM
// (memos), stem.MCR (macros) and one index per indexed line, named after
// the stem: the bare name padded with "X" to 8 characters, its last two the
// line number ("01" to "21"), extension ".NDX".
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// The bare file name of a catalog stem.
std::string CatalogBareName(std::string_view stem);
// The index file name (without extension) of line `line` of a catalog stem,
// with the stem's drive and directory.
std::string CatalogIndexName(std::string_view stem, int line);
// Whether `hostName`, a plain file name on the host (no directory), is one
// of the files of the catalog `stem` listed above, matched as the file layer
// matches names (without regard to case, in UTF-8 or CP437 bytes).
[[nodiscard]] bool IsCatalogFileName(std::string_view stem, std::string_view hostName);

}  // namespace zeb
