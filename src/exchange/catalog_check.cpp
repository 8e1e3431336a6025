// zebdb's hold on a catalog it reads, and zebdb check of a catalog.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_kit.h"
#include "dbase/ndx_index.h"
#include "exchange/catalog_exchange.h"
#include "platform/ascii.h"
#include "platform/catalog_lock.h"
#include "platform/charset.h"
#include "platform/errors.h"
#include "platform/import_marker.h"
#include "platform/journal.h"
#include "store/catalog_format.h"
#include "store/catalog_naming.h"
#include "store/catalog_store.h"

namespace zeb::zebdb {

namespace {

// Takes a catalog for reading and compares its indexes with its entries. The hold waits for a
// writer, undoes a change left half done and hands back a lock the caller keeps while it reads; an
// index file name is first traced to the catalog it belongs to. The check takes that hold, opens
// the entry file and the format, then walks each indexed line's keys once and each entry once,
// using arrays indexed by entry number. Findings are printed and counted as they come, while
// failures that make the catalog unreadable are thrown as ToolError.
constexpr int kMaxListed = 10;  // entry numbers a problem lists

// Looks at the path itself without following a link, so a link to nothing still counts as
// existing. A path whose status cannot be read counts as absent, since the error code form does
// not throw.
bool PathExists(const std::string& hostPath) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(hostPath, ec));
}

bool FileExists(const FileSystem& fs, const std::string& dosName) { return PathExists(fs.HostPath(dosName)); }

std::string WaitedText() {
  // The constant is a double, and std::to_string would print it as 5.000000; the cast gives
  // "waited 5 seconds".
  return "waited " + std::to_string(static_cast<int>(kReadLockWaitSeconds)) + " seconds";
}

// A change of the catalog outlasted the read's wait (a long sort in ZEB, an
// import of the name).
[[noreturn]] void BeingChanged(const std::string& shown, const LockHolder& holder) {
  throw ToolError(kExitBadFile, shown + ": being changed by " + DescribeLockHolder(holder) + "; " + WaitedText() +
                                    " for the change to end; try again when it has");
}

// Thrown when the exclusive lock is refused. A reader can cause that as well as a writer, so the
// text says "in use" where BeingChanged speaks of a change.
[[noreturn]] void InUse(const std::string& shown, const LockHolder& holder) {
  throw ToolError(kExitBadFile, shown + ": in use by " + DescribeLockHolder(holder) + "; " + WaitedText() +
                                    " for it to let go (ZEB keeps a catalog for as long as it has it open); try "
                                    "again once it has closed it");
}

// "5, 17, 40 and 3 more"
std::string ListOf(const std::vector<long>& listed, long total) {
  // The total may exceed the numbers listed: 10 listed of 13 ends in "and 3 more".
  std::string s;
  for (size_t i = 0; i < listed.size(); ++i) s += (i ? ", " : "") + std::to_string(listed[i]);
  if (total > static_cast<long>(listed.size())) s += " and " + std::to_string(total - static_cast<long>(listed.size())) + " more";
  return s;
}

// Entry numbers of one kind of problem: the first few, and how many.
struct Numbers {
  std::vector<long> listed;
  long total = 0;
  void Add(long n) {
    // The list stops at kMaxListed but the total goes on, so a badly damaged index gives a short
    // message with a true count.
    if (static_cast<int>(listed.size()) < kMaxListed) listed.push_back(n);
    ++total;
  }
};

// A key as a message shows it: UTF-8, trailing blanks cut.
std::string ShownKey(std::string_view key) {
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.remove_suffix(1);
  return "\"" + charset::Cp437ToUtf8(key) + "\"";
}

}  // namespace

// Each round takes the shared lock, looks for a journal or import mark, and returns if there is
// neither. Otherwise it undoes the change under the exclusive lock and goes round again, because
// the read must start from a shared lock taken after the undo.
CatalogLock HoldCatalogForReading(const FileSystem& fs, const std::string& stem, const std::string& shown,
                                  const WarningSink& warn) {
  const std::string lockPath = CatalogLockPath(fs, stem);
  const std::string journal = JournalPath(fs, stem);
  const std::string mark = ImportMarkPath(fs, stem);
  // A writer may take the catalog between the undo below and the shared
  // lock taken again; each round waits for it as the first did.
  for (int round = 0; round < 3; ++round) {
    LockAttempt shared = LockCatalogWaiting(lockPath, LockMode::kShared, kReadLockWaitSeconds);
    if (shared.status == LockStatus::kBusy) BeingChanged(shown, shared.holder);
    // Looked at only after the lock attempt: before it, a running writer's own journal could be
    // mistaken for one left behind.
    const bool pending = PathExists(journal) || PathExists(mark);
    // The move is written out because a member of a local is not moved by a plain return.
    if (!pending) return std::move(shared.lock);
    if (shared.status == LockStatus::kNotLockable)
      throw ToolError(kExitBadFile, shown + ".JNL: a change to the catalog was interrupted, and it cannot be undone "
                                            "here (no lock can be taken in its directory); ZEB must open the catalog first");
    // Sharing the lock, no writer has the catalog: the journal belongs to
    // a change that was interrupted. Undone as ZEB's next opening would.
    shared.lock.Release();
    // The shared lock was given up first, as two readers upgrading at once would each wait for the
    // other. Another process may get in between, so nothing seen before this point is relied on
    // afterwards.
    LockAttempt exclusive = LockCatalogWaiting(lockPath, LockMode::kExclusive, kReadLockWaitSeconds);
    if (exclusive.status == LockStatus::kBusy) InUse(shown, exclusive.holder);
    if (exclusive.status != LockStatus::kTaken)
      throw ToolError(kExitBadFile, shown + ".JNL: a change to the catalog was interrupted, and it cannot be undone "
                                            "here; ZEB must open the catalog first");
    const ImportUndo import = UndoInterruptedImport(fs, stem);
    // The import is undone first, and if that fails the journal is left untouched. Both failures
    // then share the one message below.
    const JournalRecovery r = import == ImportUndo::kFailed ? JournalRecovery::kFailed : RecoverJournal(fs, stem);
    if (r == JournalRecovery::kFailed)
      throw ToolError(kExitBadFile, shown + ".JNL: the last change to " + shown +
                                        " was interrupted and its journal cannot be played back; ZEB must open the catalog first");
    // What ZEB would have said at its opening is said here, once: the
    // catalog may be half changed, so it is not read.
    if (r == JournalRecovery::kSetAside)
      throw ToolError(kExitBadFile, shown + ".JNL: the last change to " + shown +
                                        " was interrupted and could not be undone; its journal is set aside as " + shown +
                                        std::string(kSetAsideJournalSuffix) +
                                        "; check the catalog in ZEB and make new indexes");
    if (import == ImportUndo::kUndone)
      warn(shown + ": an import of it was interrupted and has been undone");
    else if (r == JournalRecovery::kUndone)
      warn(shown + ": the last change to " + shown + " was interrupted and has been undone");
  }
  // Reached when three rounds in a row found a change pending and none ended in a failure of its
  // own.
  throw ToolError(kExitBadFile, shown + ": the catalog keeps being changed; try again");
}

// For BOOKSX01.NDX the line is 1 and the stems tried are BOOKSX, then BOOKS, which both pad to the
// same name; BOOK would give BOOKXX01 and is passed over. The first stem with files beside the
// index is held.
CatalogLock HoldIndexFileForReading(const FileSystem& fs, const std::string& indexName, const WarningSink& warn) {
  // The index file name is the catalog's stem padded with X to 8 characters,
  // its last two the line number: the catalogs it may belong to are the
  // stems that give back the name, the longest first.
  std::string name = indexName;
  if (name.size() > 4 && (name.ends_with(".NDX") || name.ends_with(".ndx"))) name.resize(name.size() - 4);
  const size_t cut = name.find_last_of(":\\/");
  const std::string dir = cut == std::string::npos ? "" : name.substr(0, cut + 1);
  const std::string bare = name.substr(dir.size());
  if (bare.size() != 8) return {};
  const std::string digits = bare.substr(6);
  // With two digits assured, std::stoi below can neither throw nor overflow.
  if (digits.find_first_not_of("0123456789") != std::string::npos) return {};
  const int line = std::stoi(digits);
  if (line < 1 || line > kLineCount) return {};
  // The length is unsigned, but the loop ends when it reaches 0, before it could wrap.
  for (size_t len = 6; len >= 1; --len) {
    const std::string stem = dir + bare.substr(0, len);
    if (AsciiUpper(IndexFileName(stem, line)) != AsciiUpper(name)) continue;
    // A journal without its .DAT still names a catalog, so the change it belongs to is dealt with
    // by the hold.
    if (!FileExists(fs, stem + ".DAT") && !FileExists(fs, stem + ".JNL")) continue;
    return HoldCatalogForReading(fs, stem, stem, warn);
  }
  return {};
}

long CheckCatalog(const FileSystem& fs, const std::string& stem, const std::string& shown, const OutputSink& out,
                  const WarningSink& warn) {
  // Kept in a local so that the lock lasts until the return. It comes before the look for the .DAT
  // because undoing an interrupted import can remove that file.
  const CatalogLock hold = HoldCatalogForReading(fs, stem, shown, warn);
  if (!FileExists(fs, stem + ".DAT")) throw ToolError(kExitBadFile, shown + ".DAT: no such catalog");
  long problems = 0;
  auto say = [&](const std::string& line) { out(line + "\n"); };
  // Counts messages, not entries: one line naming 40 entries without keys adds 1 to the result.
  auto problem = [&](const std::string& line) {
    say(line);
    ++problems;
  };

  CatalogStore store;
  CatalogFormat format;
  try {
    store.OpenEntryFile(fs, stem);
    // Tested first because opening a missing format file would create it, and a check must leave
    // the catalog's files as they are.
    if (FileExists(fs, stem + ".SET")) {
      format.OpenFormatFile(fs, stem);
      format.LoadFormat();
    }
  } catch (const RuntimeFailure& f) {
    throw ToolError(kExitBadFile, shown + ": cannot be read: " + f.what());
  }
  const long count = static_cast<long>(std::max<EntryNumber>(0, store.EntryCount()));
  if (store.EntriesInFile() < store.EntryCount())
    problem(shown + ".DAT: holds " + std::to_string(static_cast<long>(store.EntriesInFile())) + " of the " +
            std::to_string(count) + " entries its header counts");

  const long entryFileProblems = problems;
  int indexed = 0;
  for (int line = 1; line <= kLineCount; ++line) {
    // A line of width 0 does not exist, so it is passed over even if marked as indexed.
    if (!format.IsIndexedLine(line) || store.LineWidth(line) < 1) continue;
    ++indexed;
    const std::string name = IndexFileName(stem, line);
    const std::string shownName = IndexFileName(shown, line) + ".NDX";
    // Compared again at the end of the round, to tell whether this index added a problem.
    const long problemsBefore = problems;
    if (!FileExists(fs, name + ".NDX")) {
      // With no entries there are no keys to miss, so a missing index is then no problem.
      if (count > 0) problem(shownName + ": missing; line " + std::to_string(line) + " is indexed and its " +
                             std::to_string(count) + " entries have no keys");
      continue;
    }
    // The index's own pages first: a walk of damaged pages proves nothing.
    std::vector<std::string> pageProblems;
    const int checked = CheckIndexFile(fs, name, pageProblems);
    if (checked != kKitOk) {
      problem(shownName + ": cannot be read, kit status " + std::to_string(checked));
      continue;
    }
    if (!pageProblems.empty()) {
      for (const std::string& p : pageProblems) problem(shownName + ": " + p);
      say(shownName + ": its keys were not compared with the entries");
      continue;
    }
    // The kit asks for a date function; an empty date will do, as nothing is written here.
    DbaseKit kit(fs, [] { return DbfDate{}; });
    int h = 0;
    if (const int st = kit.OpenIndex(h, name); st != kKitOk) {
      problem(shownName + ": cannot be opened, kit status " + std::to_string(st));
      continue;
    }
    const int keyLength = KeyLengthFor(store.LineWidth(line));
    // Settled before the walk: keys of another length would not match the texts built below, and
    // entry after entry would be reported for one cause.
    if (kit.IndexOf(h)->keyLength() != keyLength) {
      problem(shownName + ": its keys are " + std::to_string(kit.IndexOf(h)->keyLength()) +
              " characters long; line " + std::to_string(line) + "'s are " + std::to_string(keyLength));
      (void)kit.IndexClose(h);  // only read: closing it writes nothing
      continue;
    }
    // Each entry's keys as the index holds them: how many, and the first.
    std::vector<uint8_t> keysOf(static_cast<size_t>(count) + 1, 0);
    // Slot 0 stays unused so that entry numbers index directly. A hash stands in for the key's
    // text to keep memory small on large catalogs.
    std::vector<size_t> keyHash(static_cast<size_t>(count) + 1, 0);
    Numbers noEntry, twice, lost, stale;
    std::vector<std::string> staleTexts;
    long keys = 0;
    std::string key;
    int record = 0;
    int st = kit.IndexMove(h, key, record, IndexStep::kFirst);
    for (; st == kKitOk; st = kit.IndexMove(h, key, record, IndexStep::kNext)) {
      ++keys;
      if (record < 1 || record > count) {
        // The number is reported and skipped, since using it as an index would reach outside the
        // arrays.
        noEntry.Add(record);
        continue;
      }
      uint8_t& seen = keysOf[static_cast<size_t>(record)];
      if (seen == 0) keyHash[static_cast<size_t>(record)] = std::hash<std::string_view>{}(key);
      // Tested for exactly 1, so an entry with three keys is listed once: the first key stores the
      // hash, the second adds the number, the third only counts.
      if (seen == 1) twice.Add(record);
      // Stops at 255, as wrapping to 0 would make an entry with many keys look like one with none.
      if (seen < 255) ++seen;
    }
    (void)kit.IndexClose(h);  // only read: closing it writes nothing
    // Moving past the last key is the normal end. After any other status the arrays are only
    // partly filled, and entries not yet reached would wrongly be called lost.
    if (st != kKitMovedPastEnd) {
      problem(shownName + ": the walk of its keys stopped, kit status " + std::to_string(st));
      continue;
    }
    try {
      for (long e = 1; e <= count; ++e) {
        if (keysOf[static_cast<size_t>(e)] == 0) {
          lost.Add(e);
          continue;
        }
        // Loads the record buffer that LineKey then reads, so the two calls must stay in this
        // order.
        store.ReadEntry(e);
        const std::string expected = LineKey(store, line, keyLength);
        if (std::hash<std::string_view>{}(expected) != keyHash[static_cast<size_t>(e)]) {
          // Uses the same limit as Numbers::Add and runs before it, so staleTexts[i] always
          // belongs to stale.listed[i].
          if (static_cast<int>(stale.listed.size()) < kMaxListed) staleTexts.push_back(ShownKey(expected));
          stale.Add(e);
        }
      }
    } catch (const RuntimeFailure& f) {
      // An unreadable entry ends the whole check, unlike a bad index, after which the next line's
      // is still looked at.
      throw ToolError(kExitBadFile, shown + ".DAT: cannot be read: " + f.what());
    }
    if (lost.total > 0)
      problem(shownName + ": " + std::to_string(lost.total) + (lost.total == 1 ? " entry has" : " entries have") +
              " no key: " + ListOf(lost.listed, lost.total));
    if (twice.total > 0)
      problem(shownName + ": " + std::to_string(twice.total) + (twice.total == 1 ? " entry has" : " entries have") +
              " more than one key: " + ListOf(twice.listed, twice.total));
    if (noEntry.total > 0)
      problem(shownName + ": " + std::to_string(noEntry.total) + (noEntry.total == 1 ? " key names" : " keys name") +
              " no entry of the " + std::to_string(count) + ": " + ListOf(noEntry.listed, noEntry.total));
    // ListOf is not used here because each number carries the text its line now reads.
    if (stale.total > 0) {
      std::string list;
      for (size_t i = 0; i < stale.listed.size(); ++i)
        list += (i ? ", " : "") + std::to_string(stale.listed[i]) + " (line " + std::to_string(line) + " reads " +
                staleTexts[i] + ")";
      if (stale.total > static_cast<long>(stale.listed.size()))
        list += " and " + std::to_string(stale.total - static_cast<long>(stale.listed.size())) + " more";
      problem(shownName + ": " + std::to_string(stale.total) + (stale.total == 1 ? " entry's key is" : " entries' keys are") +
              " not its line's text: " + list);
    }
    // With none lost, doubled or outside the entries, the number of keys walked equals the entry
    // count, which bears out "one for each entry".
    if (problems == problemsBefore)
      say(shownName + ": sound, " + std::to_string(keys) + (keys == 1 ? " key" : " keys") + ", one for each entry");
  }
  if (indexed == 0) say(shown + ": no line is indexed");
  if (problems > entryFileProblems) say(shown + ": make new indexes in ZEB (Utilities) to build the indexes again from the entries");
  else say(shown + ": sound");
  return problems;
}

}  // namespace zeb::zebdb
