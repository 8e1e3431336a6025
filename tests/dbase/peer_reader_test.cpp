// Files exchanged with an independent dBase reader: the Perl XBase module
// (Debian package libdbd-xbase-perl: the XBase and XBase::Index modules and
// the dbf_dump tool).
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "dbase_fixture.h"

namespace zeb {
namespace {

// A status of -1 means no exit code was obtained, either because the command never started or
// because it did not exit normally. Tests that require 0 therefore fail in those cases too.
struct RunResult {
  int status = -1;
  std::string out;
};

// Runs the command through the shell and blocks until it ends. Standard error is folded into out,
// so a Perl die message shows up in the failure text, and any stray warning would break an exact
// output comparison.
RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The pipe is read to its end before pclose, which waits for the child. Closing earlier could
  // kill a child that is still writing.
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// True only if dbf_dump is on the path and both Perl modules load; && makes the status nonzero if
// either part fails.
bool PeerAvailable() {
  return RunCommand("command -v dbf_dump && perl -MXBase -MXBase::Index -e 1").status == 0;
}

// GTEST_SKIP returns from the enclosing function, so this must stand directly in the test body,
// before any work that needs the peer.
#define SKIP_WITHOUT_PEER()                                                                            \
  if (!PeerAvailable())                                                                              \
  GTEST_SKIP() << "the Perl XBase reader is not installed (Debian package libdbd-xbase-perl: "       \
                  "the XBase modules and dbf_dump)"

class PeerReaderTest : public DbaseTest {};

TEST_F(PeerReaderTest, IndexWithLongDuplicateRunsReadsInTheSameOrder) {
  SKIP_WITHOUT_PEER();
  int h = 0;
  ASSERT_EQ(kit_->IndexOpen(h, "PEER", 3, 0, "TITLE", 6, 0, 6), 0);
  // The fixed seed, with mt19937's standardised sequence, gives the same keys on every run.
  std::mt19937 rng(11);
  int record = 1;
  for (int i = 0; i < 3000; ++i) {
    std::string k = "K" + std::to_string(rng() % 40);
    k.resize(6, ' ');
    // Every third key moves to a second group that sorts before the K keys: K17 becomes D17. That
    // gives at most 80 distinct keys for 3000 entries, hence the long duplicate runs.
    if (i % 3 == 0) k[0] = 'D';
    ASSERT_EQ(kit_->IndexAddKey(h, k, record++), 0);
  }
  // Some deletions, so that pages are emptied and given back.
  std::string key;
  int found = 0;
  // Each pass moves back to the first entry and deletes exactly that key and record pair. All 400
  // deletions thus come from the low end, among the 1000 D keys.
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(kit_->IndexMove(h, key, found, -2), 0);
    ASSERT_EQ(kit_->IndexDeleteKey(h, key, found), 0);
  }
  ExpectSound(h, "built");
  std::ostringstream expected;
  int count = 0;
  // The expected text comes from our own forward walk. Any nonzero status ends it, an error
  // included, so the later count check (3000 - 400 = 2600) is what proves the walk was complete.
  for (int st = kit_->IndexMove(h, key, found, -2); st == 0; st = kit_->IndexMove(h, key, found, 1)) {
    expected << key << " " << found << "\n";
    ++count;
  }
  // The peer is a separate process that reads the file by path, so the index is closed first.
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("PEER.NDX");
  // index_dump of the same package lists an .NDX file's (absent) tags
  // instead of its keys, so the module is called directly.
  RunResult r = RunCommand(
      "perl -MXBase::Index -e '$i = XBase::Index->new(shift) or die XBase::Index->errstr; $i->prepare_select; "
      "while (my @d = $i->fetch) { print \"@d\\n\" } die $i->errstr if $i->errstr' '" +
      Host("PEER.NDX") + "'");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 500);
  EXPECT_EQ(count, 2600);
  const std::string want = expected.str();
  // Measures the common prefix instead of comparing whole strings, so a failure prints about 80
  // bytes around the first difference rather than the entire listing.
  size_t same = 0;
  while (same < want.size() && same < r.out.size() && want[same] == r.out[same]) ++same;
  EXPECT_EQ(r.out.size(), want.size());
  EXPECT_EQ(same, want.size()) << "first difference near: " << r.out.substr(same > 40 ? same - 40 : 0, 80);
}

// Built in mode 6 and closed without a move, the keys go into the file by
// the bulk load; the expected order is worked out here, not read back.
TEST_F(PeerReaderTest, BulkBuiltIndexReadsInKeyThenArrivalOrder) {
  SKIP_WITHOUT_PEER();
  int h = 0;
  ASSERT_EQ(kit_->IndexOpen(h, "BULK", 3, 0, "TITLE", 8, 0, 6), 0);
  std::mt19937 rng(23);
  std::vector<std::pair<std::string, int>> pairs;
  for (int record = 1; record <= 5000; ++record) {
    // Mostly a handful of keys, so that runs of equal keys fill many pages.
    std::string k = rng() % 10 < 8 ? "RUN" + std::to_string(rng() % 4) : "K" + std::to_string(rng() % 3000);
    k.resize(8, ' ');
    ASSERT_EQ(kit_->IndexAddKey(h, k, record), 0);
    pairs.push_back({k, record});
  }
  // All keys are still held in memory at this point, which shows that the close below is what
  // writes them through the bulk load.
  EXPECT_EQ(kit_->IndexOf(h)->gatheredCount(), 5000u);
  ASSERT_EQ(kit_->IndexClose(h), 0);
  ExpectFileSound("BULK.NDX");
  // Pairs were added in ascending record order and the sort is stable, so equal keys keep that
  // order. An unstable sort could make the expected text wrong within a run.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::ostringstream expected;
  for (const auto& [key, record] : pairs) expected << key << " " << record << "\n";
  RunResult r = RunCommand(
      "perl -MXBase::Index -e '$i = XBase::Index->new(shift) or die XBase::Index->errstr; $i->prepare_select; "
      "while (my @d = $i->fetch) { print \"@d\\n\" } die $i->errstr if $i->errstr' '" +
      Host("BULK.NDX") + "'");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 500);
  const std::string want = expected.str();
  size_t same = 0;
  while (same < want.size() && same < r.out.size() && want[same] == r.out[same]) ++same;
  EXPECT_EQ(r.out.size(), want.size());
  EXPECT_EQ(same, want.size()) << "first difference near: " << r.out.substr(same > 40 ? same - 40 : 0, 80);
}

TEST_F(PeerReaderTest, DataFileWrittenHereReadsThere) {
  SKIP_WITHOUT_PEER();
  int h = 0, f = 0;
  ASSERT_EQ(kit_->DbfOpen(h, "BOOKS", 3, 2), 0);
  ASSERT_EQ(kit_->DbfDefineField(h, f, "TITLE", "C", 12, 0), 0);
  ASSERT_EQ(kit_->DbfDefineField(h, f, "AUTHOR", "C", 8, 0), 0);
  ASSERT_EQ(kit_->DbfEndDefinition(h), 0);
  // One deletion flag byte plus 12 and 8 for the fields makes 21; the leading space marks the
  // record as not deleted.
  std::string buffer(21, ' ');
  const char* rows[][2] = {{"Dune", "Herbert"}, {"Emma", "Austen"}, {"Ulysses", "Joyce"}};
  int n = 1;
  for (auto& row : rows) {
    // The buffer is reused between rows, so each put must also blank the rest of its field: Austen
    // over Herbert would otherwise leave "Austent".
    ASSERT_EQ(kit_->DbfPutField(h, 1, "", row[0], buffer), 0);
    ASSERT_EQ(kit_->DbfPutField(h, 2, "", row[1], buffer), 0);
    ASSERT_EQ(kit_->DbfWriteRecord(h, n++, buffer), 0);
  }
  ASSERT_EQ(kit_->DbfClose(h, 1), 0);
  RunResult r = RunCommand("dbf_dump '" + Host("BOOKS.DBF") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "Dune:Herbert\nEmma:Austen\nUlysses:Joyce\n");
  // The module's last_record is a zero-based number, so 2 + 1 gives the 3 records expected at the
  // end of the line.
  r = RunCommand("perl -MXBase -e '$t = XBase->new(shift) or die XBase->errstr; print join(\",\", $t->field_names), \" \", "
          "join(\",\", map { $t->field_length($_) } $t->field_names), \" \", $t->last_record + 1, \"\\n\"' '" +
          Host("BOOKS.DBF") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "TITLE,AUTHOR 12,8 3\n");
}

TEST_F(PeerReaderTest, DataFileWrittenThereOpensHere) {
  SKIP_WITHOUT_PEER();
  // The module numbers records from 0 and the kit from 1, so the deleted record 1 here is record 2
  // in the reads below.
  RunResult r = RunCommand(
      "perl -MXBase -e '$t = XBase->create(name => shift, field_names => [\"NAME\", \"CITY\", \"AGE\"], "
      "field_types => [\"C\", \"C\", \"N\"], field_lengths => [10, 6, 3], field_decimals => [0, 0, 0]) "
      "or die XBase->errstr; $t->set_record(0, \"Alice\", \"Oslo\", 31); $t->set_record(1, \"Bob\", \"Rome\", 7); "
      "$t->delete_record(1); $t->close' '" +
      Host("PEER") + "'");  // the module adds .dbf
  ASSERT_EQ(r.status, 0) << r.out;
  int h = 0;
  ASSERT_EQ(kit_->DbfOpen(h, "PEER", 0, 0), 0);
  int format, memo, count, fields, length, date;
  ASSERT_EQ(kit_->DbfInfo(h, format, memo, count, fields, length, date), 0);
  EXPECT_EQ(format, 3);
  // Deletion only marks a record, so Bob's still counts.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(fields, 3);
  // The flag byte plus widths 10, 6 and 3.
  EXPECT_EQ(length, 20);
  std::string name, type;
  int width, decimals;
  ASSERT_EQ(kit_->DbfFieldInfo(h, 3, name, type, width, decimals), 0);
  EXPECT_EQ(name, "AGE");
  EXPECT_EQ(type, "N");
  EXPECT_EQ(width, 3);
  std::string buffer, value;
  ASSERT_EQ(kit_->DbfReadRecord(h, 1, buffer), 0);
  EXPECT_EQ(buffer[0], ' ');
  ASSERT_EQ(kit_->DbfGetField(h, 0, "NAME", value, buffer), 0);
  EXPECT_EQ(value, "Alice     ");
  ASSERT_EQ(kit_->DbfGetField(h, 3, "", value, buffer), 0);
  // Numbers are right-aligned in their field and character values left-aligned; both come back
  // with their padding.
  EXPECT_EQ(value, " 31");
  ASSERT_EQ(kit_->DbfReadRecord(h, 2, buffer), 0);
  // The deleted record is still read successfully, with its flag set and its field contents
  // intact.
  EXPECT_EQ(buffer[0], '*');
  ASSERT_EQ(kit_->DbfGetField(h, 2, "", value, buffer), 0);
  EXPECT_EQ(value, "Rome  ");
  EXPECT_EQ(kit_->DbfClose(h, 0), kKitOk);
}

}  // namespace
}  // namespace zeb
