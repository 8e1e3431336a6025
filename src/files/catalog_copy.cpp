// The catalog copy: FL mode 170, which becomes 160 once the source is
// chosen. Every entry of the source catalog is appended to the target
// catalog, each target line receiving the source line the user maps onto
// it on the transfer screen (a letter A to U, or a held press on a source
// row, exchanges the sources of two target lines).
//
// Nothing is written to the source. The target is written by a header
// replacement (a target without a valid layout takes the source's) and by
// the copy itself: records after its last entry, then the new count.
//
// The copied entries get status 2, no sort-chain links and no memo: those
// fields of the source entry name places in the source catalog.

#include <algorithm>
#include <optional>
#include <string>

#include "files/files.h"
#include "platform/journal.h"
#include "files/fl_screen.h"
#include "files/transfer.h"
#include "lowlevel/lowlevel.h"
#include "shell/basic_text.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "store/catalog_store.h"

namespace zeb {

namespace {

constexpr ScreenPoint kSourceCountAt{24, 10};  // the entries of the catalog copied from
constexpr ScreenPoint kSourceListAt{7, 5};     // the first name of the list to copy from
constexpr ScreenPoint kTargetListAt{7, 40};    // the first name of the list to copy to

// The source (mode 170) and then the target (mode 160); `mode` follows in
// the caller's variable. False when the user left with Esc.
bool ChooseCatalogs(Program& prog, int& mode, const MenuColourTable& colours, std::string& source,
                    std::string& target) {
  const int attr = prog.TextAttr();
  std::optional<std::string> listFrom;  // none: the directory of the current catalog
  for (;;) {
    const CatalogList list = listFrom ? ListCatalogFilesFor(prog, mode, *listFrom) : ListCatalogFiles(prog, mode);
    fl::DrawShadeBar(prog);
    fl::PrintAt(prog, fl::kShadeBarTitleAt, " CATALOG COPY UTILITY - File Selection ", attr);
    const bool choosingSource = mode == kModeCopySource;
    fl::PrintAt(prog, fl::kSelectHelpAt,
                choosingSource ? "Select a catalog to copy from (ESC for new drive/path or to exit)."
                               : "Select a catalog to copy to (ESC for new name or to to exit).",
                attr);
    std::string stem;
    bool picked = false;
    if (list.count() > 0) {
      fl::PlaceCursor(prog, choosingSource ? kSourceListAt : kTargetListAt);
      if (std::optional<std::string> chosen = PickFromList(prog, list, colours)) {
        stem = *chosen;
        picked = true;
      }
    }
    if (!picked && !fl::AskForFileName(prog, stem)) return false;
    if (!fl::StemFileExists(prog, stem, ".DAT")) {
      fl::ShowCantFind(prog);
      listFrom = stem;
      continue;
    }
    if (choosingSource) {
      source = stem;
      mode = kModeCopyTarget;
      listFrom.reset();
      continue;
    }
    target = stem;
    return true;
  }
}

}  // namespace

std::optional<CommandOutcome> CopyCatalog(Program& prog, int& mode, const MenuColourTable& menuColours) {
  // Mode 160 belongs to a copy under way: without a source there is nothing
  // to copy to.
  if (mode != kModeCopySource) return std::nullopt;
  std::string source, target;
  if (!ChooseCatalogs(prog, mode, menuColours, source, target)) return std::nullopt;
  // The target is this program's alone while entries go into it.
  CatalogLock targetLock;
  if (!TakeCatalogForChange(prog, target, targetLock)) return std::nullopt;

  const int attr = prog.TextAttr();
  fl::ClearScreen(prog, attr);
  fl::DrawShadeBar(prog);
  const int accent = MakeAttr(prog.state.colours.accent, prog.state.colours.text);
  fl::PrintAt(prog, fl::kFromAt, "From - " + source, accent);
  fl::PrintAt(prog, fl::kToAt, "To - " + target, accent);

  // The source side.
  fl::Transfer t;
  t.mapEditable = true;
  fl::ReadFormatTitles(prog, source, t.source);
  CatalogStore from;
  from.OpenEntryFile(prog.files(), source);
  for (int i = 1; i <= kLineCount; ++i) t.source.width[static_cast<size_t>(i)] = from.LineWidth(i);
  // A damaged count cannot send the copy past the records the file holds.
  const int64_t recordsInFile = std::max<int64_t>(from.File().RecordCount() - 1, 0);
  const int64_t sourceCount = std::min<int64_t>(from.EntryCount(), recordsInFile);
  fl::DrawSourceLines(prog, t.source);
  fl::PrintAt(prog, kSourceCountAt, FormatNumber("########, entries", static_cast<double>(sourceCount)), attr);

  // The target side; a target without a valid layout takes the source's.
  // No key is waited for inside a change: the checks and the transfer
  // screen come first, the closing message after.
  fl::TargetHeader header = fl::ReadTargetHeader(prog, target);
  const bool takesLayout = !header.valid;
  if (takesLayout) {
    if (header.count > 0) {
      // Entries stored under a layout nobody knows: a new layout would make
      // them read as something else.
      fl::PrintAt(prog, fl::kMessageAt, "The catalog to copy to is damaged.  Push any key... ", attr);
      int button = 0, row = 0, column = 0;
      (void)fl::WaitKeyOrPress(prog, button, row, column);  // any key or click goes on
      return std::nullopt;
    }
    t.target = fl::TargetLaidOutAs(t.source);
  } else {
    fl::ReadFormatTitles(prog, target, t.target);
    t.target.width = header.width;
  }
  t.targetCount = header.count;
  // The new layout is written whatever the transfer screen decides (leaving
  // it has always kept it), with the copy when there is one.
  auto layOut = [&] {
    if (!takesLayout) return;
    fl::WriteTargetHeader(prog, target, t.source);
    fl::WriteFormatTitles(prog, target, t.source);
  };
  if (fl::RunTransferScreen(prog, t) == fl::TransferChoice::kExit) {
    RunJournaled(prog.files(), target, layOut);
    return std::nullopt;
  }

  // Everything the copy writes to the target is one change: an interruption
  // leaves the target as it was, never with part of the copy for the end
  // check to take in. A stopped index rebuild keeps what the change wrote:
  // the body returns and the change is committed.
  std::optional<fl::KeptIndexes> kept;
  RunJournaled(prog.files(), target, [&] {
    layOut();
    CatalogStore to;
    to.OpenEntryFile(prog.files(), target);
    t.targetCount = to.EntryCount();
    const EntryNumber countBefore = t.targetCount;
    // Finished or quit, the target's count says what came over (reading a
    // catalog entry cannot fail short of a raise).
    (void)fl::CopyEntries(prog, t, to, sourceCount, [&](int64_t n) {
      from.ReadEntry(n);
      for (int line = 1; line <= kLineCount; ++line) {
        if (to.LineWidth(line) > 0) to.SetLineText(line, from.LineView(t.map[static_cast<size_t>(line)]));
      }
      return true;
    });
    to.CloseEntryFile();
    from.CloseEntryFile();
    if (t.targetCount > countBefore) kept.emplace(fl::KeepIndexesAndSortTrue(prog, target));
  });
  if (!kept) return std::nullopt;
  if (kept->stopped) return kept->stopped(prog);  // the change is made: its prompt may wait
  if (kept->sortSwitchedOff) fl::ShowSortSwitchedOff(prog);
  return std::nullopt;
}

}  // namespace zeb
