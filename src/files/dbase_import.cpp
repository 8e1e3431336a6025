// The dBase import: FL mode 1. A new catalog is made from a dBase III data
// file; field i (of the first 21) becomes line i (title = field name,
// width = field width, at most 64) and every record becomes one entry.
//
// Screens, in order: the list of *.DBF files (or a typed name), the
// explanation when the catalog name is taken (the next name is DBASE-A,
// DBASE-B ... in the current directory), then the transfer screen, where
// F6 copies the records.
//
// Fields of every type are taken as the text the file holds (numbers right-
// aligned as stored, dates as YYYYMMDD, logicals as one letter); deleted
// dBase records are imported as well.
//
// Catalogs hold CP437. The text of a file in another code page is decoded
// by the header's language byte (CP850, CP852, CP866, Windows-1250 and
// -1252) and folded to CP437 as typed text is (a letter CP437 lacks becomes
// its nearest form). A file whose language byte is 0 or unknown is read as
// UTF-8 when all its field text is valid UTF-8, else as CP437.

#include <algorithm>
#include <optional>
#include <string>

#include "dbase/dbase_kit.h"
#include "platform/journal.h"
#include "files/files.h"
#include "files/fl_screen.h"
#include "files/transfer.h"
#include "lowlevel/lowlevel.h"
#include "platform/charset.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "store/catalog_format.h"
#include "store/codec.h"

namespace zeb {

namespace {

// The catalog name the import would take is in use: the import goes to DBASE.
constexpr int kNameTakenColumn = 10;
constexpr ScreenPoint kTryingNameAt{3, kNameTakenColumn};  // the name tried next, above the block
constexpr fl::BlockLine kNameTaken[] = {
    {5, "A catalog using this name already exists."},
    {6, "The imported file will be saved using"},
    {7, "DBASE as the catalog name.  If you want"},
    {8, "it to have a different name, setup a new"},
    {9, "catalog and copy from DBASE to the new catalog."},
    {11, "Push any key (ESC to exit)..."},
};

constexpr int kLastLetterAttempt = 26;  // DBASE-A .. DBASE-Z
constexpr ScreenPoint kSourceListAt{8, 30};  // the first name of the dBase file list
// Before the name-in-use block, 1000 blanks from row 2 on clear the screen
// under the shade bar.
constexpr ScreenPoint kNameTakenBlankAt{2, 1};
constexpr int kNameTakenBlankCells = 1000;

// The character set of the file's text: the one a .CPG file beside it
// names, else the one its language byte names, else UTF-8 when every
// record's field text is valid UTF-8 with at least one byte above 127, else
// CP437 (which needs no conversion).
std::string SourceCharset(const FileSystem& fs, const std::string& dbfName, DbaseKit& kit, int handle, int records,
                          int fields) {
  if (std::string cpg = ReadCpgCodePage(fs, dbfName); !cpg.empty()) return cpg;
  int language = 0;
  if (kit.DbfLanguage(handle, language) != kKitOk) return "CP437";
  if (const char* named = DbfCodePage(language)) return named;
  bool high = false;
  std::string record, value;
  for (int n = 1; n <= records; ++n) {
    if (kit.DbfReadRecord(handle, n, record) != kKitOk) break;
    for (int f = 1; f <= fields; ++f) {
      if (kit.DbfGetField(handle, f, "", value, record) != kKitOk) continue;
      if (!charset::IsValidUtf8(value)) return "CP437";
      high = high || std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
    }
  }
  return high ? "UTF-8" : "CP437";
}

// Whether a UTF-8 file's text holds a character CP437 lacks (one that a
// fold to CP437 would change).
bool HoldsBeyondCp437(DbaseKit& kit, int handle, int records, int fields) {
  std::string record, value;
  for (int n = 1; n <= records; ++n) {
    if (kit.DbfReadRecord(handle, n, record) != kKitOk) break;
    for (int f = 1; f <= fields; ++f) {
      if (kit.DbfGetField(handle, f, "", value, record) != kKitOk) continue;
      if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) continue;
      if (charset::Cp437ToUtf8(charset::Utf8ToCp437(value)) != value) return true;
    }
  }
  return false;
}

// The dBase file to import: picked from the list or typed. False when the
// user left with Esc.
bool ChooseSource(Program& prog, const MenuColourTable& colours, std::string& source) {
  const int attr = prog.TextAttr();
  std::optional<std::string> listFrom;  // none: the directory of the current catalog
  for (;;) {
    const CatalogList list =
        listFrom ? ListCatalogFilesFor(prog, kModeDbaseImport, *listFrom) : ListCatalogFiles(prog, kModeDbaseImport);
    fl::DrawShadeBar(prog);
    fl::PrintAt(prog, fl::kShadeBarTitleAt, " dBASE FILE IMPORT UTILITY - dBase File Selection ", attr);
    fl::PrintAt(prog, fl::kSelectHelpAt, "Select the file to import (push ESC to exit).", attr);
    if (list.count() > 0) {
      fl::PlaceCursor(prog, kSourceListAt);
      if (std::optional<std::string> chosen = PickFromList(prog, list, colours)) {
        source = *chosen;
        return true;
      }
    }
    std::string typed;
    if (!fl::AskForFileName(prog, typed)) return false;
    if (fl::StemFileExists(prog, typed, ".DBF")) {
      source = typed;
      return true;
    }
    fl::ShowCantFind(prog);
    listFrom = typed;
  }
}

// The first name the new catalog is tried under: the source stem in upper
// case, as DOS names are, and without the digits 1 to 9, which a catalog
// name may not hold (they would collide with the line numbers of the index
// names; "0" is allowed). A stem that keeps no name character becomes
// DBASE; a directory whose name holds such a digit is left for the current
// directory, since a catalog there could not be chosen either.
std::string TargetStemFor(std::string stem) {
  UpperCase(stem);
  const size_t cut = stem.find_last_of(":\\");
  std::string directory = cut == std::string::npos ? "" : stem.substr(0, cut + 1);
  std::string bare = cut == std::string::npos ? stem : stem.substr(cut + 1);
  const auto isDigit = [](char c) { return c >= '1' && c <= '9'; };
  bare.erase(std::remove_if(bare.begin(), bare.end(), isDigit), bare.end());
  if (bare.empty()) bare = "DBASE";
  if (std::any_of(directory.begin(), directory.end(), isDigit)) directory.clear();
  return directory + bare;
}

// The new catalog's name: the source stem as TargetStemFor gives it, or
// DBASE-A, DBASE-B ... when that catalog exists. False when the user left
// with Esc.
bool ChooseTarget(Program& prog, const std::string& source, std::string& target) {
  const int attr = prog.TextAttr();
  target = TargetStemFor(source);
  int attempts = 0;
  while (fl::StemFileExists(prog, target, ".DAT")) {
    ++attempts;
    fl::Teletype blank(prog, kNameTakenBlankAt, attr);
    blank.Print(std::string(kNameTakenBlankCells, ' '));
    fl::PrintAt(prog, kTryingNameAt, "Trying to use " + target + " as the new catalog name.", attr);
    fl::PrintBlock(prog, kNameTakenColumn, kNameTaken, attr);
    int button = 0, row = 0, column = 0;
    const Key key = fl::WaitKeyOrPress(prog, button, row, column);
    if (button == kRightButton || IsChar(key, kKeyEsc)) return false;
    // Past Z the letters run out (and the next codes are not name characters).
    if (attempts > kLastLetterAttempt) return false;
    target = std::string("DBASE-") + static_cast<char>(64 + attempts);
  }
  return ValidFileName(target + ".DAT") != 0;
}

// The import only reads its source: closing it writes nothing, so a failed
// close loses nothing and is not reported.
void CloseSource(DbaseKit& kit, int& handle) { (void)kit.CloseDbf(handle); }

void ShowKitError(Program& prog, int status) {
  fl::PrintAt(prog, fl::kMessageAt, "The dBase file can't be read (error " + std::to_string(status) + ").  Push any key... ",
              prog.TextAttr());
  int button = 0, row = 0, column = 0;
  (void)fl::WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
}

// A dBase file that ends before the records its header claims: what it
// holds was imported, and the user is told how much that is.
void ShowShortFile(Program& prog, int read, int claimed) {
  fl::PrintAt(prog, fl::kMessageAt,
              "The dBase file ends early: " + std::to_string(read) + " of " + std::to_string(claimed) +
                  " records read.  Push any key... ",
              prog.TextAttr());
  int button = 0, row = 0, column = 0;
  (void)fl::WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
}

}  // namespace

std::optional<CommandOutcome> ImportDbaseFile(Program& prog, const MenuColourTable& menuColours) {
  std::string source, target;
  if (!ChooseSource(prog, menuColours, source)) return std::nullopt;
  if (!ChooseTarget(prog, source, target)) return std::nullopt;
  // The new catalog is this program's alone while it is made.
  CatalogLock targetLock;
  if (!TakeCatalogForChange(prog, target, targetLock)) return std::nullopt;

  // The dBase structure.
  const int attr = prog.TextAttr();
  fl::ClearScreen(prog, attr);
  fl::DrawShadeBar(prog);
  const int accent = MakeAttr(prog.state.colours.accent, prog.state.colours.text);
  fl::PrintAt(prog, fl::kFromAt, "Importing From - " + source + ".DBF", accent);
  fl::PrintAt(prog, fl::kToAt, "Creating - " + target, accent);

  Platform& p = prog.platform;
  DbaseKit kit(prog.files(), [&p] {
    const CalendarDate d = p.Today();
    return DbfDate{d.year, d.month, d.day};
  });
  int handle = 0;
  int status = kit.OpenDbf(handle, source + ".DBF");
  int format = 0, memo = 0, recordCount = 0, fieldCount = 0, recordLength = 0, lastUpdate = 0;
  if (status == kKitOk) status = kit.DbfInfo(handle, format, memo, recordCount, fieldCount, recordLength, lastUpdate);
  int claimed = 0;
  if (status == kKitOk) status = kit.DbfClaimedRecords(handle, claimed);
  if (status != kKitOk) {
    CloseSource(kit, handle);
    ShowKitError(prog, status);
    return std::nullopt;
  }
  const int fields = std::clamp(fieldCount, 0, kLineCount);  // only the first 21 fields are used

  fl::Transfer t;
  for (int i = 1; i <= kLineCount; ++i) {
    std::string name = std::string(kTitleWidth, ' '), type;
    int width = 0, decimals = 0;
    if (i <= fields && kit.DbfFieldInfo(handle, i, name, type, width, decimals) != kKitOk) {
      name.clear();
      width = 0;
    }
    t.source.title[static_cast<size_t>(i)] = PadText(name, kTitleWidth);
    t.source.width[static_cast<size_t>(i)] = std::max(width, 0);
  }
  fl::DrawSourceLines(prog, t.source);

  // The new catalog: its header with the field widths and its format with
  // the field names as the titles of plain lines; the transfer screen shows
  // them as they will read back before anything is written (no key is
  // waited for inside a change). Leaving it keeps the new catalog's layout.
  t.target = fl::TargetLaidOutAs(t.source);
  t.targetCount = 0;
  auto layOut = [&] {
    fl::WriteTargetHeader(prog, target, t.source);
    fl::WriteFormatTitles(prog, target, t.source);
  };
  if (fl::RunTransferScreen(prog, t) == fl::TransferChoice::kExit) {
    RunJournaled(prog.files(), target, layOut);
    CloseSource(kit, handle);
    return std::nullopt;
  }

  // The new catalog is one change: an interruption leaves no part of it. A
  // stopped index rebuild keeps what the change wrote: the body returns and
  // the change is committed. A dBase file that could not be read to its end
  // is said so between the entries and the indexes, which are then a change
  // of their own.
  std::optional<fl::KeptIndexes> kept;
  enum class Note { kNone, kUnreadable, kShort } note = Note::kNone;
  int failed = kKitOk;
  auto keepIndexes = [&] {
    if (t.targetCount > 0) kept.emplace(fl::KeepIndexesAndSortTrue(prog, target));
  };
  RunJournaled(prog.files(), target, [&] {
    layOut();
    const std::string sourceCharset =
        SourceCharset(prog.files(), source + ".DBF", kit, handle, recordCount, fields);
    const bool convert = sourceCharset != "CP437";
    // A file whose .CPG says UTF-8 and that holds a character CP437 lacks
    // makes a UTF-8 catalog, which keeps its text as it is.
    const bool utf8Target = ReadCpgCodePage(prog.files(), source + ".DBF") == "UTF-8" &&
                            HoldsBeyondCp437(kit, handle, recordCount, fields);
    if (utf8Target) {
      CatalogFormat targetFormat;
      targetFormat.OpenFormatFile(prog.files(), target);
      targetFormat.WriteCharset(TextCharset::kUtf8);
      targetFormat.CloseFormatFile();
    }

    CatalogStore store;
    store.OpenEntryFile(prog.files(), target);
    std::string record, value;
    const fl::CopyEnd end = fl::CopyEntries(prog, t, store, recordCount, [&](int64_t n) {
      failed = kit.DbfReadRecord(handle, static_cast<int>(n), record);
      if (failed != kKitOk) return false;
      for (int f = 1; f <= fields; ++f) {
        if (kit.DbfGetField(handle, f, "", value, record) != kKitOk) continue;
        if (utf8Target) store.SetLineText(f, charset::CutUtf8(value, static_cast<size_t>(std::max(store.LineWidth(f), 0))));
        else store.SetLineText(f, convert ? charset::ToCp437(value, sourceCharset.c_str()) : value);
      }
      return true;
    });
    store.CloseEntryFile();
    CloseSource(kit, handle);
    if (end == fl::CopyEnd::kFailed) note = Note::kUnreadable;
    else if (end == fl::CopyEnd::kFinished && claimed > recordCount) note = Note::kShort;
    if (note == Note::kNone) keepIndexes();
  });
  if (note != Note::kNone) {
    if (note == Note::kUnreadable) ShowKitError(prog, failed);
    else ShowShortFile(prog, recordCount, claimed);
    RunJournaled(prog.files(), target, keepIndexes);
  }
  if (!kept) return std::nullopt;
  if (kept->stopped) return kept->stopped(prog);  // the change is made: its prompt may wait
  if (kept->sortSwitchedOff) fl::ShowSortSwitchedOff(prog);
  return std::nullopt;
}

}  // namespace zeb
