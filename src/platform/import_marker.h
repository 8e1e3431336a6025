// The mark of an import in progress: a new catalog made from outside (zebdb
// import) is one journaled change of that catalog, and this mark says that
// the change makes the catalog rather than changing one that exists.
//
// A change of an existing catalog that is interrupted is undone when the
// catalog is next opened. A catalog an interrupted import was making may
// never be opened: its entry file may not exist yet, so no catalog list
// shows it. The mark lets the next run of either program find it and undo
// it (play its journal back, which deletes every file the import made).
//
// The mark is an empty file beside the catalog's entry file, named after it:
// the entry file's host stem with ".IMPORTING" (NEWBOOKS.IMPORTING). That is
// no 8.3 name, so no directory search of the program lists it. Its life:
//
//   1. the importer holds the new catalog's lock exclusively;
//   2. it undoes what an earlier interrupted import of the name left;
//   3. it creates the mark and syncs the directory, before the journal
//      exists (so a journal of an import is never on disk without its mark);
//   4. it writes the catalog's files inside a journaled change and commits
//      it (the files are then on disk: the import is done);
//   5. it deletes the mark.
//
// Whoever finds a mark while holding the catalog's lock exclusively (no
// import of it is running) plays back the catalog's journal, if there is
// one, and deletes the mark: a journal means the import had not committed
// (its files go), none means it had not begun or had committed (nothing to
// undo).
#pragma once

#include <string>
#include <string_view>

namespace zeb {

class FileSystem;

// The host path of the mark of an import of the catalog `stem`.
std::string ImportMarkPath(const FileSystem& fs, std::string_view stem);

// Creates the mark of an import of `stem` and syncs its directory. Raises a
// RuntimeFailure with the DOS error when it cannot.
void MarkImportBegun(const FileSystem& fs, std::string_view stem);

// Deletes the mark once the import has committed or been undone; a mark
// that cannot be deleted stays for the next run, which deletes it.
void MarkImportEnded(const FileSystem& fs, std::string_view stem) noexcept;

// What an undo of an interrupted import found.
enum class ImportUndo {
  kNone,    // no mark: no import of the catalog was interrupted
  kUndone,  // a mark: the import's files (if any) were deleted, the mark too
  kFailed,  // a mark whose journal could not be played back: both stay
};

// Undoes an interrupted import of `stem`. The caller holds the catalog's
// lock exclusively (no import of it is running).
[[nodiscard]] ImportUndo UndoInterruptedImport(const FileSystem& fs, std::string_view stem);

// Undoes every interrupted import in the directory of the catalog `stem`
// (the catalog being opened): each mark there whose catalog's lock can be
// taken exclusively at once, so that no import of it is running. Marks with
// names that are not ASCII are left to the next import or export of their
// own name. Nothing is raised: what cannot be undone stays for a later run.
void UndoInterruptedImports(const FileSystem& fs, std::string_view stem) noexcept;

}  // namespace zeb
