// Index names, opening and closing, the upkeep on save, Make new indexes
// and the index error handling.
#include <algorithm>
#include <exception>
#include <span>
#include <vector>

#include "platform/journal.h"
#include "platform/scratch_file.h"
#include "index/index.h"
#include "index/index_internal.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/form_frame.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "store/codec.h"

namespace zeb {

namespace {

struct KitHolder {
  std::unique_ptr<DbaseKit> kit;
};

constexpr Rect kIndexErrorWindow = kSmallWindow;  // rows 8 to 14, columns 15 to 65

// Where the index screens print.
constexpr ScreenPoint kDigitNameAt{10, 10};  // a catalog name with a digit, on two rows
constexpr ScreenPoint kDigitNameEndAt{11, 10};
constexpr ScreenPoint kDigitNameKeyAt{12, 10};  // " Push any key... "
constexpr ScreenPoint kNoIndexAt{24, 1};
// An index that would not open: four rows, then its status.
constexpr int kOpenFailureColumn = 10;
constexpr TextRow kOpenFailure[] = {
    {10, "CAN'T USE and/or FIND ALL OF THE INDEXES.  TRY GOING TO THE"},
    {11, "UTILITIES AND BUILDING NEW INDEXES.  NOT HAVING A"},
    {12, "FILES=20 (or greater) LINE IN THE CONFIG.SYS FILE"},
    {13, "OR FRAGMENTED FILES CAN ALSO CAUSE THIS PROBLEM."},
};
constexpr ScreenPoint kOpenStatusAt{14, 10};
constexpr ScreenPoint kIndexingStoppedAt{9, 20};  // the two rows of the stopped warning
constexpr ScreenPoint kIndexingStoppedEndAt{10, 20};
constexpr ScreenPoint kIndexingLineAt{10, 20};  // the line an index is built for, and its entry number
constexpr ScreenPoint kIndexingCountAt{12, 20};
constexpr ScreenPoint kMakeNewIndexesTitleAt{7, 29};
constexpr ScreenPoint kStartQuestionAt{9, 20};
constexpr ScreenPoint kStartYesAt{9, 33};  // the "Y" of "(Y/N)", which a click takes as yes
// The warning of a stopped build: yellow on red.
constexpr int kWarningForeground = 14, kWarningBackground = 4;
constexpr ScreenPoint kIndexErrorAt{10, 17};  // an index error: two rows and the key prompt
constexpr ScreenPoint kIndexErrorEndAt{11, 17};
constexpr ScreenPoint kIndexErrorKeyAt{12, 17};

// The catalog name holds a digit: say so and go to the catalog selection;
// the shell is then set up again.
CommandOutcome RefuseCatalog(Program& prog) {
  Platform& p = prog.platform;
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kDigitNameAt, "You are using catalog name: " + prog.state.CatalogName, kWindowTextAttr);
  PrintAt(p, kDigitNameEndAt, "Numbers may not be used in catalog names.", kWindowTextAttr);
  CursorAt(p, kDigitNameKeyAt);
  WaitAnyKey(p, kWindowTextAttr);
  window.Close();
  // The selection sets the shell up again from the stage it returns;
  // without one the shell starts over.
  return ChooseCatalogAndRestart(prog);
}

void ClearAndDrawForm(Program& prog) {
  if (prog.modules.clearForm) prog.modules.clearForm(prog);
  DrawForm(prog);
}

}  // namespace

DbaseKit& SharedKit(Program& prog) {
  KitHolder& h = prog.State<KitHolder>();
  if (!h.kit) {
    Platform& p = prog.platform;
    h.kit = std::make_unique<DbaseKit>(prog.files(), [&p] {
      const CalendarDate d = p.Today();
      return DbfDate{d.year, d.month, d.day};
    });
  }
  return *h.kit;
}

std::string StemOfCatalogName(std::string_view catalogName) {
  return std::string(catalogName.substr(0, catalogName.size() >= 4 ? catalogName.size() - 4 : 0));
}

bool IsIndexLine(Program& prog, int line) {
  return prog.format.IsIndexedLine(line) && prog.store.LineWidth(line) > 0;
}

std::string FormatStatus(int status) { return BasicStr(status) + " "; }

// --- Opening and closing ------------------------------------------------------

namespace {

// Closes every open handle (0 stands for none). A close the disk refused
// (the last pages of a build) raises once all are closed, for the error trap.
void CloseHandles(DbaseKit& kit, std::span<int> handles) {
  std::exception_ptr failed;
  for (int& h : handles) {
    if (h == 0) continue;
    try {
      kit.RaiseDiskFailure(kit.IndexClose(h));
    } catch (const RuntimeFailure&) {
      if (!failed) failed = std::current_exception();
    }
    h = 0;
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace

void CloseIndexes(Program& prog) {
  IndexState& ix = prog.State<IndexState>();
  ix.walkBeforeFirst = false;
  CloseHandles(SharedKit(prog), ix.IndexHandle);
}

void OpenIndexes(Program& prog) {
  IndexState& ix = prog.State<IndexState>();
  DbaseKit& kit = SharedKit(prog);
  if (prog.state.journalFailed && prog.format.HasIndexedLines) {
    // An interrupted change that could not be undone: the indexes cannot be
    // trusted until they are made anew.
    prog.state.journalFailed = false;
    ShowOpenFailure(prog, kKitDamagedIndexHeader);
  }
  for (int i = 1; i <= kLineCount; ++i) {
    ix.KeyLength[i] = KeyLengthFor(prog.store.LineWidth(i));
    if (!IsIndexLine(prog, i)) continue;
    const std::string& name = ix.IndexName[i];
    if (name.empty()) continue;  // names not set up yet
    const std::string& title = prog.format.LineTitle[static_cast<size_t>(i)];
    if (!prog.files().Exists(name + ".NDX")) {
      int h = 0;
      // A creation that failed shows as the failure of the open below.
      (void)kit.CreateIndex(h, name, title, ix.KeyLength[i]);
      (void)kit.IndexClose(h);
    }
    // Opened anew: the handle's index is written through, nothing waits.
    if (ix.IndexHandle[i] != 0) (void)kit.IndexClose(ix.IndexHandle[i]);
    const int status = kit.OpenIndex(ix.IndexHandle[i], name);
    if (status != kKitOk) {
      ix.IndexHandle[i] = 0;
      ShowOpenFailure(prog, status);
      return;
    }
  }
}

CommandOutcome SetUpIndexNames(Program& prog) {
  CloseIndexes(prog);
  const std::string stem = StemOfCatalogName(prog.state.CatalogName);
  if (NameHasDigit(stem)) return RefuseCatalog(prog);
  IndexState& ix = prog.State<IndexState>();
  for (int i = 1; i <= kLineCount; ++i) ix.IndexName[i] = IndexFileName(stem, i);
  OpenIndexes(prog);
  return CommandOutcome::GoOn();
}

void ShowOpenFailure(Program& prog, int status) {
  Platform& p = prog.platform;
  if (status == kKitFileNotFound) {
    PrintAt(p, kNoIndexAt, " NO INDEX... ", prog.TextAttr());
    return;
  }
  ScopedWindow window(p, prog.windows, kMiddleWindow);
  PrintRows(p, kOpenFailureColumn, kOpenFailure, kWindowTextAttr);
  const std::string text = "INDEX STATUS IS " + FormatStatus(status) + ".  ";
  PrintAt(p, kOpenStatusAt, text, kWindowTextAttr);
  CursorAfter(p, kOpenStatusAt, text);
  WaitAnyKey(p, kWindowTextAttr);
  window.Close();
  ClearAndDrawForm(prog);
}

// --- Upkeep on save -------------------------------------------------------------

namespace {

// The handling of index error `status`, to be shown once the change that met
// it is made. A write the disk refused is no index error: it raises now, so
// that the change is undone and the error trap tells.
AfterChange IndexErrorAfterChange(Program& prog, int status) {
  SharedKit(prog).RaiseDiskFailure(status);
  return [status](Program& p) { return IndexErrorHandling(p, status); };
}

}  // namespace

AfterChange UpdateIndexes(Program& prog, EntryNumber entry, bool newEntry) {
  if (!prog.format.HasIndexedLines) return {};
  IndexState& ix = prog.State<IndexState>();
  DbaseKit& kit = SharedKit(prog);
  const ShellState& st = prog.state;
  const int n = static_cast<int>(entry);
  prog.store.ReadEntry(n);

  // A listing or an indexed search walks one index: remember the entry
  // before its position, so that the walk goes on from there afterwards.
  const bool walking = IsIndexWalk(st.Activity);
  const int walkLine = ix.walkLine >= 1 && ix.walkLine <= kLineCount ? ix.walkLine : 0;
  const int walkHandle = walking && walkLine ? ix.IndexHandle[walkLine] : 0;
  std::string walkKey;
  int walkEntry = 0;
  bool walkKnown = false;
  bool walkAtFirst = false;
  if (walkHandle != 0) {
    const int back = kit.IndexMove(walkHandle, walkKey, walkEntry, IndexStep::kPrevious);
    walkKnown = back == kKitOk;
    // At the first entry there is nothing before it: the walk goes on from
    // the start of the index, wherever the saved entry's new key put it.
    walkAtFirst = back == kKitMovedPastEnd || ix.walkBeforeFirst;
  }

  if (!newEntry) {
    for (int i = 1; i <= kLineCount; ++i) {
      if (!IsIndexLine(prog, i)) continue;
      ix.KeyLength[i] = KeyLengthFor(prog.store.LineWidth(i));
      if (!ix.startingPointSet) {
        std::string k;
        int r = 0;
        const int status = kit.IndexMove(ix.IndexHandle[i], k, r, IndexStep::kFirst);
        // An empty index has no first entry; the deletion below still runs.
        if (status != kKitOk && status != kKitMovedPastEnd) return IndexErrorAfterChange(prog, status);
      }
      // The old key as it is stored (the shown text blanks some characters).
      const std::string text = prog.modules.loadedStoredText ? prog.modules.loadedStoredText(prog, i) : std::string();
      std::string old = text.substr(0, static_cast<size_t>(ix.KeyLength[i]));
      old.resize(static_cast<size_t>(ix.KeyLength[i]), ' ');
      const int status = kit.IndexDeleteKey(ix.IndexHandle[i], old, n);
      kit.RaiseDiskFailure(status);
      // An old key that never went in (an interrupted rebuild, a blank line)
      // is no error.
      if (status != kKitOk && !text.empty() && old.find(' ') == std::string::npos) return IndexErrorAfterChange(prog, status);
    }
  }

  for (int i = 1; i <= kLineCount; ++i) {
    if (!IsIndexLine(prog, i)) continue;
    ix.KeyLength[i] = KeyLengthFor(prog.store.LineWidth(i));
    const int status = kit.IndexAddKey(ix.IndexHandle[i], LineKey(prog.store, i, ix.KeyLength[i]), n);
    if (status != kKitOk) return IndexErrorAfterChange(prog, status);
  }

  if (walkHandle != 0 && walkAtFirst) {
    std::string k;
    int r = 0;
    (void)kit.IndexMove(walkHandle, k, r, IndexStep::kFirst);  // only the position: an empty index has none
    ix.walkBeforeFirst = true;
  } else if (walkHandle != 0 && walkKnown) {
    ix.walkBeforeFirst = false;
    std::string k;
    int r = 0;
    (void)kit.IndexMove(walkHandle, k, r, IndexStep::kFirst);  // only the position: an empty index has none
    k = walkKey;
    int status = kit.IndexMove(walkHandle, k, r, IndexStep::kSeek);
    // On until the remembered entry; a failed move (the end of the index)
    // or Esc stops the walk where it stands.
    while (status == kKitOk && r != walkEntry) {
      status = kit.IndexMove(walkHandle, k, r, IndexStep::kNext);
      if (IsChar(ReadKey(prog), kKeyEsc)) break;
    }
  }
  return {};
}

int StepWalk(Program& prog, int handle, std::string& key, int& entry, int direction) {
  IndexState& ix = prog.State<IndexState>();
  const bool first = ix.walkBeforeFirst && direction >= 0;
  ix.walkBeforeFirst = false;
  return SharedKit(prog).IndexMove(handle, key, entry,
                                   first ? IndexStep::kFirst : direction < 0 ? IndexStep::kPrevious : IndexStep::kNext);
}

// --- Make new indexes -----------------------------------------------------------

namespace {

// "OK to start (Y/N)? ": Y, or a left click on its "Y" (row 9, column 33).
bool ConfirmStart(Program& prog) {
  MouseShow(prog.platform);
  return AskYesNo(prog, kStartYesAt.row, kStartYesAt.column);
}

CommandOutcome IndexingStopped(Program& prog, int restartStage) {
  Platform& p = prog.platform;
  const int warn = Program::Attr(kWarningForeground, kWarningBackground);
  PrintAt(p, kIndexingStoppedAt, " WARNING - Indexing has been stopped.  The  ", warn);
  PrintAt(p, kIndexingStoppedEndAt, " indexes are not complete.  Push any key... ", warn);
  WaitKey(prog);
  return CommandOutcome::Restart(restartStage);
}

// One line's index to build: its line, title and file name, and the handle
// its index is opened into.
struct LineBuild {
  int line;
  std::string title;
  std::string name;
  int* handle;
};

// The keys of one line for every entry, in entry order, kept while the
// entries are read for another line's index: in memory up to a bound, the
// rest in a scratch file beside the catalog.
class KeySpool {
 public:
  KeySpool(std::string dir, size_t keyLength) : dir_(std::move(dir)), K_(keyLength) {}

  // The key of a line's text: its first K characters, blank-padded.
  void Add(std::string_view text) {
    const size_t take = std::min(text.size(), K_);
    buffer_.append(text.data(), take);
    buffer_.append(K_ - take, ' ');
    if (buffer_.size() >= kMemory) {
      if (!file_) file_ = std::make_unique<ScratchFile>(dir_);
      file_->Append(buffer_.data(), buffer_.size());
      buffer_.clear();
    }
  }
  // The keys again from the first, one a call.
  std::string_view Next() {
    if (file_) {
      if (!reader_) reader_ = std::make_unique<ScratchReader>(*file_, 0, file_->size(), kMemory);
      if (const uint8_t* k = reader_->Next(K_)) return {reinterpret_cast<const char*>(k), K_};
      file_.reset();
      reader_.reset();
    }
    const std::string_view k = std::string_view(buffer_).substr(at_, K_);
    at_ += K_;
    return k;
  }

 private:
  static constexpr size_t kMemory = size_t(256) << 10;
  std::string dir_;
  size_t K_;
  std::string buffer_;
  size_t at_ = 0;
  std::unique_ptr<ScratchFile> file_;
  std::unique_ptr<ScratchReader> reader_;
};

// Builds one line's index anew in the window Make New Indexes opens:
// "Indexing " and the title at row 10, the entry number at row 12. The
// index is created empty (gathering: the keys are sorted and the pages
// written once) into the line's handle, and `keyOf(n)` gives the key of
// entry n for n = 1 to `count`; `atStop(n)` runs before a failure or Esc at
// entry n is handled. Esc stops the build (IndexingStopped, then the set-up
// again from `stopStage`), and so does an index error: empty when the index
// was built, else what to show once the change is made. The pages are written when the line is
// done, so that only one line's keys are held at a time.
template <class KeyOf, class AtStop>
AfterChange BuildLineIndex(Program& prog, const LineBuild& b, int keyLength, int count,
                                             int stopStage, KeyOf&& keyOf, AtStop&& atStop) {
  Platform& p = prog.platform;
  DbaseKit& kit = SharedKit(prog);
  PrintAt(p, kIndexingLineAt, "Indexing " + b.title + std::string(10, ' '), kWindowTextAttr);
  int& handle = *b.handle;
  (void)kit.IndexClose(handle);  // the index on the handle is made anew: nothing of it is kept
  const int opened = kit.CreateIndexForBuilding(handle, b.name, b.title, keyLength);
  // The entry number is drawn when the screen is shown.
  int shown = 0;
  auto drawCounter = [&p](int number) {
    PrintAt(p, kIndexingCountAt, FormatNumber("Entry number: ########, ", number), kWindowTextAttr);
  };
  // An index that could not be created: its window waits for a key, so it
  // is shown after the change, before the index error that follows (a build
  // on no handle fails at its first key or its flush), with the entry
  // number drawn again over the form it leaves.
  std::optional<int> openFailure;
  if (opened != kKitOk) {
    handle = 0;
    if (opened == kKitFileNotFound) ShowOpenFailure(prog, opened);  // a note that waits for nothing
    else openFailure = opened;
  }
  auto failed = [&](AfterChange then) -> AfterChange {
    if (!openFailure) return then;
    return [status = *openFailure, number = shown, drawCounter, then](Program& q) {
      ShowOpenFailure(q, status);
      drawCounter(number);
      return then(q);
    };
  };
  LateDraw counter(p, [&] { drawCounter(shown); });
  for (int n = 1; n <= count; ++n) {
    const int status = kit.IndexAddKey(handle, keyOf(n), n);
    if (status != kKitOk) {
      atStop(n);
      counter.Now();
      return failed(IndexErrorAfterChange(prog, status));
    }
    p.screen().SetCursorVisible(false);
    shown = n;
    counter.Mark();
    // Any key is taken, so that a key typed before Esc does not hide it.
    if (IsChar(ReadKey(prog), kKeyEsc)) {
      atStop(n);
      counter.Now();
      return failed([stopStage](Program& q) { return IndexingStopped(q, stopStage); });
    }
  }
  // The pages go to disk now; a write that fails ends the build as an
  // index error does (a full disk goes on to the error trap).
  if (const int flushed = kit.IndexFlush(handle); flushed != kKitOk) {
    atStop(count);
    return failed(IndexErrorAfterChange(prog, flushed));
  }
  return {};
}

// Builds the indexes of `lines` one after the other from every entry of
// `store`, deleted entries and blank lines included, reading the entries
// once: the first line's keys go into its index as the entries are read,
// the other lines' keys into spools that their builds then read. Empty
// when every index was built; what a stop or an index error shows once the
// change is made.
AfterChange BuildLineIndexes(Program& prog, CatalogStore& store,
                                               const std::vector<LineBuild>& lines, int stopStage) {
  const int count = static_cast<int>(std::max<EntryNumber>(0, store.EntryCount()));
  const std::string dir = HostDirectoryOf(store.File().hostPath());
  std::vector<int> keyLengths;
  std::vector<KeySpool> spools;
  for (const LineBuild& b : lines) {
    keyLengths.push_back(KeyLengthFor(store.LineWidth(b.line)));
    spools.emplace_back(dir, static_cast<size_t>(keyLengths.back()));
  }
  std::string key;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int K = keyLengths[i];
    AfterChange ended;
    if (i == 0) {
      ended = BuildLineIndex(
          prog, lines[0], K, count, stopStage,
          [&](int n) -> std::string_view {
            store.ReadEntry(n);
            for (size_t j = 1; j < lines.size(); ++j) spools[j].Add(store.LineView(lines[j].line));
            const std::string_view text = store.LineView(lines[0].line);
            key.assign(text.substr(0, std::min(text.size(), static_cast<size_t>(K))));
            key.resize(static_cast<size_t>(K), ' ');
            return key;
          },
          [](int) {});
    } else {
      // The record buffer at a stop holds the entry reached, as when each
      // line read the entries itself.
      ended = BuildLineIndex(
          prog, lines[i], K, count, stopStage, [&](int) { return spools[i].Next(); },
          [&](int n) { store.ReadEntry(n); });
    }
    if (ended) return ended;
    spools[i] = KeySpool(dir, 0);  // its keys are in the index now
  }
  return {};
}

constexpr const char* kMakeNewIndexesTitle = "[ MAKE NEW INDEXES ]";

}  // namespace

CommandOutcome MakeNewIndexes(Program& prog) {
  Platform& p = prog.platform;
  IndexState& ix = prog.State<IndexState>();
  ScopedWindow window(p, prog.windows, kStandardWindow);
  PrintAt(p, kMakeNewIndexesTitleAt, kMakeNewIndexesTitle, prog.ReverseAttr());
  const std::string question = "OK to start (Y/N)? ";
  PrintAt(p, kStartQuestionAt, question, kWindowTextAttr);
  CursorAfter(p, kStartQuestionAt, question);
  if (!ConfirmStart(prog)) {
    CloseIndexes(prog);
    OpenIndexes(prog);
    return CommandOutcome::GoOn();
  }

  // The indexes are rebuilt as one change; an interruption leaves the old
  // ones. A build stopped by Esc or an index error keeps what it wrote, and
  // its warning or error handling is shown once the change is made.
  AfterChange ended;
  RunJournaled(prog.files(), prog.state.CatalogStem, [&] {
    try {
      std::vector<LineBuild> lines;
      for (int i = 1; i <= kLineCount; ++i) {
        if (!IsIndexLine(prog, i)) continue;
        ix.KeyLength[i] = KeyLengthFor(prog.store.LineWidth(i));
        lines.push_back({i, prog.format.LineTitle[static_cast<size_t>(i)], ix.IndexName[i], &ix.IndexHandle[i]});
      }
      ended = BuildLineIndexes(prog, prog.store, lines, kStageC);
    } catch (...) {
      CloseIndexes(prog);  // what the change wrote is on disk before it ends
      throw;
    }
    CloseIndexes(prog);
  });
  if (ended) return ended(prog);
  OpenIndexes(prog);
  return CommandOutcome::GoOn();
}

IndexRebuild RebuildCatalogIndexes(Program& prog, const std::string& stem, AfterRebuild after, int stopStage) {
  CatalogFormat format;
  format.OpenFormatFile(prog.files(), stem);
  format.LoadLineRules();
  CatalogStore store;
  store.OpenEntryFile(prog.files(), stem);
  std::vector<int> lines;
  for (int i = 1; i <= kLineCount; ++i)
    if (format.IsIndexedLine(i) && store.LineWidth(i) > 0) lines.push_back(i);
  // A catalog whose name holds a digit has no indexes of its own (its
  // index names would collide); it is never opened either.
  if (lines.empty() || NameHasDigit(stem)) return {};
  // The shell's indexes may be these very files: they are closed first.
  CloseIndexes(prog);
  AfterChange ended;
  // The window stays open for a stop's prompt, which EndRebuild shows once
  // the caller's change is made.
  auto window = std::make_shared<ScopedWindow>(prog.platform, prog.windows, kStandardWindow);
  {
    PrintAt(prog.platform, kMakeNewIndexesTitleAt, kMakeNewIndexesTitle, prog.ReverseAttr());
    std::vector<int> handles(lines.size(), 0);
    std::vector<LineBuild> builds;
    for (size_t k = 0; k < lines.size(); ++k)
      builds.push_back({lines[k], format.LineTitle[static_cast<size_t>(lines[k])], IndexFileName(stem, lines[k]),
                        &handles[k]});
    try {
      ended = BuildLineIndexes(prog, store, builds, stopStage);
    } catch (...) {
      // A failure is on its way already: the closes can only add to it.
      for (int& h : handles) (void)SharedKit(prog).IndexClose(h);
      throw;
    }
    CloseHandles(SharedKit(prog), handles);
  }
  if (ended) return {false, std::move(ended), std::move(window)};
  window.reset();
  if (after == AfterRebuild::kReopenShellIndexes) OpenIndexes(prog);
  return {true, {}, nullptr};
}

std::optional<CommandOutcome> EndRebuild(Program& prog, IndexRebuild& rebuild) {
  if (!rebuild.stopped) return std::nullopt;
  const CommandOutcome outcome = rebuild.stopped(prog);
  rebuild.window.reset();
  return outcome;
}

bool SwitchSortOff(CatalogFormat& format) { return format.WriteSortOff(); }

bool SwitchSortOff(Program& prog, const std::string& stem) {
  CatalogFormat format;
  format.OpenFormatFile(prog.files(), stem);
  return SwitchSortOff(format);
}

// --- Index errors -----------------------------------------------------------------

CommandOutcome IndexErrorHandling(Program& prog, int s) {
  // A write the disk refused is no index error: it goes to the error trap.
  SharedKit(prog).RaiseDiskFailure(s);
  Platform& p = prog.platform;
  ShellState& st = prog.state;
  const IndexErrorHooks& hooks = prog.modules.indexErrorHooks;
  const bool indexEnd = s == kKitEndOfSeek || s == kKitMovedPastEnd;
  if (indexEnd && hooks.presentList) {
    if (std::optional<CommandOutcome> listed = hooks.presentList(prog)) return *listed;
  }
  ScopedWindow window(p, prog.windows, kIndexErrorWindow);
  if (s == kKitWrongKeyLength) {
    PrintAt(p, kIndexErrorAt, "No indexes.  Reindex to create an index.", kWindowTextAttr);
  } else if (indexEnd) {
    PrintAt(p, kIndexErrorAt, "End of index. ", kWindowTextAttr);
  } else if (s == kKitHandleNotOpen) {
    PrintAt(p, kIndexErrorAt, "Can't find the required index.", kWindowTextAttr);
    PrintAt(p, kIndexErrorEndAt, "Try reindexing.", kWindowTextAttr);
  } else {
    PrintAt(p, kIndexErrorAt, "OLD SEARCH CRITERIA IN EFFECT -", kWindowTextAttr);
    PrintAt(p, kIndexErrorEndAt, "RESETTING (" + FormatStatus(s) + ")", kWindowTextAttr);
  }
  if (s != kKitHandleNotOpen && hooks.showTotals) hooks.showTotals(prog);
  if (st.Activity == Activity::kListing && hooks.searchContinuePrompt) return hooks.searchContinuePrompt(prog);
  const std::string prompt = "Push any key... ";
  PrintAt(p, kIndexErrorKeyAt, prompt, kWindowTextAttr);
  CursorAfter(p, kIndexErrorKeyAt, prompt);
  if (IsOutputActivity(st.Activity) && s >= kKitEndOfSeek) {
    if (hooks.presentList) {
      if (std::optional<CommandOutcome> listed = hooks.presentList(prog)) return *listed;
    }
    if (hooks.endOutput) {
      if (const CommandOutcome ended = hooks.endOutput(prog); ended.Restarts()) return ended;
    }
  }
  WaitKey(prog);
  if (prog.modules.resetRunningTotals) prog.modules.resetRunningTotals(prog);
  window.Close();
  ClearAndDrawForm(prog);
  st.Activity = Activity::kMainScreen;
  return CommandOutcome::Restart(kStageC);
}

}  // namespace zeb
