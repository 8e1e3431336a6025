// The catalog listing shared by the FL screens and its pick list.

#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/fl_screen.h"
#include "lowlevel/lowlevel.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace zeb {

namespace {

constexpr size_t kDirectoryNameWidth = 12;  // names as the directory search returns them
constexpr size_t kDisplayNameWidth = 13;
constexpr ScreenPoint kDirectoryAt{1, 5};  // the listing's heading: directory, count
constexpr ScreenPoint kCountAt{2, 5};
constexpr ScreenPoint kNoFilesAt{8, 5};

}  // namespace

// The result ends in a backslash or a colon, so a pattern or file name can be appended directly.
// With current drive C, "D:\DATA\STOCK" gives "D:\DATA\", "B:STOCK" gives "B:" and plain "STOCK"
// gives "C:".
std::string ListingDirectory(const std::string& storedName, char currentDrive) {
  std::string dir;
  if (const size_t slash = storedName.rfind('\\'); slash != std::string::npos) {
    dir = storedName.substr(0, slash + 1);
  } else if (storedName.find(':') != std::string::npos) {
    dir = storedName.substr(0, 2);
  }
  if (dir.empty()) dir = std::string(1, currentDrive) + ":";
  return dir;
}

// Pads short names so the sizes line up: "STOCK" gets 8 blanks to reach 13 characters, then one
// more before the size. A longer name is kept whole and pushes its size to the right.
std::string CatalogDisplayLine(const std::string& name, long long size) {
  std::string line = name;
  if (line.size() < kDisplayNameWidth) line.resize(kDisplayNameWidth, ' ');
  return line + " " + std::to_string(size);
}

std::string CurrentCatalogName(Program& prog) {
  // A record without the marker names CATALOG.
  SettingsFile settings;
  settings.Open(prog.files());
  const SettingsRecord record = settings.Read(kSettingsCatalogRecord);
  settings.Close();
  return record.Marker() == kCatalogNameStored ? TrimRight(record.Name()) : "CATALOG";
}

CatalogList ListCatalogFiles(Program& prog, int mode) {
  // 1. The current-catalog record.
  return ListCatalogFilesFor(prog, mode, CurrentCatalogName(prog));
}

// Draws the heading as well as building the list. Names and lines grow together, so a row number
// from the pick list is also the index of its name.
CatalogList ListCatalogFilesFor(Program& prog, int mode, const std::string& stored) {
  Platform& p = prog.platform;
  const int attr = prog.TextAttr();
  fl::ClearScreen(prog, attr);

  // 2 and 3. The directory of the stored name.
  CatalogList list;
  list.directory = ListingDirectory(stored, static_cast<char>(CurrentDrive(p)));
  fl::PrintAt(prog, kDirectoryAt, "The current drive and path is - " + list.directory, attr);

  // 4. The matching files.
  const std::string pattern = list.directory + (mode == kModeDbaseImport ? "*.DBF" : "*.DAT");
  const int count = CountMatches(p, pattern);
  // Slot 0 is a filler that makes entries count from 1; it is set before the early return so an
  // empty list has the same shape.
  list.names.assign(1, "");
  list.lines.assign(1, "");
  if (count <= 0) {
    fl::PrintAt(prog, kNoFilesAt, "No catalog files found.", attr);
    return list;
  }

  // 5. The count.
  fl::PrintAt(prog, kCountAt,
              std::to_string(count) + (mode == kModeDbaseImport ? " dBase files found." : " catalog files found."),
              attr);

  // 6. The names and their display lines.
  std::vector<std::string> found(static_cast<size_t>(count) + 1, std::string(kDirectoryNameWidth, ' '));
  // Element 0 takes the search pattern in, and the names are read from element 1 on. An element
  // left at its preset blanks trims to empty and ends the loop below.
  found[0] = pattern;
  ReadDirectory(p, found);
  for (int i = 1; i <= count; ++i) {
    const std::string file = TrimRight(found[static_cast<size_t>(i)]);
    if (file.empty()) break;  // the directory changed between the count and the read
    const std::string name = file.substr(0, file.find('.'));
    list.names.push_back(name);
    // The size lookup needs the name with its extension, which the listed name has lost.
    list.lines.push_back(CatalogDisplayLine(name, static_cast<long long>(FileSize(p, list.directory + file))));
  }
  return list;
}

// The path returned has no extension; callers append ".DAT" or ".DBF" themselves.
std::optional<std::string> PickFromList(Program& prog, const CatalogList& list, const MenuColourTable& menuColours) {
  int choice = 1, exitKey = 0;
  PickList(prog, list.lines, choice, 24, 22, exitKey, 0, menuColours);
  // The range check also keeps the filler in slot 0 from being returned as a choice.
  if (exitKey != kKeyEnter || choice < 1 || choice > list.count()) return std::nullopt;
  return list.directory + list.names[static_cast<size_t>(choice)];
}

}  // namespace zeb
