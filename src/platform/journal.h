// The rollback journal: every change to a catalog's files is whole.
//
// An operation that changes a catalog (saving an entry with its index keys,
// a memo save, a sort, making indexes, a copy into it, ...) runs inside a
// JournalTransaction named after the catalog. While one is open, the file
// layer (HostFile) tells the journal before it first changes any file, and
// the journal saves what a rollback needs before the change may go ahead:
//
//  - a file that did not exist: that it did not (a rollback deletes it);
//  - a file that existed: its length (a rollback cuts it back to that), and
//    the original bytes of each region the first time a write reaches it,
//    in chunks of 64 KiB (the chunks saved at once double with each save of
//    the same file, so a whole-file pass costs a few syncs, not thousands);
//  - a file about to be replaced (created anew over an existing one) or
//    deleted: it is renamed aside to "<name>~jnl" beside it instead, which a
//    rollback renames back and a commit deletes. The directory is synced
//    after the rename, before the replacement is created: a power cut can
//    keep a directory's changes in any order, and one that kept the new
//    file without the rename would leave no original to restore.
//
// Who owns the journal: each FileSystem (platform/files.h) owns one
// `Journal`, made with it; the program's is its Platform's, zebdb makes one
// FileSystem for the catalog directory it works in. A HostFile opened
// through a FileSystem keeps a share of that journal, so the file layer's
// hooks (before an open, a write, a cut, a delete or a rename) reach the
// journal of the transaction open on those files through the files
// themselves; a file opened by host path alone (the printer, the help file)
// has none and is never journaled. Nothing of the journal is process-wide:
// two FileSystems in one process have two journals.
//
// One transaction is open at a time per journal. A transaction opened inside
// an open one for the same catalog only nests: the outer one covers the
// changes and its commit makes them durable. One for another catalog inside
// it is an error of the program (an assert in debug builds, a failure 75 of
// the operation otherwise): its changes would not be whole on their own.
//
// Leaving the program inside a transaction (EndProgram, or any exception
// that is not a RuntimeFailure) undoes the change as a failure does: only a
// body that returns commits. And no key is waited for while a transaction is
// open (Platform's key waits assert it): a prompt goes before or after the
// change, so that the catalog's change lock is never held while the user
// thinks. The one exception is a JournalPause: a question whose answer
// decides whether the change goes on at all (the sort's and the copy's
// "cancel?" after F9 or Esc part-way).
//
// While a transaction is open (and while a journal is played back) it holds
// the catalog's change lock (platform/catalog_lock.h), waiting up to 10
// seconds for readers of the moment (zebdb export, check) to finish: a
// reader never sees a change half made.
//
// A transaction changes only its own catalog's files (platform/
// catalog_names.h: stem.DAT .SET .MEM .MCR and its indexes, in the stem's
// directory); touching any other file is a failure (75) of the operation.
//
// Each addition to the journal is written and fdatasync'ed before the change
// it covers; the directory is synced when the journal is created (it is
// created exclusively: a journal found at the start of a transaction is an
// earlier interruption's, played back first). A file
// closed inside the transaction starts its write-back then. Commit syncs
// every file touched and their directories, side by side, then deletes the
// journal: its deletion is the moment the operation becomes durable; once
// the directory is synced after it, the files renamed aside go. A journal found
// at the next open of the catalog belongs to an interrupted operation and is
// played back: the files are exactly as before it. With no journal in the
// directory (neither a .JNL nor a .JNL.BAD), "~jnl" files there are originals
// a commit was stopped before deleting, and the open deletes them. A
// failure (a RuntimeFailure) inside a transaction plays the journal back at
// once; handles opened before that write nothing more to the restored files,
// since what they still hold belongs to the undone change.
//
// The journal file (stem + ".JNL" beside the catalog's entry file; for BOOKS:
// BOOKS.JNL). Numbers are little-endian.
//
// Header (24 bytes):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       8     magic "ZEBJNL", 26, 1
//   8       8     nonce: a random number of this journal, seeding every checksum
//   16      4     version, 2
//   20      4     checksum of bytes 0-19 (low 32 bits of the journal hash, seed 0)
//
// Records follow the header, each as soon as it is needed:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     type: 1 file, 2 image, 3 moved aside
//   4       4     file number (1, 2, ... in the order files were first touched)
//   8       8     type 1: original length, or 2^64 - 1 for a file that did not exist
//                 type 2: offset of the image in the file
//                 type 3: 0
//   16      4     P, bytes of payload
//   20      P     type 1: the file's name in the catalog's directory (the
//                 journal's), as the host spells it: "BOOKS.DAT";
//                 type 2: the original bytes;
//                 type 3: the name the file was renamed to: its name + "~jnl"
//   20 + P  8     checksum: journal hash, seeded with the nonce, of bytes 0 .. 19 + P
//
// The journal hash of bytes seeded with S: h = S xor 0x9E3779B97F4A7C15; for
// each whole 8-byte little-endian word w, h = (h xor w) * 0x100000001B3 then
// h = h xor (h >> 29); for each byte b left, h = (h xor b) * 0x100000001B3
// (all modulo 2^64); the hash is h xor (h >> 32).
//
// Playback reads records up to the first one that is short or whose checksum
// fails (a torn tail written after the last sync: the change it would have
// covered never happened). It renames moved files back, writes every image,
// cuts each file that existed to its original length and deletes each file
// that did not exist, syncs them, then deletes the journal. A journal without
// one whole file record changed nothing and is deleted unread, and so is a
// file too short for a header or without the magic (not a journal).
//
// A journal is trusted with nothing outside its catalog. It is damaged, and
// nothing of it is played back, when it is not a regular file (a symbolic
// link, a FIFO, a directory: it is never followed or opened for a wait), its
// whole header names a version other than 1 or 2, or a whole record is
// inconsistent: a name that is not one of the catalog's own files (a
// directory in it, "..", another catalog's file, QUILSTON.SET), an aside
// name other than the file's own + "~jnl", a length above kMaxFileBytes, an
// image reaching past its file's original length, a number used twice or
// never declared, an unknown type. A damaged journal, or one whose playback
// fails, is set aside as stem + ".JNL.BAD" (BOOKS.JNL.BAD) when the catalog
// is opened, which says so once; the catalog then opens as it stands.
//
// Version 1, written by earlier builds, held absolute host paths in type 1
// and 3 records. It is played back only when every path lies in the
// catalog's own directory (the same directory, however reached) and names
// one of its own files; else it is damaged. (A copied folder thus never
// plays a journal back onto the folder it was copied from.)
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zeb {

class FileSystem;

// What opening a catalog found of its journal.
enum class JournalRecovery {
  kNone,         // no journal
  kDiscarded,    // a journal torn before anything was changed: deleted
  kUndone,       // an interrupted change was undone
  kSetAside,     // a damaged journal, or one that could not be played back:
                 // renamed to stem + kSetAsideJournalSuffix, nothing undone
  kFailed,       // a journal that could not be played back nor set aside (it stays)
};

// The journal of the files of one FileSystem: the open transaction's state,
// the paths an in-process playback restored (with their undo count), and the
// directories already looked through for originals a stopped commit left.
class Journal {
 public:
  Journal();
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The file layer's hooks, called before a change; outside a transaction
  // they do nothing.
  // A transaction is open.
  [[nodiscard]] bool Active() const;
  // Before an open that may create `path` (or, with `truncate`, replace it).
  void BeforeOpen(const std::string& path, bool truncate);
  // Before a write of [offset, offset + length) or a cut to `offset` (length 0).
  void BeforeWrite(const std::string& path, uint64_t offset, uint64_t length);
  // Before `path` is deleted or renamed away. With `moveAside`, the journal
  // renames it aside itself and returns true (the caller's delete is done).
  [[nodiscard]] bool BeforeRemove(const std::string& path, bool moveAside);
  // The current undo count; a handle opened at `generation` may not write to
  // `path` when the journal restored it since.
  [[nodiscard]] uint64_t Generation() const;
  [[nodiscard]] bool Stale(const std::string& path, uint64_t generation) const;
  // Whether a key may be waited for now: no transaction is open, or the
  // open one is paused on a JournalPause.
  [[nodiscard]] bool KeyWaitAllowed() const;

  struct State;

 private:
  friend class JournalTransaction;
  friend class JournalPause;
  friend JournalRecovery RecoverJournal(const FileSystem& fs, std::string_view stem);
  std::unique_ptr<State> s_;
};

class JournalTransaction {
 public:
  // Opens a transaction for the catalog `stem` (its journal is stem + ".JNL")
  // in the journal of `fs`. Inside an open transaction for the same catalog
  // this only nests; inside one for another catalog it is an error (an
  // assert, else a RuntimeFailure 75).
  JournalTransaction(const FileSystem& fs, std::string_view stem);
  // Without Commit(): plays the journal back (the changes are undone).
  ~JournalTransaction();
  JournalTransaction(const JournalTransaction&) = delete;
  JournalTransaction& operator=(const JournalTransaction&) = delete;

  // Makes the changes durable and deletes the journal. Raises a
  // RuntimeFailure (61 disk full, 57 device I/O) when a sync fails; the
  // destructor then plays the journal back.
  void Commit();

 private:
  Journal& journal_;
  bool outer_ = false;
  bool done_ = false;
};

// A question that stops a change part-way when the user says so ("Do you
// want to quit (Y/N)?" after Esc during a copy, the sort's F9 pauses): its
// answer decides whether the change goes on, so it is asked inside the
// change, which stays open with its lock held. While one lives, a key may
// be waited for.
class JournalPause {
 public:
  explicit JournalPause(const FileSystem& fs);
  ~JournalPause();
  JournalPause(const JournalPause&) = delete;
  JournalPause& operator=(const JournalPause&) = delete;

 private:
  Journal& journal_;
};

// Runs `body` as one whole change of the catalog `stem`: a body that returns
// commits it (the program's own ways of leaving a screen part-way, Esc or a
// stopped rebuild, return and keep what was done, as they always have).
// Anything raised out of it undoes it: a failure (RuntimeFailure) and the
// end of the program (EndProgram) alike.
template <class Body>
void RunJournaled(const FileSystem& fs, std::string_view stem, Body&& body) {
  JournalTransaction tx(fs, stem);
  body();
  tx.Commit();
}

// What a journal that cannot be played back is set aside as: BOOKS.JNL.BAD.
inline constexpr std::string_view kSetAsideJournalSuffix = ".JNL.BAD";

// The largest a catalog's file can be: 2^24 entries (the largest count a
// Real4 holds exactly) of 1361 bytes, or as many memos of 1420 bytes, are
// under 24 GB; an index of them is smaller. A journal naming a longer file
// is damaged.
inline constexpr uint64_t kMaxFileBytes = uint64_t{1} << 35;

// Plays back the journal of `stem` when there is one; sets a damaged one
// aside.
[[nodiscard]] JournalRecovery RecoverJournal(const FileSystem& fs, std::string_view stem);

// The host path of a catalog's journal.
std::string JournalPath(const FileSystem& fs, std::string_view stem);

// The journal's encoding, for its writer and for tests that craft journals:
// a header of `version` with `nonce`, and a record as laid out above.
std::string EncodeJournalHeader(uint64_t nonce, uint32_t version);
std::string EncodeJournalRecord(uint64_t nonce, uint32_t type, uint32_t number, uint64_t value,
                                std::string_view payload);

// The crash tests' kill points, counted over the whole process (a kill
// stops the process, whichever FileSystem writes): the file layer and the
// journal count each write, delete and rename before it is made.
namespace crash_point {
// Stops the program (as a kill would) before the N-th write when the
// environment variable ZEB_CRASH_AT_WRITE is N.
void CountWrite();
// The same from a test, stopping with `signal` (SIGKILL unless given): 0
// switches it off; the count starts again.
void SetCrashAtWrite(long n, int signal = SIGKILL);
// Writes counted since the start or the last SetCrashAtWrite.
long WritesCounted();
}  // namespace crash_point

}  // namespace zeb
