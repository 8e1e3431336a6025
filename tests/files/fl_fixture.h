// Helpers for the FL screens' headless tests.
#pragma once

#include <string>
#include <vector>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// Runs FileUtility with a mode on a fresh program whose colour table is that
// of a colour display with a mouse.
void RunFileUtility(HeadlessSession& s, int mode);

// The settings file's current-catalog record: name (trailing blanks
// dropped) and marker.
std::string StoredCatalogName(const TempDir& dir);
int StoredCatalogMarker(const TempDir& dir);

// An entry file holding only a header: the count (Real4 bytes as given),
// the widths and the record length, padded to 54 bytes.
std::string EntryHeader(const std::string& countBytes, const std::vector<int>& widths, int recordLength);

// Int16 at a byte offset of a file's bytes.
int Int16At(const std::string& bytes, size_t offset);

// The rows of the screen that contain `text`, or 0.
int RowWith(HeadlessSession& s, const std::string& text);

}  // namespace zeb::test
