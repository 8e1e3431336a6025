// The dBase import (FL mode 1).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "dbase/dbase_kit.h"
#include "dbase/dbf_file.h"
#include "files/files.h"
#include "files/transfer_fixture.h"
#include "platform/files.h"
#include "shell/shell_fixture.h"
#include "store/catalog_store.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

const std::vector<test::DbfFieldSpec> kCustFields = {
    {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AMOUNT", 'N', 8, 2}, {"NOTES", 'C', 70, 0}, {"JOINED", 'D', 8, 0}};

std::string LongNote() {
  std::string s;
  for (int i = 0; i < 70; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(DbaseImport, HandBuiltFileBecomesACatalogWithFieldNamesAsTitles) {
  HeadlessSession s;
  s.dir().Write("CUST.DBF", test::BuildDbf(kCustFields, {{"ADAMS", "BOSTON", "12.50", LongNote(), "20240117"},
                                                         {"BAKER", "DENVER", "3", "", "20231201"},
                                                         {"CLARK", "", "-7.25", "x", ""}}));
  s.Check([&] {
    EXPECT_EQ(s.Text(2, 5, 20), "1 dBase files found.");
    EXPECT_EQ(s.Text(1, 27, 50), " dBASE FILE IMPORT UTILITY - dBase File Selection ");
    EXPECT_EQ(s.Text(5, 5, 45), "Select the file to import (push ESC to exit).");
    EXPECT_EQ(s.Text(9, 30, 16), "\xBA CUST          ");
  });
  s.Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(1, 2, 27), "Importing From - C:CUST.DBF");
    EXPECT_EQ(s.Text(1, 46, 17), "Creating - C:CUST");
    // Source side: the current row (line 1) in inverse, guides on lines 1 and 4.
    EXPECT_EQ(s.Text(3, 1, 24), "A  NAME             20  ");
    EXPECT_EQ(s.Attr(3, 1), 0x70);
    EXPECT_EQ(s.Text(3, 25, 17), std::string(17, '-'));
    EXPECT_EQ(s.Text(6, 1, 24), "D  NOTES            70  ");
    EXPECT_EQ(s.Text(6, 25, 17), std::string(17, '-'));
    EXPECT_EQ(s.Text(4, 25, 3), "   ");
    // Target side: the titles and widths read back from the new catalog.
    EXPECT_EQ(s.Text(3, 45, 24), "A  NAME             20  ");
    EXPECT_EQ(s.Attr(3, 48), 0x07);
    // NOTES is cut to 64: on red, with the marker.
    EXPECT_EQ(s.Text(6, 45, 25), "D  NOTES            64  \x11");
    EXPECT_EQ(s.Attr(6, 48), 0x47);
    // Lines after the last field: blank titles, width 0.
    EXPECT_EQ(s.Text(8, 1, 24), "F                   0   ");
    EXPECT_EQ(s.Text(8, 45, 24), "F                    0  ");
    EXPECT_EQ(s.Text(25, 30, 20), " F6 - START COPYING ");
    EXPECT_EQ(s.Text(25, 59, 12), " ESC - EXIT ");
    EXPECT_NE(s.Text(24, 55, 26).find("0 entries"), std::string::npos);
    // The catalog exists, empty, before anything is copied.
    EXPECT_EQ(test::ReadDat(s.dir(), "CUST.DAT").count(), 0);
  });
  // Letters do not change the map in an import.
  s.Type("C").Press(keys::F(6));
  test::RunFl(s, kModeDbaseImport);

  const test::DatView dat = test::ReadDat(s.dir(), "CUST.DAT");
  EXPECT_EQ(dat.count(), 3);
  const int widths[] = {20, 15, 8, 64, 8};
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(dat.width(i), i <= 5 ? widths[i - 1] : 0) << i;
  EXPECT_EQ(dat.recordLength(), 17 + 20 + 15 + 8 + 64 + 8);
  EXPECT_EQ(dat.record(1).substr(0, 4), test::Real4Bytes(2));
  EXPECT_EQ(dat.line(1, 1), "ADAMS               ");
  EXPECT_EQ(dat.line(1, 3), "   12.50");  // numbers as the file holds them
  EXPECT_EQ(dat.line(1, 4), LongNote().substr(0, 64));
  EXPECT_EQ(dat.line(1, 5), "20240117");
  EXPECT_EQ(dat.line(3, 1), "CLARK               ");
  EXPECT_EQ(dat.line(3, 2), std::string(15, ' '));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(dat.status(n), 2);
    EXPECT_EQ(dat.real(n, 22), 0);
    EXPECT_EQ(dat.real(n, 24), 0);
  }
  EXPECT_EQ(test::SetTitle(s.dir(), "CUST.SET", 1), "NAME          ");
  EXPECT_EQ(test::SetTitle(s.dir(), "CUST.SET", 4), "NOTES         ");
  EXPECT_EQ(test::SetTitle(s.dir(), "CUST.SET", 6), std::string(14, ' '));
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(test::SetCode(s.dir(), "CUST.SET", r), 2) << r;

  // The shell opens it as it stands.
  CatalogStore store;
  store.OpenEntryFile(s.platform().files(), "CUST");
  EXPECT_EQ(store.EntryCount(), 3);
  store.ReadEntry(2);
  EXPECT_EQ(store.LineText(2), "DENVER         ");
  EXPECT_EQ(store.RunEndCheck().repaired, 0);
}

TEST(DbaseImport, FileWrittenByTheKitInASubdirectory) {
  HeadlessSession s;
  s.dir().MakeDir("DATA");
  {
    DbaseKit kit(s.platform().files(), [] { return DbfDate{2024, 2, 3}; });
    int h = 0, f = 0;
    ASSERT_EQ(kit.DbfOpen(h, "C:\\DATA\\PARTS", 3, 2), 0);
    ASSERT_EQ(kit.DbfDefineField(h, f, "PART", "C", 6, 0), 0);
    ASSERT_EQ(kit.DbfDefineField(h, f, "QTY", "N", 5, 0), 0);
    ASSERT_EQ(kit.DbfEndDefinition(h), 0);
    std::string buf(12, ' ');
    for (int i = 1; i <= 30; ++i) {
      ASSERT_EQ(kit.DbfPutField(h, 1, "", "P" + std::to_string(i), buf), 0);
      ASSERT_EQ(kit.DbfPutField(h, 2, "", std::to_string(i * 10), buf), 0);
      ASSERT_EQ(kit.DbfWriteRecord(h, i, buf), 0);
    }
    ASSERT_EQ(kit.DbfClose(h, 1), 0);
  }
  // No dBase file in the current directory: the name is typed.
  s.Check([&] { EXPECT_EQ(s.Text(8, 5, 23), "No catalog files found."); });
  s.Check([&] { EXPECT_EQ(s.Text(20, 5, 50), "Enter new drive, path and filename (ESC to exit): "); });
  s.Wait(1).Type("C:\\DATA\\PARTS").Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(1, 46, 24), "Creating - C:\\DATA\\PARTS"); });
  s.Click(25, 35);  // the F6 label
  test::RunFl(s, kModeDbaseImport);

  const test::DatView dat = test::ReadDat(s.dir(), "DATA/PARTS.DAT");
  EXPECT_EQ(dat.count(), 30);
  EXPECT_EQ(dat.recordLength(), 54);  // 17 + 11, at least 54
  EXPECT_EQ(dat.line(30, 1), "P30   ");
  EXPECT_EQ(dat.line(30, 2), "  300");
  EXPECT_EQ(test::SetTitle(s.dir(), "DATA/PARTS.SET", 2), "QTY           ");
}

TEST(DbaseImport, TakenNamesGoOnToDbaseAThenDbaseB) {
  HeadlessSession s;
  s.dir().Write("CUST.DBF", test::BuildDbf({{"NAME", 'C', 4, 0}, {"A", 'C', 3, 0}, {"B", 'C', 3, 0}}, {{"X"}}));
  test::WriteCatalogFiles(s.dir(), "CUST", {10}, {"OLD"}, {2}, {{"keep"}});
  test::WriteCatalogFiles(s.dir(), "DBASE-A", {10}, {"OLD"}, {2}, {{"keep too"}});
  s.Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(3, 10, 45), "Trying to use C:CUST as the new catalog name.");
    EXPECT_EQ(s.Text(5, 10, 41), "A catalog using this name already exists.");
    EXPECT_EQ(s.Text(9, 10, 47), "catalog and copy from DBASE to the new catalog.");
    EXPECT_EQ(s.Text(11, 10, 29), "Push any key (ESC to exit)...");
  });
  s.Press(keys::Enter);
  s.Check([&] { EXPECT_EQ(s.Text(3, 10, 46), "Trying to use DBASE-A as the new catalog name."); });
  s.Click(12, 12);  // the left button as a key
  s.Check([&] { EXPECT_EQ(s.Text(1, 46, 18), "Creating - DBASE-B"); });
  // Esc on the transfer screen leaves the new catalog empty.
  s.Press(keys::Esc);
  test::RunFl(s, kModeDbaseImport);

  const test::DatView dat = test::ReadDat(s.dir(), "DBASE-B.DAT");
  EXPECT_EQ(dat.count(), 0);
  EXPECT_EQ(dat.recordLength(), 54);  // widths add up to 10
  EXPECT_EQ(dat.width(3), 3);
  EXPECT_EQ(dat.width(4), 0);
  EXPECT_EQ(dat.bytes.size(), 54u);
  EXPECT_EQ(test::SetTitle(s.dir(), "DBASE-B.SET", 1), "NAME          ");
  // The catalogs that were there are untouched.
  EXPECT_EQ(test::ReadDat(s.dir(), "CUST.DAT").line(1, 1), "keep      ");
  EXPECT_EQ(test::ReadDat(s.dir(), "DBASE-A.DAT").count(), 1);
}

TEST(DbaseImport, EscOnTheTakenNameEndsWithNothingWritten) {
  HeadlessSession s;
  s.dir().Write("CUST.DBF", test::BuildDbf({{"NAME", 'C', 4, 0}}, {{"X"}}));
  test::WriteCatalogFiles(s.dir(), "CUST", {10}, {"OLD"}, {2}, {});
  s.Press(keys::Enter).Click(5, 5, 2);
  test::RunFl(s, kModeDbaseImport);
  EXPECT_FALSE(s.dir().Exists("DBASE-A.DAT"));
  EXPECT_FALSE(s.dir().Exists("DBASE-A.SET"));
}

TEST(DbaseImport, MoreThanTwentyOneFieldsImportsTheFirstTwentyOne) {
  HeadlessSession s;
  std::vector<test::DbfFieldSpec> fields;
  std::vector<std::string> values;
  for (int i = 1; i <= 23; ++i) {
    fields.push_back({"F" + std::string(1, static_cast<char>('A' + i - 1)), 'C', 3, 0});
    values.push_back(std::to_string(i));
  }
  s.dir().Write("WIDE.DBF", test::BuildDbf(fields, {values, values}));
  s.Press(keys::Enter).Press(keys::F(6));
  test::RunFl(s, kModeDbaseImport);
  const test::DatView dat = test::ReadDat(s.dir(), "WIDE.DAT");
  EXPECT_EQ(dat.count(), 2);
  EXPECT_EQ(dat.recordLength(), 17 + 63);
  EXPECT_EQ(dat.line(2, 21), "21 ");
  EXPECT_EQ(test::SetTitle(s.dir(), "WIDE.SET", 21), "FU            ");
}

TEST(DbaseImport, QuittingLeavesTheCountAtZeroAndNoStrayEntries) {
  HeadlessSession s;
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= 500; ++i) records.push_back({"R" + std::to_string(i)});
  s.dir().Write("MANY.DBF", test::BuildDbf({{"NAME", 'C', 10, 0}}, records));
  // F6; the first Esc is answered N (copying goes on), the second Y.
  s.Press(keys::Enter).Press(keys::F(6)).Press(keys::Esc).Type("N").Type("x").Press(keys::Esc).Type("y");
  test::RunFl(s, kModeDbaseImport);
  const test::DatView dat = test::ReadDat(s.dir(), "MANY.DAT");
  EXPECT_EQ(dat.count(), 0);
  EXPECT_NE(s.Text(25, 1, 27), std::string(27, ' '));
  // The records written before the answer never become entries.
  CatalogStore store;
  store.OpenEntryFile(s.platform().files(), "MANY");
  EXPECT_EQ(store.RunEndCheck().repaired, 0);
  EXPECT_EQ(store.EntryCount(), 0);
  EXPECT_EQ(dat.status(1), 0);
}

// A file that ends inside its records: the whole records there are
// imported, and the import says how many of the claimed ones it read.
TEST(DbaseImport, FileShorterThanItsHeaderClaimsImportsWhatIsThere) {
  HeadlessSession s;
  std::string dbf = test::BuildDbf({{"NAME", 'C', 6, 0}}, {{"ONE"}, {"TWO"}, {"THREE"}, {"FOUR"}, {"FIVE"}});
  dbf.resize(dbf.size() - 1 - 7 - 3);  // the end byte, record 5 and part of record 4
  s.dir().Write("CUT.DBF", dbf);
  s.Press(keys::Enter).Press(keys::F(6));
  s.Check([&] { EXPECT_EQ(s.Text(23, 5, 65), "The dBase file ends early: 3 of 5 records read.  Push any key... "); });
  s.Press(keys::Enter);
  test::RunFl(s, kModeDbaseImport);
  EXPECT_TRUE(s.backend().scriptDone());
  const test::DatView dat = test::ReadDat(s.dir(), "CUT.DAT");
  EXPECT_EQ(dat.count(), 3);
  EXPECT_EQ(dat.line(3, 1), "THREE ");
}

TEST(DbaseImport, DamagedFileIsReportedAndNoCatalogMade) {
  HeadlessSession s;
  s.dir().Write("BAD.DBF", std::string("\x03garbage that is no dBase header", 32));
  s.Press(keys::Enter);
  s.Check([&] { EXPECT_NE(s.Text(23, 5, 40).find("The dBase file can't be read"), std::string::npos); });
  s.Press(keys::Enter);
  test::RunFl(s, kModeDbaseImport);
  EXPECT_FALSE(s.dir().Exists("BAD.DAT"));
}

// The names of the files in a directory, as the host spells them.
std::set<std::string> HostNames(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory)) names.insert(e.path().filename().string());
  return names;
}

// The new catalog is named as a catalog may be: in upper case and without
// the digits 1 to 9; a name of digits only becomes DBASE.
TEST(DbaseImport, TheNewCatalogNameFollowsTheCatalogNameRules) {
  struct Case {
    const char* file;
    const char* typed;  // "" picks the file from the list
    const char* target;
  } cases[] = {
      {"BIG50K.DBF", "", "BIG0K"},
      {"NEWONE.DBF", "newone", "NEWONE"},
      {"123.DBF", "", "DBASE"},
      {"2024.DBF", "", "0"},  // "0" is allowed
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    s.dir().Write(c.file, test::BuildDbf({{"NAME", 'C', 4, 0}}, {{"X"}, {"Y"}}));
    if (*c.typed) s.Press(keys::Esc).Wait(1).Type(c.typed);
    s.Press(keys::Enter);
    s.Check([&] {
      const std::string shown = std::string("Creating - ") + (*c.typed ? "" : "C:") + c.target;
      EXPECT_EQ(s.Text(1, 46, static_cast<int>(shown.size())), shown) << c.file;
    });
    s.Press(keys::F(6));
    test::RunFl(s, kModeDbaseImport);
    const std::set<std::string> names = HostNames(s.dir().path());
    const std::string target = c.target;
    EXPECT_EQ(names.count(target + ".DAT"), 1u) << c.file;
    EXPECT_EQ(names.count(target + ".SET"), 1u) << c.file;
    EXPECT_EQ(names.size(), 4u) << c.file << ": " << ::testing::PrintToString(names);  // and QUILSTON.SET
    EXPECT_EQ(test::ReadDat(s.dir(), target + ".DAT").count(), 2) << c.file;
    EXPECT_EQ(CheckCatalogName(target, true, ".MCR").result, NameCheck::kValid) << c.file;
  }
}

TEST(DbaseImport, TypedNamesThatAreNotFilesAreNeverLookedUp) {
  struct Case {
    const char* typed;
  } cases[] = {{"*"}, {"C?ST"}, {"..\\CUST"}, {"A B"}};
  for (const Case& c : cases) {
    HeadlessSession s;
    s.dir().Write("CUST.DBF", test::BuildDbf({{"NAME", 'C', 4, 0}}, {{"X"}}));
    s.Press(keys::Esc);
    s.Wait(1).Type(c.typed).Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(23, 5, 47), "Can't find the selected file.  Push any key... ") << c.typed; });
    s.Press(keys::Enter).Press(keys::Esc).Wait(1).Press(keys::Esc);
    test::RunFl(s, kModeDbaseImport);
    EXPECT_FALSE(s.dir().Exists("CUST.DAT")) << c.typed;
  }
}

// Text in another code page is decoded by the header's language byte and
// folded to CP437; a file that does not say is read as UTF-8 when it is
// valid UTF-8, else taken as CP437 bytes. Files this kit writes say 0x01.
TEST(DbaseImport, TextIsDecodedByTheLanguageByte) {
  struct Case {
    int language;
    std::string stored;    // the field bytes as the other program wrote them
    std::string imported;  // the CP437 line in the new catalog
  } cases[] = {
      {0x01, "Bj\x94rk \xA2", "Bj\x94rk \xA2"},
      {0x02, "\xB5lvaro \x94", "Alvaro \x94"},           // CP850: Á folds to A, ö stays
      {0x03, "Sigur R\xF3s \x80", "Sigur R\xA2s EUR"},   // Windows-1252
      {0x57, "Sigur R\xF3s \x80", "Sigur R\xA2s EUR"},
      {0x64, "Dvo\xFD\xA0k", "Dvor\xA0k"},                // CP852: ř folds to r
      {0x65, "\xE0\xE1 5\xF8", " 5\xF8"},                 // CP866: Cyrillic has no CP437 form; never αß
      {0xC8, "\xA3\xF3" "d\x9F", "L\xA2" "dz"},           // Windows-1250: Łódź
      {0x00, "Sigur R\xC3\xB3s", "Sigur R\xA2s"},          // not said: valid UTF-8
      {0x00, "Bj\x94rk", "Bj\x94rk"},                      // not said: not UTF-8, CP437
      {0x7F, "caf\xC3\xA9", "caf\x82"},                    // unknown byte: as not said
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    std::string file = test::BuildDbf({{"NAME", 'C', 16, 0}}, {{c.stored}});
    file[kDbfLanguage] = static_cast<char>(c.language);
    s.dir().Write("CUST.DBF", file);
    s.Press(keys::Enter).Press(keys::F(6));
    test::RunFl(s, kModeDbaseImport);
    std::string expected = c.imported;
    expected.resize(16, ' ');
    EXPECT_EQ(test::ReadDat(s.dir(), "CUST.DAT").line(1, 1), expected) << "language byte " << c.language;
  }
}

TEST(DbaseImport, ACpgFileBesideTheFileNamesItsCodePage) {
  struct Case {
    const char* cpg;       // the .CPG file's text, or nullptr for none
    int language;
    std::string stored;
    std::string imported;  // line 1 of the new catalog, 16 bytes
    bool utf8Catalog;
  } cases[] = {
      {"1252", 0x01, "Sigur R\xF3s \x80", "Sigur R\xA2s EUR", false},      // the .CPG wins over the byte
      {"ANSI 1250\r\n", 0x00, "\xA3\xF3" "d\x9F", "L\xA2" "dz", false},
      {"UTF-8", 0x00, "caf\xC3\xA9", "caf\x82", false},                      // CP437 holds every letter: CP437
      {"UTF-8", 0x00, "Dvo\xC5\x99\xC3\xA1k \xE6\x9D\x91", "Dvo\xC5\x99\xC3\xA1k \xE6\x9D\x91", true},
      {"utf8\n", 0x01, "S\xC3\xB8ren \xC5\x81", "S\xC3\xB8ren \xC5\x81", true},
      {nullptr, 0x00, "Dvo\xC5\x99\xC3\xA1k", "Dvor\xA0k", false},            // without a .CPG: folded as before
      {"NOSUCHSET", 0x01, "Bj\x94rk", "Bj\x94rk", false},                    // a name iconv does not know: the byte
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    std::string file = test::BuildDbf({{"NAME", 'C', 16, 0}}, {{c.stored}});
    file[kDbfLanguage] = static_cast<char>(c.language);
    s.dir().Write("CUST.DBF", file);
    if (c.cpg) s.dir().Write("CUST.CPG", c.cpg);
    s.Press(keys::Enter).Press(keys::F(6));
    test::RunFl(s, kModeDbaseImport);
    std::string expected = c.imported;
    expected.resize(16, ' ');
    const std::string shown = c.cpg ? c.cpg : "(none)";
    EXPECT_EQ(test::ReadDat(s.dir(), "CUST.DAT").line(1, 1), expected) << shown;
    const std::string set = s.dir().Read("CUST.SET");
    const std::string record39 = set.size() >= 39 * 16 ? set.substr(38 * 16, 16) : std::string();
    const std::string utf8Record = std::string("UTF-8") + std::string(9, ' ') + std::string("\x08\x00", 2);
    if (c.utf8Catalog) EXPECT_EQ(record39, utf8Record) << shown;
    else EXPECT_NE(record39, utf8Record) << shown;
  }
}

}  // namespace
}  // namespace zeb
