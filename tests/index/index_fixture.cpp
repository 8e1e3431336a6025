/*
 * Builds database indexes, reads them back, and decodes the sort chain and format records straight
 * from the stored files. The index helpers open a kit of their own on the session's files and
 * close it before returning, so they can run before or after a program run. ReadChain takes the
 * raw links, and WalkChain turns them into an order.
 */
#include "index/index_fixture.h"

#include <gtest/gtest.h>

#include "app/router.h"
#include "dbase/dbase_kit.h"
#include "entry/entry.h"
#include "index/index.h"
#include "macro/macros.h"
#include "shell/main_screen.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb::test {

namespace {

DbfDate Today() { return DbfDate{1995, 1, 1}; }

}  // namespace

IndexPairs ReadIndex(HeadlessSession& s, const std::string& name, int* status) {
  DbaseKit kit(s.platform().files(), Today);
  int h = 0;
  // The open status reaches the caller before the early return, so a failed open gives an empty
  // list and its cause.
  const int opened = kit.IndexOpen(h, name, 3, 0, "X", 1, 0, 0);
  if (status) *status = opened;
  IndexPairs out;
  if (opened != 0) return out;
  std::string key;
  int record = 0;
  int st = kit.IndexMove(h, key, record, -2);
  // Any nonzero status ends the walk, so an index without entries gives an empty list.
  while (st == 0) {
    out.emplace_back(key, record);
    st = kit.IndexMove(h, key, record, 1);
  }
  EXPECT_EQ(kit.IndexClose(h), kKitOk);
  return out;
}

void BuildIndex(HeadlessSession& s, const std::string& name, int keyLength, const IndexPairs& pairs) {
  DbaseKit kit(s.platform().files(), Today);
  int h = 0;
  ASSERT_EQ(kit.IndexOpen(h, name, 3, 0, "LINE", keyLength, 0, 2), 0);
  for (const auto& [key, record] : pairs) ASSERT_EQ(kit.IndexAddKey(h, key, record), 0);
  EXPECT_EQ(kit.IndexClose(h), kKitOk);
}

int RunSortModule(Program& prog) {
  const CommandOutcome started = SortModule(prog, 7, 0);
  if (started.Restarts()) return started.RestartStage();
  return MainLoop(prog);
}

void RunIndexShell(HeadlessSession& s, Program** program) {
  RunEntryShell(s, program, [](Modules& m) { InstallIndexModules(m); });
}

StoredChain ReadChain(const TempDir& dir, int count) {
  StoredChain c;
  const std::string set = dir.Read("BOOKS.SET");
  // Format records are 16 bytes and numbered from 1, so record 26 starts at byte 400: flag at 400,
  // last at 404, first at 408.
  const size_t at = 25 * 16;
  c.flag = Real4Value(set, at);
  c.last = Real4Value(set, at + 4);
  c.first = Real4Value(set, at + 8);
  for (int n = 1; n <= count; ++n) {
    const StoredEntry e = ReadStored(dir, n);
    c.links.emplace_back(e.next, e.previous);
  }
  return c;
}

std::vector<int> WalkChain(const StoredChain& c) {
  std::vector<int> order;
  int n = static_cast<int>(c.first);
  // The step limit ends a looping chain: with two entries linking 1 to 2 and 2 to 1, the result is
  // 1, 2, 1, longer than the catalog.
  for (size_t steps = 0; steps <= c.links.size() && n >= 1 && static_cast<size_t>(n) <= c.links.size(); ++steps) {
    order.push_back(n);
    const int next = static_cast<int>(c.links[static_cast<size_t>(n - 1)].first);
    if (next == n) break;
    n = next;
  }
  return order;
}

std::pair<std::string, int> FormatText(const TempDir& dir, int r) {
  const std::string set = dir.Read("BOOKS.SET");
  const size_t at = static_cast<size_t>(r - 1) * 16;
  if (set.size() < at + 16) return {"", 0};
  // The code is a signed 16-bit number, low byte first: bytes FE FF give -2.
  const int code = static_cast<int16_t>(static_cast<uint8_t>(set[at + 14]) | (static_cast<uint8_t>(set[at + 15]) << 8));
  return {set.substr(at, 14), code};
}

}  // namespace zeb::test
