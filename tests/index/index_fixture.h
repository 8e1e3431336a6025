// Helpers for the index tests: index contents read back through a kit of
// their own, indexes built ahead of a run, and programs on a session.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_fixture.h"
#include "shell/program.h"
#include "support/catalog_program.h"
#include "support/session.h"

namespace zeb::test {

using IndexPairs = std::vector<std::pair<std::string, int>>;

// Every key and entry number of an index file in index order (IndexMove
// walks from the first entry); `status` is the open status.
IndexPairs ReadIndex(HeadlessSession& s, const std::string& name, int* status = nullptr);
// Writes an index file with these pairs (key length = the keys' length).
void BuildIndex(HeadlessSession& s, const std::string& name, int keyLength, const IndexPairs& pairs);

// The sort module in colours 7 on 0, driven by the shell's key loop as from
// its menu item until it ends: the stage the set-up then starts from.
int RunSortModule(Program& prog);

// Runs the whole shell with the entry form and the index modules installed.
void RunIndexShell(HeadlessSession& s, Program** program = nullptr);

// The sort chain as stored: record 26's flag, last and first, and each
// entry's next and previous links.
struct StoredChain {
  double flag = 0, last = 0, first = 0;
  std::vector<std::pair<double, double>> links;  // [n - 1] = next, previous of entry n
};
StoredChain ReadChain(const TempDir& dir, int count);
// The entries along the chain from record 26's first by the next links
// (stops at an entry linking to itself, or after count + 1 steps).
std::vector<int> WalkChain(const StoredChain& c);

// The text and code of a format record of BOOKS.SET.
std::pair<std::string, int> FormatText(const TempDir& dir, int r);

}  // namespace zeb::test
