/*
 * Builds a catalog's file names from its stem, and recognises a host name by rebuilding the
 * candidate names and comparing, so index naming has one rule.
 */
#include "platform/catalog_names.h"

#include "platform/files.h"

namespace zeb {

std::string CatalogBareName(std::string_view stem) {
  const size_t cut = stem.find_last_of(":\\");
  return std::string(cut == std::string_view::npos ? stem : stem.substr(cut + 1));
}

std::string CatalogIndexName(std::string_view stem, int line) {
  const std::string bare = CatalogBareName(stem);
  std::string padded(stem);
  if (bare.size() < 8) padded.append(8 - bare.size(), 'X');
  const std::string digits{static_cast<char>('0' + line / 10), static_cast<char>('0' + line % 10)};
  if (padded.size() >= 2) padded.replace(padded.size() - 2, 2, digits);
  return padded;
}

bool IsCatalogFileName(std::string_view stem, std::string_view hostName) {
  if (hostName.empty() || hostName.find('/') != std::string_view::npos || hostName.find('\0') != std::string_view::npos)
    return false;
  const std::string bare = CatalogBareName(stem);
  // A stem ending in ":" or "\" leaves no bare name, and bare extensions such as ".DAT" would be
  // compared.
  if (bare.empty()) return false;
  for (const char* extension : {".DAT", ".SET", ".MEM", ".MCR"})
    if (HostNameMatches(hostName, bare + extension)) return true;
  for (int line = 1; line <= 21; ++line)
    if (HostNameMatches(hostName, CatalogIndexName(bare, line) + ".NDX")) return true;
  return false;
}

}  // namespace zeb
