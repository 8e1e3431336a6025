// Choosing the current catalog (or naming a new one), and deleting a
// catalog: FL modes 0 and 10.

#include <array>
#include <string>

#include "files/files.h"
#include "files/fl_screen.h"
#include "lowlevel/lowlevel.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "shell/settings_file.h"
#include "store/catalog_format.h"
#include "store/codec.h"

namespace zeb {

namespace {

constexpr int kTypedNameLength = 32;
constexpr int kEntryCountRecordLength = 4;  // the entry count alone
constexpr size_t kNoteLength = 37;          // names this long get the length note

constexpr const char* kCantDelete = "Can't delete this file.  Push any key. ";
constexpr ScreenPoint kDeleteQuestionAt{22, 10};
constexpr ScreenPoint kCantDeleteAt{23, 10};
constexpr ScreenPoint kDeleteYesAt{22, 53};     // the "Y" of the question's "(Y/N)"
constexpr ScreenPoint kListAt{6, 22};           // the catalog list's first name
constexpr ScreenPoint kDigitsNoteAt{5, 1};      // a name with digits refused
constexpr ScreenPoint kBottomLineAt{23, 1};     // the saving line and the delete refusals
constexpr ScreenPoint kCountAt{20, 10};         // the entry count of the catalog to delete
constexpr Rect kDeleteArea{19, 1, 23, 79};      // blanked before the count and the question

enum class Outcome { kDone, kListAgain };

// The name the user picked or typed; false when the user left with Esc.
bool AskForName(Program& prog, int mode, const MenuColourTable& colours, const CatalogList& list, std::string& name) {
  const int attr = prog.TextAttr();
  if (list.count() > 0) {
    fl::PrintAt(prog, fl::kListHelpAt, "Use the cursor keys or mouse to select a catalog.", attr);
    fl::PrintAt(prog, fl::kListHelpSecondAt,
                mode == kModeChooseCatalog ? "To exit or to enter new drive, path or catalog name push ESC."
                                           : "Push ESC to exit without deleting a catalog.",
                attr);
    fl::PlaceCursor(prog, kListAt);
    if (std::optional<std::string> chosen = PickFromList(prog, list, colours)) {
      name = *chosen;
      return true;
    }
    fl::PrintAt(prog, fl::kListHelpAt, std::string(140, ' '), attr);
  }
  fl::PrintAt(prog, fl::kNamePromptAt, "Enter drive and filename (ESC to exit): ", attr);
  WaitTicks(prog.platform, 4);
  ClearMousePresses(prog.platform);
  (void)ReadKey(prog);  // one pending key is discarded
  std::string typed;
  // A click ends the name as Enter does.
  const EditResult result = LineEditor(prog, typed, {.maxLength = kTypedNameLength, .attr = attr, .keepOnClick = true});
  if (result == EditResult::kEscape) return false;
  if (result == EditResult::kClick) fl::EndClick(prog);
  name = typed.empty() ? "CATALOG" : typed;
  return true;
}

// The invalid-name lines, a key, and the listing again.
void ShowInvalidName(fl::Teletype& tty, Program& prog, const std::string& name) {
  tty.NewLine();
  tty.NewLine();
  tty.PrintLine("INVALID FILENAME. ENTER ANOTHER FILENAME.");
  if (name.size() >= kNoteLength) tty.PrintLine("Note: the maximum allowable path/filename length is 36 characters.");
  tty.NewLine();
  tty.Print("Push any key... ");
  fl::WaitOneKey(prog);
}

void ShowDigitsRefused(Program& prog, const std::string& name) {
  const int attr = prog.TextAttr();
  fl::ClearScreen(prog, attr);
  fl::Teletype tty(prog, kDigitsNoteAt, attr);
  tty.PrintLine("You have entered " + name);
  tty.PrintLine("as the filename.  Numbers");
  tty.PrintLine("may not be included in filenames.");
  tty.NewLine();
  tty.Print("Push any key... ");
  fl::WaitOneKey(prog);
}

Outcome SaveChosenName(Program& prog, const std::string& name) {
  const int attr = prog.TextAttr();
  fl::Teletype tty(prog, kBottomLineAt, attr);
  tty.Print("SAVING NEW NAME... ");
  tty.Print("LENGTH " + std::to_string(name.size()) + " VERIFY [" + name + "] ");
  const CheckedName checked = CheckCatalogName(name, true, ".MCR");
  if (checked.result == NameCheck::kInvalid) {
    ShowInvalidName(tty, prog, checked.name);
    return Outcome::kListAgain;
  }
  if (checked.result == NameCheck::kDigits) {
    ShowDigitsRefused(prog, checked.name);
    return Outcome::kListAgain;
  }
  SettingsFile settings;
  settings.Open(prog.files());
  SettingsRecord record = settings.Read(kSettingsCatalogRecord);
  record.SetMarker(kCatalogNameStored);
  record.SetName(checked.name);
  settings.Write(kSettingsCatalogRecord, record);
  settings.Close();
  return Outcome::kDone;
}

// The answer to the delete question: Y, or a left press on the "Y" of
// "(Y/N)".
bool ConfirmDelete(Program& prog) { return AskYesNo(prog, kDeleteYesAt.row, kDeleteYesAt.column); }

Outcome DeleteCatalog(Program& prog, const std::string& name) {
  const int attr = prog.TextAttr();
  if (name.empty()) {  // a name of blanks only
    fl::Teletype tty(prog, kBottomLineAt, attr);
    tty.Print(kCantDelete);
    fl::WaitOneKey(prog);
    return Outcome::kDone;
  }
  // The four files are named only from a checked name.
  const CheckedName checked = CheckCatalogName(name, false, ".DAT");
  if (checked.result != NameCheck::kValid) {
    fl::Teletype tty(prog, kBottomLineAt, attr);
    ShowInvalidName(tty, prog, checked.name);
    return Outcome::kListAgain;
  }
  const std::string& stem = checked.name;
  // A catalog another process has open is not deleted under it.
  CatalogLock lock;
  if (!TakeCatalogForChange(prog, stem, lock)) return Outcome::kDone;

  for (int row = kDeleteArea.top; row <= kDeleteArea.bottom; ++row)
    fl::PrintAt(prog, row, kDeleteArea.left, std::string(kDeleteArea.right - kDeleteArea.left + 1, ' '), attr);

  // The entry count: the first 4 bytes of the entry file.
  double count = 0;
  {
    RecordFile entries;
    entries.Open(prog.files(), stem + ".DAT", kEntryCountRecordLength);
    std::array<uint8_t, kEntryCountRecordLength> bytes{};
    entries.Read(1, bytes.data());
    count = DecodeReal4(bytes.data());
  }
  prog.CloseAllFiles();

  fl::Teletype tty(prog, kCountAt, attr);
  tty.Print(" THE " + stem + " FILE CONTAINS");
  tty.Print(FormatNumber(" ########, ENTRIES", count));
  fl::PrintAt(prog, kDeleteQuestionAt, "Are you sure you want to delete this file (Y/N)? ", attr);
  if (!ConfirmDelete(prog)) return Outcome::kDone;

  Platform& p = prog.platform;
  // The deletion is one change: an interruption leaves the catalog whole.
  bool missing = false;
  RunJournaled(prog.files(), stem, [&] {
    for (const char* extension : {".DAT", ".SET", ".MCR"}) {
      const int deleted = DeleteFile(p, stem + extension);
      if (deleted == -1) {
        missing = true;
        return;
      }
      // Any other failure (a full disk for the journal) undoes the deletion.
      if (deleted != 0) RaiseFailure(deleted, "delete of " + stem + extension);
    }
    prog.files().DeleteFileIfPresent(stem + ".MEM");  // a catalog without memos has none
    // Its index files go too: a catalog set up again under the name would
    // otherwise take over their keys. A name with a digit has none.
    if (!NameHasDigit(stem))
      for (int line = 1; line <= kLineCount; ++line)
        prog.files().DeleteFileIfPresent(IndexFileName(stem, line) + ".NDX");  // only indexed lines have one
  });
  if (missing) {
    fl::PrintAt(prog, kCantDeleteAt, kCantDelete, attr);
    fl::WaitOneKey(prog);
  }
  return Outcome::kDone;
}

}  // namespace

void ChooseOrDeleteCatalog(Program& prog, int mode, const MenuColourTable& menuColours) {
  for (;;) {
    const CatalogList list = ListCatalogFiles(prog, mode);
    std::string name;
    if (!AskForName(prog, mode, menuColours, list, name)) return;
    fl::PlaceCursor(prog, kBottomLineAt);
    name = TrimRight(name);
    const Outcome outcome = mode == kModeDeleteCatalog ? DeleteCatalog(prog, name) : SaveChosenName(prog, name);
    if (outcome == Outcome::kDone) return;
  }
}

}  // namespace zeb
