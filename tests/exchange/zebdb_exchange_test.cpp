// zebdb export and import: catalogs to CSV, TSV and JSON and back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase_fixture.h"
#include "exchange/catalog_exchange.h"
#include "exchange/table_input.h"
#include "platform/charset.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"
#include "store/memo_file.h"

namespace zeb {
namespace {

using zebdb::ExportFormat;
using zebdb::ExportOptions;
using zebdb::ExportOrder;
using zebdb::ImportEncoding;
using zebdb::ImportOptions;
using zebdb::ToolError;

// A catalog to build for a test.
struct Line {
  // Lines are numbered from 1 to kLineCount. MakeCatalog gives a line that no Line names a blank
  // title, the plain code and width 0, and a line of width 0 has no column in an export.
  int line;
  std::string title;  // CP437
  int width;
  int code = kCodePlain;
};
struct Entry {
  int status = kStatusSaved;
  // Lines left out of the map keep what ClearRecord leaves in the record, so a test names just the
  // texts it cares about.
  std::map<int, std::string> text;  // line -> CP437 text
  std::vector<std::string> memo;    // lines, CP437; empty: no memo
  // 0 in both links leaves the entry outside any sort chain. SetSortChain fills them in
  // afterwards.
  double next = 0, previous = 0;
};

// What a catalog holds, read back through the store.
struct ReadBack {
  // The arrays have one element more than there are lines, so a line number is the index. Element
  // 0 stays unused.
  std::array<int, kLineCount + 1> widths{};
  std::array<std::string, kLineCount + 1> titles;
  std::array<int, kLineCount + 1> codes{};
  double count = 0;
  std::vector<int> status;                        // per entry 1..count
  // Holds just the lines whose width is above 0. Asking at() for a line the catalog lacks throws
  // and so fails the test, instead of comparing with an empty text.
  std::vector<std::map<int, std::string>> lines;  // per entry, as stored (padded)
  std::vector<MemoLines> memos;                   // per entry; blank when none
  std::vector<double> memoRefs;
};

class ZebdbTest : public DbaseTest {
 protected:
  // Builds a catalog through the store's own classes: the format records, then the header with the
  // line widths, then the entries, then the count. The header has to be in the .DAT before the
  // store opens it, because the store takes its line widths from that file.
  void MakeCatalog(const std::string& stem, const std::vector<Line>& lines, const std::vector<Entry>& entries) {
    CatalogFormat format;
    format.OpenFormatFile(*fs_, stem);
    std::array<int, kLineCount + 1> widths{};
    for (int i = 1; i <= kLineCount; ++i) {
      // Each record starts from a fresh FormatRecord, so nothing of the line before it carries
      // over when line i is not among `lines`.
      format.Record() = FormatRecord();
      format.Record().SetText("");
      format.Record().SetCode(kCodePlain);
      for (const Line& l : lines) {
        if (l.line != i) continue;
        format.Record().SetText(l.title);
        format.Record().SetCode(l.code);
        widths[static_cast<size_t>(i)] = l.width;
      }
      format.WriteFormatRecord(i);
    }
    int sum = 0;
    for (int w : widths) sum += w;
    {
      // The block ends the header's RecordFile before CatalogStore opens the same .DAT, so the two
      // objects never hold the file at the same time.
      RecordFile header;
      header.Open(*fs_, stem + ".DAT", kHeaderOpenLength);
      std::array<uint8_t, kHeaderOpenLength> bytes{};
      // The record length is 17 more than the widths together, but at least 54. One line of width
      // 5 gives 22, which is raised to 54; widths of 20, 10, 8, 12, 16 and 5 add up to 71 and give
      // 88.
      EncodeHeaderLayout(widths, std::max(17 + sum, 54), bytes.data());
      header.Write(1, bytes.data());
    }
    CatalogStore store;
    store.OpenEntryFile(*fs_, stem);
    MemoFile memo;
    bool memoOpen = false;
    double nextMemo = 1;
    for (size_t k = 0; k < entries.size(); ++k) {
      const Entry& e = entries[k];
      // One store object serves all entries, so the record is cleared first. Otherwise a text or
      // memo number of the entry before would be written again for an entry that sets none.
      store.ClearRecord();
      store.SetStatus(e.status);
      for (const auto& [line, text] : e.text) store.SetLineText(line, text);
      store.SetNext(e.next);
      store.SetPrevious(e.previous);
      // The memo file is opened at the first entry that has a memo, so a catalog without memos
      // goes without this step altogether. Tests that compare directory listings or look for a
      // memo column depend on the difference.
      if (!e.memo.empty()) {
        if (!memoOpen) memo.OpenMemoFile(*fs_, stem + ".MEM");
        memoOpen = true;
        MemoLines m;
        // A memo has a fixed number of lines. Missing ones are filled with empty text, and lines
        // in `e.memo` beyond that number are dropped without notice.
        for (size_t i = 0; i < m.size(); ++i) m[i] = i < e.memo.size() ? e.memo[i] : "";
        memo.WriteMemo(nextMemo, m);
        // Memo numbers start at 1 and rise by one for each memo, not for each entry. 0 in the
        // record means no memo, which is why Read takes a number above 0.5 as a reference.
        store.SetMemo(nextMemo);
        nextMemo += 1;
      }
      store.WriteEntry(static_cast<double>(k + 1));
    }
    // The count is written once, after the last entry. Entries that are deleted or empty count
    // too, since the count is the highest entry number and not the number of saved entries.
    store.WriteCount(static_cast<double>(entries.size()));
  }

  // The sort chain in force through `order` (entry numbers).
  void SetSortChain(const std::string& stem, const std::vector<int>& order) {
    // Links the entries in `order` both ways and then records the chain's two ends in the format
    // file. An end points to itself: for {2, 3, 4, 1}, entry 2 gets previous 2 and next 3, and
    // entry 1 gets previous 4 and next 1. `order` must not be empty, because front() and back()
    // are taken. Entries not listed keep the links they had.
    CatalogStore store;
    store.OpenEntryFile(*fs_, stem);
    for (size_t k = 0; k < order.size(); ++k) {
      store.ReadEntry(order[k]);
      store.SetNext(k + 1 < order.size() ? order[k + 1] : order[k]);
      store.SetPrevious(k > 0 ? order[k - 1] : order[k]);
      store.WriteEntry(order[k]);
    }
    CatalogFormat format;
    format.OpenFormatFile(*fs_, stem);
    // The format is loaded before the sort fields are set, so that the values assigned below are
    // the ones in the object when WriteSortState runs.
    format.LoadFormat();
    format.SortFlag = 1;
    format.SortFirst = order.front();
    format.SortLast = order.back();
    format.WriteSortState();
  }

  // Reads the catalog back with the store and format classes and not with the exporter, so an
  // import test does not depend on the export being right. Texts and titles come padded, as they
  // are stored, and many expectations therefore end in blanks.
  ReadBack Read(const std::string& stem) {
    ReadBack r;
    CatalogFormat format;
    format.OpenFormatFile(*fs_, stem);
    format.LoadFormat();
    CatalogStore store;
    store.OpenEntryFile(*fs_, stem);
    MemoFile memo;
    // The file's existence is checked first, so reading back a catalog that has no memos does not
    // open a memo file for it.
    if (std::filesystem::exists(Host(stem + ".MEM"))) memo.OpenMemoFile(*fs_, stem + ".MEM");
    for (int i = 1; i <= kLineCount; ++i) {
      r.widths[static_cast<size_t>(i)] = store.LineWidth(i);
      r.titles[static_cast<size_t>(i)] = format.LineTitle[static_cast<size_t>(i)];
      r.codes[static_cast<size_t>(i)] = format.LineCode[static_cast<size_t>(i)];
    }
    r.count = store.EntryCount();
    // Entry numbers are doubles in the store's interface. Whole numbers of this size are exact in
    // a double, so counting up by 1 reaches the count exactly and the last entry is included.
    for (double n = 1; n <= r.count; ++n) {
      store.ReadEntry(n);
      r.status.push_back(store.StatusValue());
      std::map<int, std::string> lines;
      for (int i = 1; i <= kLineCount; ++i)
        if (store.LineWidth(i) > 0) lines[i] = store.LineText(i);
      r.lines.push_back(lines);
      r.memoRefs.push_back(store.Memo());
      MemoLines m;
      // An entry without a memo gets lines of blanks at full width, the same shape a stored memo
      // has, so tests can compare and trim both alike.
      m.fill(std::string(kMemoLineWidth, ' '));
      if (store.Memo() > 0.5) m = memo.ReadMemo(store.Memo());
      r.memos.push_back(m);
    }
    return r;
  }

  // Collects the pieces the exporter hands out into one string, in the order they arrive. The stem
  // serves both as the catalog to open and as the name shown in messages. Warnings are dropped
  // when no list is given, so a test that cares about them has to pass one.
  std::string Export(const std::string& stem, ExportOptions options = {}, std::vector<std::string>* warnings = nullptr) {
    std::string out;
    zebdb::ExportCatalog(
        *fs_, stem, stem, options, [&](std::string_view piece) { out.append(piece); },
        [&](const std::string& w) {
          if (warnings) warnings->push_back(w);
        });
    return out;
  }

  // Binary mode keeps CR LF and lone LF exactly as the test wrote them, and an earlier file of the
  // same name is replaced.
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string ReadText(const std::string& name) {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Imports `csv` (the file's text) as catalog `stem`.
  zebdb::ImportResult Import(const std::string& csv, const std::string& stem, bool header = true,
                             std::vector<std::string>* warnings = nullptr,
                             ImportEncoding encoding = ImportEncoding::kUtf8,
                             zebdb::ImportCharset charset = zebdb::ImportCharset::kCp437) {
    // The text always goes to IN.CSV in the test directory. That is why messages begin with
    // "IN.CSV:" and why directory listings after an import contain this file. The charset defaults
    // to CP437 here, so a letter CP437 lacks is folded with a warning; a test of the automatic
    // choice has to ask for it.
    WriteText("IN.CSV", csv);
    ImportOptions options;
    options.header = header;
    options.encoding = encoding;
    options.charset = charset;
    const zebdb::CatalogLocation target = zebdb::NewCatalogLocation(stem, dir_);
    return zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", target, options, [&](const std::string& w) {
      if (warnings) warnings->push_back(w);
    });
  }

  // The message of the ToolError an import raises, or "" when it succeeds.
  std::string ImportError(const std::string& csv, const std::string& stem, bool header = true, int* status = nullptr) {
    // Catches ToolError alone. Any other exception passes through and fails the test. `status` is
    // set just when an error was raised, so callers give it a value beforehand.
    try {
      Import(csv, stem, header);
    } catch (const ToolError& e) {
      if (status) *status = e.status();
      return e.what();
    }
    return "";
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A stored text without its trailing blanks.
std::string TrimmedText(const std::string& s) {
  // Blanks alone are removed. A paragraph mark \xFF at the end of a memo line stays, and tests
  // look for it there. A text of nothing but blanks gives "".
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// Puts a line end after each item, the last one too, so {"a", "b"} gives "a\nb\n" and an empty
// list gives "". A test can search for a message together with its line end and so pin where the
// message stops.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s;
}

// A small catalog with what export has to take care of: a blank title, two
// equal titles, a title "memo", CP437 letters, a deleted entry, a record
// never filled in, a memo with a paragraph mark.
class ExportTest : public ZebdbTest {
 protected:
  void SetUp() override {
    ZebdbTest::SetUp();
    MakeCatalog("CAT",
                {{1, "NAME", 20}, {2, "", 10}, {3, "NAME", 8}, {5, "memo", 12}, {7, "CITY", 16},
                 {9, "NOT SET", 5, 0}},
                {
                    {kStatusSaved, {{1, "Smith, \"Jo\""}, {2, "  12.50"}, {7, "K\x94ln"}}, {"First line", "ends\xFF"}},
                    {kStatusDeleted, {{1, "Gone"}}, {}},
                    {kStatusEmpty, {}, {}},
                    {kStatusSaved, {{1, "two\nlines"}, {3, "tab\there"}, {5, "\xC9\xCD\xBB"}}, {}},
                });
  }
};

TEST_F(ExportTest, CsvHasTheHeaderColumnsAndTheSavedEntriesQuotedAsRfc4180) {
  EXPECT_EQ(Export("CAT"),
            "entry,NAME,LINE2,NAME_3,memo_5,CITY,LINE9,memo\r\n"
            "1,\"Smith, \"\"Jo\"\"\",\"  12.50\",,,K\xC3\xB6ln,,First line ends\r\n"
            "4,\"two\nlines\",,tab\there,\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97,,,\r\n");
}

// TSV does not quote: a tab or line end inside a value is written as a backslash and a letter, and
// rows end in LF alone. The entry never filled in stays out even when deleted entries are wanted,
// so the numbers go from 2 to 4.
TEST_F(ExportTest, DeletedEntriesComeOnlyWhenAskedWithTheirOwnColumn) {
  ExportOptions o;
  o.deleted = true;
  o.format = ExportFormat::kTsv;
  EXPECT_EQ(Export("CAT", o),
            "entry\tdeleted\tNAME\tLINE2\tNAME_3\tmemo_5\tCITY\tLINE9\tmemo\n"
            "1\tno\tSmith, \"Jo\"\t  12.50\t\t\tK\xC3\xB6ln\t\tFirst line ends\n"
            "2\tyes\tGone\t\t\t\t\t\t\n"
            "4\tno\ttwo\\nlines\t\ttab\\there\t\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\t\t\t\n");
}

TEST_F(ExportTest, JsonIsAnArrayOfObjectsInColumnOrderAndJsonLinesOneObjectALine) {
  ExportOptions o;
  o.format = ExportFormat::kJson;
  o.deleted = true;
  const std::string text = Export("CAT", o);
  // ordered_json keeps the keys in the order of the text. The plain json type sorts them by name,
  // and the check of the column order below would then prove nothing.
  const auto doc = nlohmann::ordered_json::parse(text);
  ASSERT_TRUE(doc.is_array());
  ASSERT_EQ(doc.size(), 3u);
  // The entry number must be a JSON number and the deleted mark a JSON boolean, whereas the line
  // texts are strings.
  EXPECT_EQ(doc[0]["entry"], 1);
  EXPECT_EQ(doc[0]["deleted"], false);
  EXPECT_EQ(doc[1]["deleted"], true);
  EXPECT_EQ(doc[0]["NAME"], "Smith, \"Jo\"");
  EXPECT_EQ(doc[0]["CITY"], "K\xC3\xB6ln");
  EXPECT_EQ(doc[0]["memo"], "First line ends");  // one paragraph, its mark left out
  EXPECT_EQ(doc[2]["NAME"], "two\nlines");
  std::vector<std::string> keys;
  for (auto it = doc[0].begin(); it != doc[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(Joined(keys), Joined({"entry", "deleted", "NAME", "LINE2", "NAME_3", "memo_5", "CITY", "LINE9", "memo"}));

  o.format = ExportFormat::kJsonLines;
  std::istringstream lines(Export("CAT", o));
  std::string line;
  size_t k = 0;
  while (std::getline(lines, line)) {
    // Stops the test before doc[k] is read past the array if there are more rows than objects. The
    // count after the loop catches the opposite case.
    ASSERT_LT(k, doc.size());
    EXPECT_EQ(nlohmann::ordered_json::parse(line), doc[k]) << line;
    ++k;
  }
  EXPECT_EQ(k, 3u);
}

// No entry has a memo and no memo file was made, so the header ends with the lines and has no memo
// column.
TEST_F(ExportTest, AnEmptyCatalogGivesTheHeaderOrAnEmptyArray) {
  MakeCatalog("EMPTY", {{1, "A", 5}}, {});
  EXPECT_EQ(Export("EMPTY"), "entry,A\r\n");
  ExportOptions o;
  o.format = ExportFormat::kJson;
  EXPECT_EQ(Export("EMPTY", o), "[]\n");
}

TEST_F(ExportTest, ExportWritesNothingAndCreatesNoMissingFile) {
  // Read-only files cannot be changed; the bytes and times must stay.
  std::filesystem::remove(Host("CAT.MEM"));
  // Entry 1 still refers to a memo although its file has just been removed. The export must cope
  // with that and give text, without making the memo file again.
  const auto before = Files();
  std::map<std::string, std::vector<uint8_t>> bytes;
  std::map<std::string, struct stat> times;
  for (const auto& f : before) {
    bytes[f] = ReadBytes(f);
    // The times are taken before chmod, which changes the status time but not the modification
    // time compared later. Bytes and times are checked as well as the mode, because a user with
    // full rights can write to a file of mode 0444.
    stat(Host(f).c_str(), &times[f]);
    chmod(Host(f).c_str(), 0444);
  }
  ExportOptions o;
  o.deleted = true;
  EXPECT_NE(Export("CAT", o), "");
  EXPECT_EQ(Files(), before);  // no .MEM made
  for (const auto& f : before) {
    EXPECT_EQ(ReadBytes(f), bytes[f]) << f;
    struct stat now {};
    stat(Host(f).c_str(), &now);
    EXPECT_EQ(now.st_mtim.tv_sec, times[f].st_mtim.tv_sec) << f;
    EXPECT_EQ(now.st_mtim.tv_nsec, times[f].st_mtim.tv_nsec) << f;
  }
  // A missing catalog is an error, and no file appears.
  try {
    Export("NONE");
    ADD_FAILURE() << "no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), zebdb::kExitBadFile);
    EXPECT_STREQ(e.what(), "NONE.DAT: no such catalog");
  }
  EXPECT_EQ(Files(), before);
}

// With the titles gone, no line is called memo any more. The former memo_5 becomes LINE5 and the
// memo column keeps its plain name.
TEST_F(ExportTest, AMissingFormatFileNamesTheLinesByNumber) {
  std::filesystem::remove(Host("CAT.SET"));
  const std::string out = Export("CAT");
  EXPECT_EQ(out.substr(0, out.find('\r')), "entry,LINE1,LINE2,LINE3,LINE5,LINE7,LINE9,memo");
  EXPECT_FALSE(std::filesystem::exists(Host("CAT.SET")));
}

TEST_F(ZebdbTest, SortedFollowsTheChainAndIndexFollowsTheKeys) {
  MakeCatalog("ORD", {{1, "KEY", 6}},
              {{kStatusSaved, {{1, "pear"}}}, {kStatusSaved, {{1, "apple"}}}, {kStatusDeleted, {{1, "fig"}}},
               {kStatusSaved, {{1, "kiwi"}}}});
  ExportOptions o;
  // Asking for the sorted order before any chain exists has to fail; the exporter may not fall
  // back to entry order quietly. SetSortChain then puts a sort in force and the same options work.
  o.order = ExportOrder::kSorted;
  try {
    Export("ORD", o);
    ADD_FAILURE() << "no sort in force, no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), zebdb::kExitBadFile);
  }
  // Entry 3 is deleted but is part of the chain. It has to be passed through to reach 4 and 1, yet
  // it does not show in the output.
  SetSortChain("ORD", {2, 3, 4, 1});
  EXPECT_EQ(Export("ORD", o), "entry,KEY\r\n2,apple\r\n4,kiwi\r\n1,pear\r\n");

  // A chain that stops early: the rest follow in entry order, with a warning.
  SetSortChain("ORD", {4, 2});
  std::vector<std::string> warnings;
  // The chain covers 4 and 2 alone. Entry 1 is added at the end; entry 3 is deleted and not
  // printed, but it still counts as missed, which gives "2 of 4 entries (1, 3)".
  EXPECT_EQ(Export("ORD", o, &warnings), "entry,KEY\r\n4,kiwi\r\n2,apple\r\n1,pear\r\n");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("misses 2 of 4 entries (1, 3)"), std::string::npos) << warnings[0];

  // Line 1's index, as the index building names and fills it; a key that
  // names no entry is left out with a warning.
  int h = 0;
  ASSERT_EQ(kit_->IndexOpen(h, "ORDXXX01", 3, 0, "KEY", 6, 0, 2), 0);
  for (auto [key, n] : std::vector<std::pair<std::string, int>>{
           {"pear  ", 1}, {"apple ", 2}, {"fig   ", 3}, {"kiwi  ", 4}, {"zzz   ", 9}})
    ASSERT_EQ(kit_->IndexAddKey(h, key, n), 0);
  ASSERT_EQ(kit_->IndexClose(h), 0);
  o.order = ExportOrder::kIndex;
  o.indexLine = 1;
  // Deleted entries are asked for so that fig shows at its place between apple and kiwi. The key
  // zzz names entry 9 of a catalog with 4 entries and is the one the warning counts.
  o.deleted = true;
  warnings.clear();
  EXPECT_EQ(Export("ORD", o, &warnings), "entry,deleted,KEY\r\n2,no,apple\r\n3,yes,fig\r\n4,no,kiwi\r\n1,no,pear\r\n");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("ORDXXX01.NDX: 1 keys name no entry"), std::string::npos) << warnings[0];
  o.indexLine = 2;
  try {
    Export("ORD", o);
    ADD_FAILURE() << "no index, no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(std::string(e.what()), "ORDXXX02.NDX: line 2 has no index (make new indexes in ZEB first)");
  }
}

TEST_F(ZebdbTest, CatalogNamesResolveAsDosNamesOrHostPaths) {
  // A bare name is looked for in the given directory and its .DAT is dropped. A DOS path stays
  // whole as the stem. A name with slashes is a host path, relative ones starting from the given
  // directory, and its letters keep their case.
  auto loc = zebdb::LocateCatalog("BOOKS.DAT", "/home/me");
  EXPECT_EQ(loc.hostDir, "/home/me");
  EXPECT_EQ(loc.stem, "BOOKS");
  loc = zebdb::LocateCatalog("C:\\LISTS\\BOOKS", "/home/me");
  EXPECT_EQ(loc.stem, "C:\\LISTS\\BOOKS");
  loc = zebdb::LocateCatalog("lists/books.dat", "/home/me");
  EXPECT_EQ(loc.hostDir, "/home/me/lists");
  EXPECT_EQ(loc.stem, "books");
  EXPECT_EQ(loc.shown, "lists/books");
  loc = zebdb::LocateCatalog("/srv/data/BOOKS", "/home/me");
  EXPECT_EQ(loc.hostDir, "/srv/data");
  EXPECT_EQ(loc.stem, "BOOKS");

  // A new catalog's name is put in upper case, unlike one that is merely located. The directories
  // before it are left as they are, and the digit in data7 does no harm because the rules for
  // names apply to the last part alone.
  loc = zebdb::NewCatalogLocation("/srv/data7/books", "/home/me");
  EXPECT_EQ(loc.stem, "BOOKS");
  EXPECT_EQ(loc.shown, "/srv/data7/BOOKS");
  for (const char* bad : {"BOOKS2", "TOOLONGNAME", "BAD NAME", "", "A*B", "/tmp/x/NINECHARS"}) {
    try {
      zebdb::NewCatalogLocation(bad, "/home/me");
      ADD_FAILURE() << bad << " accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.status(), zebdb::kExitBadArguments) << bad;
    }
  }
  // Unlike BOOKS2 in the list above, CAT0 is accepted, so a digit at the end does not by itself
  // bar a name.
  EXPECT_EQ(zebdb::NewCatalogLocation("CAT0", "/x").stem, "CAT0");
}

// Large catalogs are formatted in pieces on several threads: the output must
// be the entries in order, each text as a plain rule says, whatever the
// widths and bytes (the fast path for plain text is checked against it).
TEST_F(ZebdbTest, LargeCatalogsComeOutInOrderWithEveryTextAsTheRulesSay) {
  // The widths lie on and beside 8 and 16 and beside 32, where code that handles several bytes at
  // a time is most likely to go wrong, with 1 and 64 as the extremes.
  const std::vector<int> widths = {1, 7, 8, 9, 15, 16, 17, 31, 33, 64};
  std::vector<Line> lines;
  for (size_t i = 0; i < widths.size(); ++i) lines.push_back({int(i) + 1, "L" + std::string(1, char('A' + i)), widths[i]});
  // Has the characters that need quoting in CSV or escaping in TSV, bytes above 0x7F that change
  // in UTF-8, and NUL. The length is given explicitly so that the string can hold a NUL.
  const std::string alphabet = std::string(" aZ9,\"\\\t\x7F\x82\xFF\n\r", 14) + std::string(1, '\0');
  // The seed is fixed and the engine's numbers are used directly. The standard defines the output
  // of mt19937, so the same catalog is built on each run and a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Entry> entries;
  const int count = 10000;
  for (int n = 1; n <= count; ++n) {
    Entry e;
    // Entries 1 to 2100 are deleted, and so is every 97th after them. From 2101 to 10000 there are
    // 7900 entries, of which 82 are multiples of 97, so 7818 remain saved. The later check for
    // more than 7000 makes sure the comparison is not made on a nearly empty export.
    e.status = n <= 2100 || n % 97 == 0 ? kStatusDeleted : kStatusSaved;  // the first piece has no saved entry
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string text;
      const int length = int(random() % unsigned(widths[i] + 1));
      // Mostly letters, so that most texts take the plain path.
      for (int k = 0; k < length; ++k)
        text += random() % 4 ? char('a' + random() % 26) : alphabet[random() % alphabet.size()];
      e.text[int(i) + 1] = text;
    }
    entries.push_back(e);
  }
  MakeCatalog("BIG", lines, entries);

  // The plain rule for a value: blanks and NULs at the end go, in any mixture, and the rest is
  // turned from CP437 into UTF-8. Trimming comes first, while a character is still one byte.
  auto trimmed = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return charset::Cp437ToUtf8(t);
  };
  // Quotes a value that begins or ends with a blank or contains a comma, a quote or a line end,
  // and doubles the quotes inside: a"b becomes "a""b". An empty value stays without quotes.
  auto csvField = [](const std::string& v) {
    const bool quote = !v.empty() && (v.front() == ' ' || v.back() == ' ' || v.find_first_of(",\"\r\n") != std::string::npos);
    if (!quote) return v;
    std::string q = "\"";
    for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  auto tsvField = [](const std::string& v) {
    std::string t;
    for (char c : v) {
      // The backslash is escaped as well. Without that, a stored backslash followed by t could not
      // be told from an escaped tab.
      if (c == '\\') t += "\\\\";
      else if (c == '\t') t += "\\t";
      else if (c == '\n') t += "\\n";
      else if (c == '\r') t += "\\r";
      else t += c;
    }
    return t;
  };
  std::string csv = "entry", tsv = "entry";
  for (const Line& l : lines) csv += "," + l.title, tsv += "\t" + l.title;
  csv += "\r\n";
  tsv += "\n";
  std::vector<std::vector<std::string>> values;
  for (int n = 1; n <= count; ++n) {
    const Entry& e = entries[size_t(n - 1)];
    if (e.status != kStatusSaved) continue;
    csv += std::to_string(n);
    tsv += std::to_string(n);
    values.emplace_back();
    for (size_t i = 0; i < widths.size(); ++i) {
      // Rebuilds the text as the record holds it, cut to the line's width and padded with blanks.
      // The padding matters for a text ending in NUL: the NUL then stands before blanks, and both
      // have to be trimmed.
      std::string stored = e.text.at(int(i) + 1).substr(0, size_t(widths[i]));
      stored.resize(size_t(widths[i]), ' ');
      const std::string v = trimmed(stored);
      csv += "," + csvField(v);
      tsv += "\t" + tsvField(v);
      values.back().push_back(v);
    }
    csv += "\r\n";
    tsv += "\n";
  }
  ASSERT_GT(values.size(), 7000u);
  // Compared as a bool, so a failure does not print two texts of this size.
  EXPECT_TRUE(Export("BIG") == csv);
  ExportOptions o;
  o.format = ExportFormat::kTsv;
  EXPECT_TRUE(Export("BIG", o) == tsv);
  o.format = ExportFormat::kJson;
  const auto doc = nlohmann::json::parse(Export("BIG", o));
  ASSERT_EQ(doc.size(), values.size());
  size_t k = 0;
  for (int n = 1; n <= count; ++n) {
    if (entries[size_t(n - 1)].status != kStatusSaved) continue;
    ASSERT_EQ(doc[k]["entry"], n);
    for (size_t i = 0; i < widths.size(); ++i) ASSERT_EQ(doc[k][lines[i].title], values[k][i]) << n << " " << i;
    // `k` counts saved entries alone, while `n` runs over the entry numbers. The JSON row at k
    // must carry number n, which proves both the order and that nothing was skipped.
    ++k;
  }
  o.deleted = true;
  o.format = ExportFormat::kJsonLines;
  std::istringstream all(Export("BIG", o));
  std::string line;
  int rows = 0;
  while (std::getline(all, line)) {
    // With deleted entries included and none of them empty, row and entry number are the same.
    // Line ends inside texts are escaped in JSON, so getline reads one whole object at a time even
    // with this alphabet.
    ASSERT_EQ(nlohmann::json::parse(line)["entry"], ++rows);
  }
  EXPECT_EQ(rows, count);
}

// A failure on one of the threads stops the export with a message naming
// the entry, after the entries before it were written.
TEST_F(ZebdbTest, AFailureInALargeExportNamesItsEntry) {
  std::vector<Entry> entries(5000);
  for (size_t n = 0; n < entries.size(); ++n) entries[n].text[1] = "e" + std::to_string(n + 1);
  // One real memo is needed for the memo file and the memo column to exist. The failing entry then
  // fails on its own reference, and the rows of other entries end in an empty memo field.
  entries[0].memo = {"a memo"};
  MakeCatalog("BAD", {{1, "A", 8}}, entries);
  {
    CatalogStore store;
    store.OpenEntryFile(*fs_, "BAD");
    store.ReadEntry(4500);
    store.SetMemo(1e15);  // a memo record no file can hold
    store.WriteEntry(4500);
  }
  std::string out;
  try {
    zebdb::ExportCatalog(
        *fs_, "BAD", "BAD", {}, [&](std::string_view piece) { out.append(piece); }, [](const std::string&) {});
    ADD_FAILURE() << "no error";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.status(), zebdb::kExitBadFile);
    EXPECT_EQ(std::string(e.what()).substr(0, 21), "BAD.MEM: entry 4500: ") << e.what();
  }
  // Entry 4095 must have reached the output and 4501 must not. What happens to 4096 through 4499
  // is left open, since output is handed over in pieces and the piece with the failure need not be
  // written in part.
  EXPECT_NE(out.find("\r\n4095,e4095,\r\n"), std::string::npos);
  EXPECT_EQ(out.find("\r\n4501,"), std::string::npos);
}

// --- Import ----------------------------------------------------------------------

TEST_F(ZebdbTest, ImportTakesQuotesCommasLineEndsAndLettersCp437HasAndLacks) {
  std::vector<std::string> warnings;
  const std::string csv =
      "Name,City,Note\r\n"
      "\"Smith, Jo\",K\xC3\xB6ln,\"say \"\"hi\"\"\"\r\n"
      "\"two\nlines\",Se\xC3\xB1or \xE2\x82\xAC,\xC5\x99\xC5\xA1\r\n"
      "\xE6\xBC\xA2x,,\r\n";
  const auto r = Import(csv, "NEW", true, &warnings);
  EXPECT_EQ(r.entries, 3);
  EXPECT_EQ(r.lines, 3);
  const ReadBack c = Read("NEW");
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(c.titles[1], "Name          ");
  EXPECT_EQ(c.titles[3], "Note          ");
  EXPECT_EQ(c.titles[4], "              ");
  for (int i = 1; i <= kLineCount; ++i) EXPECT_EQ(c.codes[static_cast<size_t>(i)], kCodePlain) << i;
  // The longest value and a quarter more.
  EXPECT_EQ(c.widths[1], 12);  // "Smith, Jo" and "two lines"
  EXPECT_EQ(c.widths[2], 12);  // "Se\xA4or EUR"
  EXPECT_EQ(c.widths[3], 10);  // say "hi"
  EXPECT_EQ(c.widths[4], 0);
  EXPECT_EQ(c.status, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(c.lines[0].at(1), "Smith, Jo   ");
  EXPECT_EQ(c.lines[0].at(2), "K\x94ln        ");
  EXPECT_EQ(c.lines[0].at(3), "say \"hi\"  ");
  EXPECT_EQ(c.lines[1].at(1), "two lines   ");  // a line end in a line becomes a blank
  EXPECT_EQ(c.lines[1].at(2), "Se\xA4or EUR   ");
  EXPECT_EQ(c.lines[1].at(3), "rs        ");  // folded by transliteration
  EXPECT_EQ(c.lines[2].at(1), "x           ");  // a letter with no CP437 form is left out
  // Rows in messages count records, with the header as row 1. The value with a line end inside its
  // quotes spans two lines of text but is row 3, and the record after it is row 4.
  const std::string all = Joined(warnings);
  // Each value that lost characters, with its row and the characters.
  EXPECT_NE(all.find("IN.CSV: 3 values lost characters CP437 cannot hold (folded to the nearest letter or left out): "
                     "row 3 column 2 (City): \xE2\x82\xAC; row 3 column 3 (Note): \xC5\x99 \xC5\xA1; "
                     "row 4 column 1 (Name): \xE6\xBC\xA2\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("IN.CSV: column 1 (Name): tabs, line ends and other control characters became blanks (row 3)"),
            std::string::npos)
      << all;
  // The format file holds the filler records 41 to 55, as the setup screen writes them.
  const auto set = ReadBytes("NEW.SET");
  // The size is asserted before any byte is read. Records are 16 bytes long and counted from 1, so
  // record 41 starts at byte 40 * 16 and record 55 at 54 * 16.
  ASSERT_EQ(set.size(), 55u * 16);
  EXPECT_EQ(set[40 * 16], 30);
  EXPECT_EQ(set[40 * 16 + 14], '<');
  EXPECT_EQ(set[54 * 16 + 15], '>');
  // No column went to the memo, so no NEW.MEM may be left, and no index was asked for either.
  EXPECT_EQ(Files(), (std::vector<std::string>{"IN.CSV", "NEW.DAT", "NEW.SET"}));
}

TEST_F(ZebdbTest, ImportCutsLongValuesAndTitlesNamingTheRows) {
  std::vector<std::string> warnings;
  const std::string longValue(70, 'a');
  std::string csv = "A VERY LONG TITLE INDEED,B\n";
  // The counter is the row number a message would give, starting at 2 after the header. Even rows
  // get the value of 70 characters, so the warning must name 2, 4 and so on to 14. The width stops
  // at 64 and is not raised by a quarter.
  for (int row = 2; row <= 14; ++row) csv += (row % 2 == 0 ? longValue : "x") + ",b\n";
  Import(csv, "CUT", true, &warnings);
  const ReadBack c = Read("CUT");
  EXPECT_EQ(c.widths[1], 64);
  EXPECT_EQ(c.widths[2], 2);  // a line of width 1 could not be indexed or sorted
  EXPECT_EQ(c.titles[1], "A VERY LONG TI");
  EXPECT_EQ(c.lines[0].at(1), longValue.substr(0, 64));
  const std::string all = Joined(warnings);
  EXPECT_NE(all.find("column 1 (A VERY LONG TITLE INDEED): the title is cut to 14 characters"), std::string::npos)
      << all;
  EXPECT_NE(all.find("values longer than 64 characters were cut (rows 2, 4, 6, 8, 10, 12, 14)"), std::string::npos)
      << all;
}

TEST_F(ZebdbTest, ImportRefusesWhatItCannotMakeAndLeavesNoFile) {
  std::string wide;
  // Makes the 23 names CA to CW, two more than the 21 lines a catalog can have. The same row
  // serves as a header in one case and as the widest data row of a file without header in another.
  for (int i = 1; i <= 23; ++i) wide += (i > 1 ? "," : "") + std::string("C") + char('A' + i - 1);
  struct Case {
    std::string csv;
    bool header;
    // Just the beginning of the message is compared, so the long list of columns or a parser's
    // details may follow. Row numbers in these messages count blank lines too: "entry,A", "5,x", a
    // blank line and "5,y" put the repeated number on row 4.
    std::string message;
  } cases[] = {
      {"", true, "IN.CSV: the file is empty; there is nothing to import"},
      {"", false, "IN.CSV: the file is empty; there is nothing to import"},
      {"\n\r\n", false, "IN.CSV: the file is empty; there is nothing to import"},
      {wide + "\n", true,
       "IN.CSV: 23 columns for lines, but a catalog has at most 21 lines; choose them with --columns LIST (names or "
       "numbers, in the order wanted) among: 1 CA, 2 CB, 3 CC,"},
      {"a\nb,c\n" + wide + "\n", false,
       "IN.CSV: 23 columns for lines, but a catalog has at most 21 lines; choose them with --columns LIST (names or "
       "numbers, in the order wanted) among: 1, 2, 3,"},
      {"A,B\n1,2\n1,2,3\n", true, "IN.CSV: row 3: 3 values, but the header names 2 columns"},
      {"A\n\"open\n", true, "IN.CSV: row 2: not valid CSV"},
      {"A\nab\"c\n", true, "IN.CSV: row 2: not valid CSV"},
      {"A,B\nx,\xC3(\n", true, "IN.CSV: row 2, column 2: the text is not UTF-8"},
      {"entry,A\n1,x\nx,y\n", true, "IN.CSV: row 3, column 1: the entry number \"x\" is not a whole number"},
      {"entry,A\n5,x\n\n5,y\n", true, "IN.CSV: row 4, column 1: entry 5 is also on row 2"},
      {"entry,deleted,A\n1,maybe,x\n", true, "IN.CSV: row 2, column 2: \"maybe\" in the deleted column"},
      {"entry,memo\n1,x\n", true, "IN.CSV: the header names no column for a line"},
  };
  for (const Case& c : cases) {
    int status = 0;
    const std::string message = ImportError(c.csv, "NEW", c.header, &status);
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.csv;
    EXPECT_EQ(status, zebdb::kExitBadFile) << c.csv;
    // Nothing but the input may remain after a refusal. All cases use the name NEW, so a file left
    // by one of them would also make the next stop because the catalog exists.
    EXPECT_EQ(Files(), (std::vector<std::string>{"IN.CSV"})) << c.csv;
  }
}

TEST_F(ZebdbTest, AHeaderOnlyFileMakesAnEmptyCatalogWithTheTitles) {
  Import("Name,City\n", "HEAD");
  const ReadBack c = Read("HEAD");
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.titles[2], "City          ");
  // With no values to measure, the title sets the width, and no quarter is added to it.
  EXPECT_EQ(c.widths[1], 4);  // as wide as the title
  EXPECT_EQ(c.widths[2], 4);
  EXPECT_EQ(Export("HEAD"), "entry,Name,City\r\n");
}

// The blank line in the middle makes no entry, so there are two. The column count comes from the
// widest row, and "ccc" gives width 4 because 3.75 is rounded up.
TEST_F(ZebdbTest, WithoutHeaderEveryRowIsAnEntryAndTitlesStayBlank) {
  Import("a,b\r\n\r\nccc\r\n", "RAW", false);
  const ReadBack c = Read("RAW");
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(c.titles[1], "              ");
  EXPECT_EQ(c.widths[1], 4);
  EXPECT_EQ(c.lines[1].at(1), "ccc ");
  EXPECT_EQ(c.lines[1].at(2), "  ");  // a value the row lacks is blank
  EXPECT_EQ(Export("RAW"), "entry,LINE1,LINE2\r\n1,a,b\r\n2,ccc,\r\n");
}

TEST_F(ZebdbTest, ImportMakesAUtf8CatalogWhereCp437LacksALetter) {
  // The 16 bytes of format record 39 that mark a UTF-8 catalog. The last two include a NUL, so
  // their length is given explicitly. In a CP437 catalog the record holds 16 NULs.
  const std::string utf8Record39 = std::string("UTF-8") + std::string(9, ' ') + std::string("\x08\x00", 2);
  struct Case {
    const char* name;
    std::string csv;
    zebdb::ImportCharset charset;
    bool utf8;
    std::string value;  // line 1 of entry 1, trimmed
    // Counted in bytes for a UTF-8 catalog. The second case's value takes 12 bytes, which gives
    // 15; the folded "Dvor\xA0k" has 6 characters, and 7.5 becomes 8.
    int width;          // of line 1
  } cases[] = {
      {"letters CP437 holds stay CP437", "Name\nK\xC3\xB6ln Se\xC3\xB1or caf\xC3\xA9\n", zebdb::ImportCharset::kAuto,
       false, "K\x94ln Se\xA4or caf\x82", 19},
      {"a letter CP437 lacks makes UTF-8", "Name\nDvo\xC5\x99\xC3\xA1k \xE6\x9D\x91\n", zebdb::ImportCharset::kAuto, true,
       "Dvo\xC5\x99\xC3\xA1k \xE6\x9D\x91", 15},
      {"cp437 chosen folds", "Name\nDvo\xC5\x99\xC3\xA1k\n", zebdb::ImportCharset::kCp437, false, "Dvor\xA0k", 8},
      {"utf-8 chosen for ASCII", "Name\nplain\n", zebdb::ImportCharset::kUtf8, true, "plain", 7},
      {"the memo alone", "Name,memo\nx,\xF0\x9F\x93\x9A\n", zebdb::ImportCharset::kAuto, true, "x", 4},
  };
  int k = 0;
  // The automatic choice takes UTF-8 as soon as one character has no CP437 form. The last case
  // shows that the memo counts in that choice too, even when the lines are plain ASCII. An
  // explicit charset wins over it both ways.
  for (const Case& c : cases) {
    const std::string stem = std::string("CS") + static_cast<char>('A' + k++);
    const auto r = Import(c.csv, stem, true, nullptr, ImportEncoding::kUtf8, c.charset);
    EXPECT_EQ(r.utf8, c.utf8) << c.name;
    const std::string set = ReadText(stem + ".SET");
    // Record 39 starts at byte 38 * 16. A file too short to hold it gives "", which matches
    // neither expectation and fails the test without reading past the end.
    const std::string record39 = set.size() >= 39 * 16 ? set.substr(38 * 16, 16) : "";
    EXPECT_EQ(record39, c.utf8 ? utf8Record39 : std::string(16, '\0')) << c.name;
    const ReadBack back = Read(stem);
    EXPECT_EQ(TrimmedText(back.lines[0].at(1)), c.value) << c.name;
    EXPECT_EQ(back.widths[1], c.width) << c.name;
  }
}

TEST_F(ZebdbTest, AUtf8LineIsCutBeforeACharacterThatDoesNotFit) {
  WriteText("IN.CSV", "Name\n\xC3\xA9\xC3\xA9\xE6\x9D\x91\n");  // 7 bytes
  ImportOptions options;
  // The width 5 is set by column name. The two letters take 2 bytes each, which leaves one byte,
  // and the next character needs 3. The free byte is filled with a blank, so no broken UTF-8 is
  // stored.
  options.widths = {{"Name", 5}};
  const auto r = zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("CUT", dir_), options,
                                   [](const std::string&) {});
  EXPECT_TRUE(r.utf8);
  EXPECT_EQ(Read("CUT").lines[0].at(1), "\xC3\xA9\xC3\xA9 ");  // the CJK character does not fit whole
}

TEST_F(ZebdbTest, Cp1252FilesAreReadWithTheirOwnLetters) {
  // The literal is split after \x93 because a hex escape runs on through any hex digits that
  // follow, and "Caf" begins with three of them. The curly quotes become plain ones and the euro
  // sign becomes EUR, which makes 10 characters and a width of 13.
  Import("Name\n\x93" "Caf\xE9\x94 \x80\n", "WIN", true, nullptr, ImportEncoding::kCp1252);
  EXPECT_EQ(Read("WIN").lines[0].at(1), "\"Caf\x82\" EUR   ");
}

TEST_F(ZebdbTest, ImportNeverReplacesACatalog) {
  MakeCatalog("OLD", {{1, "A", 5}}, {{kStatusSaved, {{1, "keep"}}}});
  // The bytes of both files are kept from before the attempt, so a change that still leaves a
  // readable catalog would be noticed.
  const auto dat = ReadBytes("OLD.DAT"), set = ReadBytes("OLD.SET");
  int status = 0;
  EXPECT_EQ(ImportError("A\nnew\n", "OLD", true, &status),
            "OLD.DAT: exists; import makes only new catalogs and never replaces one (choose another name)");
  EXPECT_EQ(status, zebdb::kExitBadFile);
  EXPECT_EQ(ReadBytes("OLD.DAT"), dat);
  EXPECT_EQ(ReadBytes("OLD.SET"), set);
  // A leftover memo file of the name is not taken over either.
  WriteText("LEFT.MEM", "x");
  EXPECT_EQ(ImportError("A\nnew\n", "LEFT").substr(0, 16), "LEFT.MEM: exists");
}

TEST_F(ZebdbTest, AnInterruptedImportLeavesNoCatalog) {
  std::string csv = "A\n";
  for (int i = 0; i < 100; ++i) csv += "row\n";
  WriteText("IN.CSV", csv);
  // Both numbers depend on how often the import asks whether to stop. The file has 101 rows, so 5
  // falls early in the first pass and 150 beyond it. If the import asks at another rate, they have
  // to be chosen again to hit both passes.
  for (int stopAt : {5, 150}) {  // in the first pass, in the second
    ImportOptions options;
    options.header = true;
    int calls = 0;
    // Stays true once the limit is reached, so the import cannot go on if it asks again while
    // stopping.
    options.cancelled = [&] { return ++calls >= stopAt; };
    EXPECT_THROW(zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("STOP", dir_), options,
                                  [](const std::string&) {}),
                 ToolError);
    EXPECT_EQ(Files(), (std::vector<std::string>{"IN.CSV"})) << stopAt;
  }
}

TEST_F(ZebdbTest, ExportColumnsComeBackAsEntryNumbersDeletedEntriesAndMemos) {
  // Entry numbers come out of order and one is blank. 3 and 1 are taken as given, the blank one
  // becomes 4, one above the highest, and entry 2, which no row names, is stored as an empty
  // record with status 0.
  const std::string csv =
      "entry,deleted,A,memo\r\n"
      "3,no,x,\"one\ntwo\xC2\xA0\"\r\n"
      ",yes,y,\r\n"
      "1,no,z,\"" + std::string(75, 'm') + "\"\r\n";
  std::vector<std::string> warnings;
  Import(csv, "BACK", true, &warnings);
  const ReadBack c = Read("BACK");
  EXPECT_EQ(c.count, 4);  // 3 and 1 given; the blank one is numbered after the highest
  EXPECT_EQ(c.status, (std::vector<int>{2, 0, 2, 9}));
  EXPECT_EQ(c.lines[2].at(1), "x ");
  EXPECT_EQ(c.lines[3].at(1), "y ");
  // A memo whose lines end in U+00A0 is an earlier export's: one memo line a line.
  EXPECT_EQ(c.memos[2][0], PadText("one", 71));
  EXPECT_EQ(c.memos[2][1], PadText("two\xFF", 71));
  // A word longer than a memo line is broken at the line's end.
  EXPECT_EQ(c.memos[0][0], std::string(71, 'm'));
  EXPECT_EQ(c.memos[0][1], PadText("mmmm", 71));
  // Memos are numbered in the order of the rows, not of the entries. The row for entry 3 comes
  // first and gets memo 1, entry 1 gets memo 2, and the next free number is 3.
  EXPECT_EQ(c.memoRefs, (std::vector<double>{2, 0, 1, 0}));
  CatalogFormat format;
  format.OpenFormatFile(*fs_, "BACK");
  EXPECT_EQ(format.ReadNextFreeMemo(), 3);
  EXPECT_EQ(Joined(warnings), "");
}

TEST_F(ZebdbTest, ExportImportExportGivesTheSameText) {
  MakeCatalog("CAT", {{1, "NAME", 20}, {2, "", 10}, {3, "NAME", 8}, {5, "memo", 12}, {8, "CITY", 16}},
              {
                  {kStatusSaved, {{1, "Smith, \"Jo\""}, {2, "  12.50"}, {8, "K\x94ln"}}, {"First line", "ends\xFF"}},
                  {kStatusDeleted, {{1, "Gone"}}, {}},
                  {kStatusEmpty, {}, {}},
                  {kStatusSaved, {{1, "\xC9\xCD\xBB"}, {3, "a,b"}, {5, "'q'"}}, {"", "", "third"}},
              });
  // Deleted entries are exported so that the copy gets them back with their numbers. The empty
  // entry 3 has no row, but entry 4 carries its own number, so the gap survives the trip.
  ExportOptions o;
  o.deleted = true;
  WriteText("RT.CSV", Export("CAT", o));
  ImportOptions io;
  io.header = true;
  zebdb::ImportFile(Host("RT.CSV"), "RT.CSV", zebdb::NewCatalogLocation("COPY", dir_), io,
                   [](const std::string& w) { ADD_FAILURE() << w; });
  for (ExportFormat f : {ExportFormat::kCsv, ExportFormat::kTsv, ExportFormat::kJson, ExportFormat::kJsonLines}) {
    o.format = f;
    for (bool deleted : {true, false}) {
      o.deleted = deleted;
      // The copy is not laid out like the original: its lines are numbered 1 to 5 without gaps,
      // and names made by the first export, such as LINE2 and memo_5, are now real titles. The
      // exported texts must be equal nevertheless, with and without deleted entries.
      EXPECT_EQ(Export("COPY", o), Export("CAT", o));
    }
  }
}

// The shipped sample catalogs, in every format, through import and back.
TEST_F(ZebdbTest, SampleCatalogsSurviveARoundTrip) {
  const std::filesystem::path samples = std::filesystem::path(ZEB_SOURCE_DIR) / "data" / "samples";
  int catalogs = 0;
  for (const auto& e : std::filesystem::directory_iterator(samples)) {
    // The .DAT file stands for the catalog, so each catalog is taken once. Its files are copied to
    // the test directory before use, and the shipped samples are left alone.
    if (e.path().extension() != ".DAT") continue;
    const std::string stem = e.path().stem().string();
    for (const char* ext : {".DAT", ".SET", ".MEM"}) {
      if (std::filesystem::exists(samples / (stem + ext)))
        std::filesystem::copy_file(samples / (stem + ext), Host(stem + ext));
    }
    ++catalogs;
    ExportOptions o;
    o.deleted = true;
    const std::string first = Export(stem, o);
    WriteText(stem + ".CSV", first);
    ImportOptions io;
    io.header = true;
    // `catalogs` has already been raised, so the copies are named RTB, RTC and so on, a new name
    // each time because import refuses one that exists.
    const std::string copy = "RT" + std::string(1, char('A' + catalogs));
    const auto r = zebdb::ImportFile(Host(stem + ".CSV"), stem + ".CSV", zebdb::NewCatalogLocation(copy, dir_), io,
                                    [](const std::string& w) { ADD_FAILURE() << w; });
    EXPECT_GT(r.entries, 0);
    EXPECT_EQ(Export(copy, o), first) << stem;
    for (ExportFormat f : {ExportFormat::kTsv, ExportFormat::kJson, ExportFormat::kJsonLines}) {
      o.format = f;
      EXPECT_EQ(Export(copy, o), Export(stem, o)) << stem;
    }
  }
  // Guards against a wrong path or an empty directory, with which the loop would check nothing and
  // the test would pass.
  EXPECT_GE(catalogs, 3);
}


// --- Files other programs write -------------------------------------------------

std::string FixturePath(const std::string& name) { return std::string(ZEB_SOURCE_DIR) + "/tests/exchange/fixtures/" + name; }

// Reads a file by its full path, whereas ReadText looks in the test directory. Binary mode keeps
// the fixture's line ends.
std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The book site's library export: 22 columns, a byte-order mark, CR LF, ISBNs
// written ="...", commas and quotes in titles, multi-line and long reviews,
// empty cells.
class BookSiteTest : public ZebdbTest {
 protected:
  zebdb::ImportResult ImportLibrary(ImportOptions o, std::vector<std::string>* warnings = nullptr) {
    return zebdb::ImportFile(FixturePath("library.csv"), "library.csv", zebdb::NewCatalogLocation("READING", dir_), o,
                             [&](const std::string& w) {
                               if (warnings) warnings->push_back(w);
                             });
  }
  static ImportOptions Chosen() {
    ImportOptions o;
    // 21 of the 22 columns, by name and by number, "Private Notes" left out.
    o.columns = {"Title", "Author", "author l-f", "5", "ISBN", "ISBN13", "My Rating", "Average Rating",
                 "Publisher", "Binding", "Number of Pages", "Year Published", "Original Publication Year",
                 "Date Read", "Date Added", "Bookshelves", "Exclusive Shelf", "Spoiler", "Read Count", "1"};
    o.memoColumn = "My Review";
    o.indexColumns = {"Title", "Author"};
    o.valueColumns = {"Number of Pages"};
    o.charset = zebdb::ImportCharset::kCp437;  // the fold to CP437, with its counts
    return o;
  }
};

TEST_F(BookSiteTest, TwentyTwoColumnsAskForColumnsAndListThem) {
  try {
    ImportLibrary({});
    ADD_FAILURE() << "imported";
  } catch (const ToolError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("22 columns for lines, but a catalog has at most 21 lines; choose them with --columns"),
              std::string::npos) << m;
    EXPECT_NE(m.find("1 Book Id, 2 Title, 3 Author,"), std::string::npos) << m;
    EXPECT_NE(m.find("22 Read Count"), std::string::npos) << m;
  }
  // The fixture is read from the source tree and not copied, so after a refused import the test
  // directory must be empty.
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(BookSiteTest, ChosenColumnsComeInWholeWithTheirIndexesBuilt) {
  std::vector<std::string> warnings;
  const auto r = ImportLibrary(Chosen(), &warnings);
  EXPECT_EQ(r.entries, 24);
  EXPECT_EQ(r.lines, 20);
  const ReadBack c = Read("READING");
  EXPECT_EQ(c.titles[1], "Title         ");
  EXPECT_EQ(c.titles[3], "Author l-f    ");
  EXPECT_EQ(c.titles[4], "Additional Aut");  // column 5, cut to 14
  EXPECT_EQ(c.titles[20], "Book Id       ");
  EXPECT_EQ(c.codes[1], kCodeIndexed);
  EXPECT_EQ(c.codes[2], kCodeIndexed);
  EXPECT_EQ(c.codes[11], kCodeValue);
  EXPECT_EQ(c.codes[10], kCodePlain);
  // The spreadsheet guard is gone, the leading zero kept; an empty ISBN is blank.
  EXPECT_EQ(c.lines[0].at(5).substr(0, 11), "0140449132 ");
  EXPECT_EQ(TrimmedText(c.lines[6].at(5)), "");
  EXPECT_EQ(TrimmedText(c.lines[1].at(1)), "Salt, Stone and Silver");
  EXPECT_EQ(TrimmedText(c.lines[2].at(1)), "A \"Quiet\" Winter");
  EXPECT_EQ(TrimmedText(c.lines[0].at(2)), "Anton\xA1n Dvor\xA0k");
  // Widths have room: at least a quarter more than the longest value, and the title.
  EXPECT_EQ(c.widths[1], 35);  // "The Cartographer's Daughter", 27 characters
  EXPECT_GE(c.widths[7], 9);   // "My Rating"
  // The indexes are there, sound, and hold every entry in key order.
  for (const char* ndx : {"READIN01.NDX", "READIN02.NDX"}) ExpectFileSound(ndx);
  // Their keys are what ZEB's index upkeep keeps: one for each entry, its line's text.
  std::string report;
  // On a failure the report is printed, so the log shows what the check found and not merely a
  // result other than 0.
  EXPECT_EQ(zebdb::CheckCatalog(*fs_, "READING", "READING", [&](std::string_view t) { report.append(t); },
                                [](const std::string&) {}),
            0)
      << report;
  ExportOptions byAuthor;
  byAuthor.order = ExportOrder::kIndex;
  byAuthor.indexLine = 2;
  byAuthor.format = ExportFormat::kJsonLines;
  const std::string sorted = Export("READING", byAuthor);
  // Antonín before Aoife; equal keys in entry order; Élodie (CP437 0x90) last.
  std::vector<std::string> firsts;
  std::istringstream rows(sorted);
  std::string row;
  while (std::getline(rows, row)) firsts.push_back(nlohmann::json::parse(row)["entry"].dump());
  ASSERT_EQ(firsts.size(), 24u);
  // Entries are compared by number, as text. The order is that of the CP437 bytes, not of a
  // dictionary, which is why a name beginning with byte 0x90 comes after those that begin with
  // plain letters.
  EXPECT_EQ(std::vector<std::string>(firsts.begin(), firsts.begin() + 4), (std::vector<std::string>{"1", "13", "9", "21"}));
  EXPECT_EQ(firsts.back(), "19");
  // The characters CP437 lacks are reported with rows and characters.
  const std::string all = Joined(warnings);
  EXPECT_NE(all.find("library.csv: 21 values lost characters CP437 cannot hold (folded to the nearest letter or left "
                     "out): row 2 column 3 (Author): \xC5\x99; row 2 column 4 (Author l-f): \xC5\x99;"),
            std::string::npos)
      << all;
}

TEST_F(BookSiteTest, LongReviewsAreWrappedIntoTheMemoAndComeBackWhole) {
  ImportLibrary(Chosen());
  const ReadBack c = Read("READING");
  // Entry 1's review is one paragraph of 510 characters or more: wrapped at
  // word ends into lines of at most 71, nothing cut.
  const MemoLines& m = c.memos[0];
  int used = 0;
  std::string joined;
  for (const std::string& line : m) {
    const std::string t = TrimmedText(line);
    if (t.empty()) continue;
    ++used;
    EXPECT_LE(t.size(), 71u);
    EXPECT_EQ(t.find('\xFF'), std::string::npos);  // one paragraph: no mark
    joined += (joined.empty() ? "" : " ") + t;
  }
  // Lines hold at most 71 characters, so 510 characters need at least 8 of them.
  EXPECT_GE(used, 8);
  const std::string csv = TextOf(FixturePath("library.csv"));
  const size_t at = csv.find("I picked this up");
  ASSERT_NE(at, std::string::npos);
  // Joining the wrapped lines with single blanks must give the review back. The expected text is
  // cut from the raw CSV up to the next quote, which works because this review has no quotes
  // inside.
  EXPECT_EQ(joined, csv.substr(at, csv.find('"', at) - at));
  // Entry 2's review has three paragraphs, one of them empty.
  EXPECT_EQ(TrimmedText(c.memos[1][0]), "Loved the first half.\xFF");
  EXPECT_EQ(TrimmedText(c.memos[1][1]), "The second half, less so: too many \"twists\".\xFF");
  EXPECT_EQ(TrimmedText(c.memos[1][2]), "\xFF");
  EXPECT_EQ(TrimmedText(c.memos[1][3]), "Still, four stars.");
  // Export gives each review as it was: paragraphs one a line.
  ExportOptions json;
  json.format = ExportFormat::kJson;
  const auto doc = nlohmann::json::parse(Export("READING", json));
  EXPECT_EQ(doc[1]["memo"], "Loved the first half.\nThe second half, less so: too many \"twists\".\n\nStill, four stars.");
  EXPECT_EQ(doc[0]["memo"].get<std::string>().size(), joined.size());
}

TEST_F(ZebdbTest, AEuropeanSpreadsheetExportTotalsRight) {
  ImportOptions o;
  o.encoding = ImportEncoding::kCp1252;
  // Values in value lines are stored with a decimal point, so std::stod below reads "1234.50" in
  // full. Other columns are not touched by the option.
  o.decimalComma = true;
  o.valueColumns = {"Preis"};
  zebdb::ImportFile(FixturePath("preise.csv"), "preise.csv", zebdb::NewCatalogLocation("PREISE", dir_), o,
                    [](const std::string& w) { ADD_FAILURE() << w; });
  const ReadBack c = Read("PREISE");
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(c.titles[3], "Preis         ");
  EXPECT_EQ(c.codes[3], kCodeValue);
  double total = 0;
  std::vector<std::string> prices;
  for (const auto& e : c.lines) {
    prices.push_back(TrimmedText(e.at(3)));
    total += std::stod(e.at(3));
  }
  EXPECT_EQ(prices, (std::vector<std::string>{"12.90", "1234.50", "7.45", "3.99", "20.25"}));
  // Compared with a tolerance, because most decimal fractions have no exact binary form and the
  // sum of the five prices may differ in the last digits.
  EXPECT_NEAR(total, 1279.09, 1e-9);
  // ";" found from the header; a ";" inside quotes stays; CP1252 letters.
  EXPECT_EQ(TrimmedText(c.lines[2].at(2)), "Brotkorb; Weide");
  EXPECT_EQ(TrimmedText(c.lines[0].at(2)), "Kaffeem\x81hle");
  // A column that is no value line keeps its text as written.
  EXPECT_EQ(TrimmedText(c.lines[1].at(4)), "1");
}

TEST_F(ZebdbTest, TheSeparatorIsFoundFromTheFirstLine) {
  struct Case {
    std::string text;
    char separator;
  } cases[] = {
      {"a,b,c\n1;2\n", ','},          {"a;b;c\n", ';'},          {"a\tb\n", '\t'},
      {"a|b|c\n", '|'},               {"name\n", ','},           {"\"x;y;z\",b,c\n", ','},
      {"\"a,b\";c;d\r\n1,2,3\n", ';'}, {"a;b,c;d\n", ';'},
  };
  // The first line decides, whatever later lines use. Separators inside quotes do not count, so
  // "x;y;z",b,c is split at commas. Where two kinds occur, the more frequent wins: a;b,c;d has two
  // semicolons against one comma. A line without any gives the comma.
  for (const Case& c : cases) EXPECT_EQ(zebdb::FindSeparator(c.text), c.separator) << c.text;
}

TEST_F(ZebdbTest, TheSpreadsheetGuardIsReadAsItsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"=\"0140449132\"", "0140449132"}, {"=\"\"", ""},     {"=\"a\"\"b\"", "a\"b"},
      {"=SUM(A1)", "=SUM(A1)"},          {"=\"open", "=\"open"}, {"x=\"1\"", "x=\"1\""},
  };
  // The guard is removed just when it encloses the whole text, from =" to the closing quote, and
  // doubled quotes inside become one. A real formula, an unclosed guard or one that starts later
  // in the text is returned unchanged.
  for (const auto& [in, out] : cases) EXPECT_EQ(zebdb::WithoutFormulaGuard(in), out) << in;
  // Quoted or not, in a file.
  Import("ISBN,B\n=\"0012\",x\n\"=\"\"0034\"\"\",y\n=\"\",z\n", "GUARD");
  const ReadBack c = Read("GUARD");
  EXPECT_EQ(TrimmedText(c.lines[0].at(1)), "0012");
  EXPECT_EQ(TrimmedText(c.lines[1].at(1)), "0034");
  EXPECT_EQ(TrimmedText(c.lines[2].at(1)), "");
}

TEST_F(ZebdbTest, GuardsAndQuotesAcrossTheReadingsChunksAreReadRight) {
  // Rows of every length mod 7 over more than two read chunks of 1 MiB, so
  // that chunk ends fall before, on and after the "=", the quotes and the
  // separators of the guards.
  std::string csv = "N,ISBN,T\n";
  std::vector<std::string> isbns;
  // 5 << 19 bytes are 2.5 MiB, so the text crosses at least two chunk ends.
  for (int i = 0; csv.size() < (size_t{5} << 19); ++i) {
    std::string isbn = std::to_string(1000000 + i);
    // 0 to 6 leading zeros vary the length of the rows, and they also show that the ISBN is kept
    // as text. A value read as a number would lose them.
    isbn = std::string(static_cast<size_t>(i % 7), '0') + isbn;
    isbns.push_back(isbn);
    csv += std::to_string(i) + ",=\"" + isbn + "\",\"a, \"\"b\"\"" + std::string(static_cast<size_t>(i % 5), '=') + "\"\n";
  }
  Import(csv, "CHUNK");
  CatalogStore store;
  store.OpenEntryFile(*fs_, "CHUNK");
  ASSERT_EQ(store.EntryCount(), static_cast<double>(isbns.size()));
  for (size_t k = 0; k < isbns.size(); ++k) {
    store.ReadEntry(static_cast<double>(k + 1));
    // ASSERT stops at the first wrong row. With this many rows, one slip at a chunk end could
    // otherwise print a failure for each row after it.
    ASSERT_EQ(TrimmedText(store.LineText(2)), isbns[k]) << k;
    ASSERT_EQ(TrimmedText(store.LineText(3)), "a, \"b\"" + std::string(k % 5, '=')) << k;
  }
}

TEST_F(ZebdbTest, TheHeaderGivesTheTitlesUnlessTheFileHasNone) {
  WriteText("IN.CSV", "Name,City\nAda,Rome\n");
  ImportOptions o;  // the defaults: the first row is the header
  zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("HEAD", dir_), o, [](const std::string&) {});
  EXPECT_EQ(Export("HEAD"), "entry,Name,City\r\n1,Ada,Rome\r\n");
  // The same file without a header: the former title row becomes entry 1, and the columns are
  // named by line number.
  o.header = false;
  zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("NOHEAD", dir_), o, [](const std::string&) {});
  EXPECT_EQ(Export("NOHEAD"), "entry,LINE1,LINE2\r\n1,Name,City\r\n2,Ada,Rome\r\n");
}

TEST_F(ZebdbTest, EveryExportFormatImportsBackToTheSameCatalog) {
  MakeCatalog("CAT", {{1, "NAME", 20}, {2, "PRICE", 10, kCodeValue}, {4, "CITY", 16}},
              {
                  {kStatusSaved, {{1, "Smith, \"Jo\""}, {2, "12.50"}, {4, "K\x94ln"}}, {"First line", "ends\xFF", "next"}},
                  {kStatusDeleted, {{1, "Gone\\here"}}, {}},
                  {kStatusSaved, {{1, "semi;colon"}, {4, "a|b;c"}}, {"", "", "third"}},
              });
  ExportOptions o;
  o.deleted = true;
  // The CSV of the original is the yardstick for all four copies. Whatever format a copy came
  // through, it is exported as CSV again and must give this text. The values contain backslashes,
  // semicolons and a bar, so they also test escaping and the finding of the separator.
  const std::string csv = Export("CAT", o);
  char name = 'A';
  for (ExportFormat f : {ExportFormat::kCsv, ExportFormat::kTsv, ExportFormat::kJson, ExportFormat::kJsonLines}) {
    o.format = f;
    const char* ext = f == ExportFormat::kCsv ? ".csv" : f == ExportFormat::kTsv ? ".tsv" : f == ExportFormat::kJson ? ".json" : ".jsonl";
    WriteText(std::string("OUT") + ext, Export("CAT", o));
    const std::string copy = std::string("COPY") + name++;
    // The options are the defaults, so the importer has to find out the format without being told.
    zebdb::ImportFile(Host(std::string("OUT") + ext), "OUT", zebdb::NewCatalogLocation(copy, dir_), ImportOptions{},
                      [](const std::string& w) { ADD_FAILURE() << w; });
    ExportOptions back;
    back.deleted = true;
    EXPECT_EQ(Export(copy, back), csv) << ext;
  }
}

TEST_F(ZebdbTest, MemosWrapAsTheEditorWrapsAndOnlyBeyondTwentyLinesAreCut) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += (i ? " " : "") + std::string("word") + std::to_string(i);
  std::string tooLong;
  // 3200 characters, far more than the 20 * 71 = 1420 a memo can hold, so the text of row 3 has to
  // be cut. The row number counts the header, so this is entry 2.
  for (int i = 0; i < 400; ++i) tooLong += "abcdefg ";
  const std::string full(71, 'f');
  const std::string csv = "A,memo\n1,\"" + words + "\"\n2,\"" + tooLong + "\"\n3,\"" + full + "\nnext\"\n4,\"\n\n\"\n";
  std::vector<std::string> warnings;
  Import(csv, "WRAP", true, &warnings);
  const ReadBack c = Read("WRAP");
  // Lines of at most 71 characters, broken at the last blank that fits.
  EXPECT_EQ(TrimmedText(c.memos[0][0]), "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10");
  EXPECT_EQ(TrimmedText(c.memos[0][1]).substr(0, 7), "word11 ");
  for (const std::string& l : c.memos[1]) EXPECT_LE(TrimmedText(l).size(), 71u);
  EXPECT_EQ(TrimmedText(c.memos[1][19]).empty(), false);
  // A full line that ends a paragraph gives its last word to a line that holds the mark.
  EXPECT_EQ(TrimmedText(c.memos[2][0]), full.substr(0, 71));
  EXPECT_EQ(TrimmedText(c.memos[2][1]), "\xFF");  // the word fills the line: the mark has a line of its own
  EXPECT_EQ(TrimmedText(c.memos[2][2]), "next");
  // The quoted field starts one character before the text, at its opening quote. Equal positions
  // prove that the mark on a line of its own did not add an empty paragraph to the export.
  EXPECT_EQ(Export("WRAP").find("\"" + full + "\nnext\""), Export("WRAP").find(full) - 1);
  // A memo of line ends only is no memo.
  EXPECT_EQ(c.memoRefs[3], 0);
  const std::string all = Joined(warnings);
  EXPECT_NE(all.find("column 2 (memo): memos longer than 20 lines of 71 characters were cut (row 3)"), std::string::npos)
      << all;
}

TEST_F(ZebdbTest, ColumnsWidthsIndexesAndValuesAreChosenByNameOrNumber) {
  const std::string csv = "Id,Title,Author,Pages\n1,Emma,\"Austen, Jane\",474\n2,Ulysses,\"Joyce, James\",730\n";
  ImportOptions o;
  o.columns = {"author", "2", "Pages"};
  o.indexColumns = {"Author"};
  o.valueColumns = {"4"};
  o.widths = {{"Title", 40}};
  WriteText("IN.CSV", csv);
  zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("PICK", dir_), o, [](const std::string&) {});
  const ReadBack c = Read("PICK");
  EXPECT_EQ(c.titles[1], "Author        ");
  EXPECT_EQ(c.titles[2], "Title         ");
  EXPECT_EQ(c.widths[2], 40);
  EXPECT_EQ(c.widths[1], 15);  // 12 and a quarter more
  EXPECT_EQ(c.widths[4], 0);
  EXPECT_EQ(c.codes[1], kCodeIndexed);
  EXPECT_EQ(c.codes[3], kCodeValue);
  ExpectFileSound("PICKXX01.NDX");
  // Options that name what the file lacks are bad arguments listing the columns.
  struct Case {
    // Each case sets one or two options and leaves the rest at their defaults. These mistakes lie
    // in the command and not in the file, so the status is the one for bad arguments, unlike the
    // refusals of bad CSV.
    ImportOptions options;
    std::string message;
  } cases[] = {
      {{.columns = {"Year"}}, "import: --columns Year: IN.CSV has no such column (1 Id, 2 Title, 3 Author, 4 Pages)"},
      {{.columns = {"5"}}, "import: --columns 5: IN.CSV has no such column"},
      {{.columns = {"Title", "2"}}, "import: --columns names column 2 (Title) twice"},
      {{.columns = {"Title"}, .indexColumns = {"Author"}}, "import: --index Author: column 3 (Author) is not one of the lines"},
      {{.widths = {{"Title", 65}}}, "import: --width Title=65: a width is 1 to 64"},
      {{.memoColumn = "Notes"}, "import: --memo Notes: IN.CSV has no such column"},
  };
  for (Case& k : cases) {
    try {
      zebdb::ImportFile(Host("IN.CSV"), "IN.CSV", zebdb::NewCatalogLocation("BAD", dir_), k.options,
                        [](const std::string&) {});
      ADD_FAILURE() << k.message;
    } catch (const ToolError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, k.message.size()), k.message);
      EXPECT_EQ(e.status(), zebdb::kExitBadArguments) << k.message;
    }
  }
}

TEST_F(ZebdbTest, DbaseFieldNamesComeFromTheWholeTitle) {
  // Upper case, as dBase keeps its field names.
  EXPECT_EQ(zebdb::DbfFieldNames({"MY RATING", "NUMBER OF PAGES", "NUMBER OF COPIES", "PART NO", "DESCRIPTION", "",
                                  "9 LIVES", "A-B.C", "number of pages"}),
            (std::vector<std::string>{"MY_RATING", "NUMBER_OF_", "NUMBER_OF2", "PART_NO", "DESCRIPTIO", "LINE6",
                                      "L9_LIVES", "A_B_C", "NUMBER_OF3"}));
}

TEST_F(ZebdbTest, ADbaseExportReadsBackWithItsNumbersUnpadded) {
  MakeCatalog("CAT", {{1, "MY RATING", 5}, {2, "NUMBER OF PAGES", 6}, {3, "NUMBER OF COPIES", 4}},
              {{kStatusSaved, {{1, "5"}, {2, "474"}, {3, "2"}}}, {kStatusDeleted, {{1, "1"}}}});
  const long n = zebdb::ExportDbf(*fs_, "CAT", "CAT", ExportOptions{}, *fs_, "OUT.DBF", "OUT.DBF",
                                  [](const std::string& w) { ADD_FAILURE() << w; });
  // The result is the number of records written. The deleted entry is left out under the default
  // options.
  EXPECT_EQ(n, 1);
  int h = 0;
  ASSERT_EQ(kit_->OpenDbf(h, "OUT.DBF"), 0);
  std::string name, type;
  int width = 0, decimals = 0;
  ASSERT_EQ(kit_->DbfFieldInfo(h, 2, name, type, width, decimals), 0);
  EXPECT_EQ(name, "NUMBER_OF_");
  EXPECT_EQ(width, 6);
  ASSERT_EQ(kit_->DbfFieldInfo(h, 3, name, type, width, decimals), 0);
  EXPECT_EQ(name, "NUMBER_OF2");
  ASSERT_EQ(kit_->CloseDbf(h), 0);

  // A dBase file with a numeric field, padded on the left as dBase pads it.
  ASSERT_EQ(kit_->CreateDbf(h, "NUM.DBF"), 0);
  int f1 = 0, f2 = 0;
  ASSERT_EQ(kit_->DbfDefineField(h, f1, "NAME", "C", 10, 0), 0);
  ASSERT_EQ(kit_->DbfDefineField(h, f2, "PRICE", "N", 9, 2), 0);
  ASSERT_EQ(kit_->DbfEndDefinition(h), 0);
  // One byte for the deletion flag, 10 for NAME and 9 for PRICE. The blank in the first byte means
  // the record is not deleted.
  std::string record(20, ' ');
  ASSERT_EQ(kit_->DbfPutField(h, f1, "", "  Lamp", record), 0);
  ASSERT_EQ(kit_->DbfPutField(h, f2, "", "1234.50", record), 0);
  ASSERT_EQ(kit_->DbfWriteRecord(h, 1, record), 0);
  // Writes the same data again as record 2 with the flag that marks it deleted, so the import has
  // one record to take and one to leave out with a warning.
  record[0] = '*';
  ASSERT_EQ(kit_->DbfWriteRecord(h, 2, record), 0);
  ASSERT_EQ(kit_->CloseDbfUpdatingHeader(h), 0);
  std::vector<std::string> warnings;
  zebdb::ImportFile(Host("NUM.DBF"), "NUM.DBF", zebdb::NewCatalogLocation("NUM", dir_), ImportOptions{},
                    [&](const std::string& w) { warnings.push_back(w); });
  const ReadBack c = Read("NUM");
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.titles[2], "PRICE         ");
  EXPECT_EQ(TrimmedText(c.lines[0].at(2)), "1234.50");  // the numeric field's padding is gone
  EXPECT_EQ(TrimmedText(c.lines[0].at(1)), "  Lamp");   // a character field keeps its leading blanks
  EXPECT_EQ(Joined(warnings), "NUM.DBF: 1 record marked deleted was left out\n");
}

}  // namespace
}  // namespace zeb
