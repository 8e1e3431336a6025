// The dBase destination: the file read back byte by byte as dBase III lays
// it out and through the kit, and the error box of a kit error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "platform/errors.h"
#include "search/output_fixture.h"
#include "shell/program.h"

namespace zeb::test {
namespace {

int U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

// Lines 1, 3 and 4 (line 2 has width 0): PART NO (8), DESCRIPTION (12),
// QTY (5, a value line).
void WriteParts(const TempDir& dir, const std::vector<std::vector<std::string>>& entries) {
  CatalogFixture c;
  c.widths = {8, 0, 12, 5};
  c.codes = {2, 2, 2, 4};
  for (const auto& lines : entries) c.entries.push_back(EntryFixture{2, lines});
  WriteBooks(dir, c);
  SetLineTitle(dir, 1, "PART NO");
  SetLineTitle(dir, 3, "DESCRIPTION");
  SetLineTitle(dir, 4, "QTY", 4);
  WriteStandardFormat(dir, 1, {{1, {8, 1, 1}}});
}

TEST(OutputDbase, OneCharacterFieldPerLineOneRecordPerEntry) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}, {"CD-2", "", "NUT \xE9", "3"}});
  const std::string datBefore = s.dir().Read("BOOKS.DAT");
  WithOutputProgram(s, {5}, [&](Program& prog) {
    EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
    OutputEntries(prog, {1, 2});
    EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
  });
  // The entry file is untouched; the report file is BOOKS.DBF.
  EXPECT_EQ(s.dir().Read("BOOKS.DAT"), datBefore);
  ASSERT_TRUE(s.dir().Exists("BOOKS.DBF"));
  const std::string dbf = s.dir().Read("BOOKS.DBF");

  // The dBase III header, byte by byte.
  ASSERT_GE(dbf.size(), 129u + 2 * 26);
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 0x03);
  EXPECT_EQ(U32(dbf, 4), 2u);                  // records
  EXPECT_EQ(U16(dbf, 8), 32 + 3 * 32 + 1);     // header length
  EXPECT_EQ(U16(dbf, 10), 1 + 8 + 12 + 5);     // record length
  struct Field {
    std::string name;
    int width;
  };
  const std::vector<Field> fields = {{"PART", 8}, {"DESCRIPTIO", 12}, {"QTY", 5}};
  for (size_t f = 0; f < fields.size(); ++f) {
    const size_t at = 32 + 32 * f;
    std::string name = dbf.substr(at, 11);
    name = name.substr(0, name.find('\0'));
    EXPECT_EQ(name, fields[f].name);
    EXPECT_EQ(dbf[at + 11], 'C');
    EXPECT_EQ(static_cast<uint8_t>(dbf[at + 16]), fields[f].width);
    EXPECT_EQ(static_cast<uint8_t>(dbf[at + 17]), 0);
  }
  EXPECT_EQ(static_cast<uint8_t>(dbf[128]), 0x0D);
  EXPECT_EQ(dbf.substr(129, 26), " AB-1    BOLT        12   ");
  EXPECT_EQ(dbf.substr(155, 26), " CD-2    NUT \xE9       3    ");
  EXPECT_EQ(static_cast<uint8_t>(dbf[29]), 0x01);  // CP437
  EXPECT_FALSE(s.dir().Exists("BOOKS.CPG"));

  // And through the kit.
  FileSystem fs(s.dir().path(), Environment{});
  DbaseKit kit(fs, [] { return DbfDate{}; });
  int h = 0;
  ASSERT_EQ(kit.DbfOpen(h, "BOOKS", 3, 0), 0);
  int format = 0, memo = 0, count = 0, fieldCount = 0, length = 0, date = 0;
  ASSERT_EQ(kit.DbfInfo(h, format, memo, count, fieldCount, length, date), 0);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(fieldCount, 3);
  std::string buffer, value;
  ASSERT_EQ(kit.DbfReadRecord(h, 2, buffer), 0);
  ASSERT_EQ(kit.DbfGetField(h, 0, "DESCRIPTIO", value, buffer), 0);
  EXPECT_EQ(value, "NUT \xE9       ");
  EXPECT_EQ(kit.DbfClose(h, 0), kKitOk);
}

// A CP437 file written where a .CPG names another code page (a UTF-8
// export's, left from before) takes that .CPG away, so readers do not decode
// the new file's CP437 bytes as UTF-8; a .CPG naming CP437, or nothing a
// reader knows, stays as it was.
TEST(OutputDbase, ACp437FileTakesAwayACpgNamingAnotherCodePage) {
  struct Case {
    std::string cpg;
    bool kept;
  } cases[] = {{"UTF-8", false}, {"1252", false}, {"437", true}, {"OEM 437", true}, {"not a code page", true}};
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteParts(s.dir(), {{"AB-1", "", "NUT \xE9", "3"}});
    s.dir().Write("BOOKS.CPG", c.cpg);
    WithOutputProgram(s, {5}, [&](Program& prog) {
      EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
      OutputEntries(prog, {1});
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
    });
    EXPECT_EQ(static_cast<uint8_t>(s.dir().Read("BOOKS.DBF")[29]), 0x01) << c.cpg;
    EXPECT_EQ(s.dir().Exists("BOOKS.CPG"), c.kept) << c.cpg;
    if (c.kept) EXPECT_EQ(s.dir().Read("BOOKS.CPG"), c.cpg);
  }
}

// A UTF-8 catalog's file: the UTF-8 bytes as stored, language byte 0, and
// a .CPG saying UTF-8 beside it.
TEST(OutputDbase, AUtf8CatalogsFileHasACpgSayingUtf8) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "S\xC3\xB8ren \xE6\x9D\x91", "12"}});
  std::string set = s.dir().Read("BOOKS.SET");
  if (set.size() < 39 * 16) set.resize(39 * 16, '\0');
  set.replace(38 * 16, 16, std::string("UTF-8") + std::string(9, ' ') + std::string("\x08\x00", 2));
  s.dir().Write("BOOKS.SET", set);
  WithOutputProgram(s, {5}, [&](Program& prog) {
    EXPECT_TRUE(prog.format.IsUtf8());
    EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
    OutputEntries(prog, {1});
    EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
  });
  const std::string dbf = s.dir().Read("BOOKS.DBF");
  ASSERT_GE(dbf.size(), 129u + 26);
  EXPECT_EQ(static_cast<uint8_t>(dbf[29]), 0x00);
  EXPECT_EQ(dbf.substr(129, 26), " AB-1    S\xC3\xB8ren \xE6\x9D\x91  12   ");
  ASSERT_TRUE(s.dir().Exists("BOOKS.CPG"));
  EXPECT_EQ(s.dir().Read("BOOKS.CPG"), "UTF-8");
}

// A run that finds nothing leaves the header and no records.
// The shipped sample catalogs go to the dBase destination whole: one record
// per entry, one character field per line, each field the entry's line.
TEST(OutputDbase, SampleCatalogsExportWhole) {
  const std::string samples = std::string(ZEB_SOURCE_DIR) + "/data/samples";
  struct Sample {
    const char* stem;
    int entries, lines;
  };
  for (const Sample& sample : {Sample{"MAILLIST", 12, 11}, Sample{"BOOKS", 200, 11}, Sample{"OFFICE", 12, 11}}) {
    SCOPED_TRACE(sample.stem);
    HeadlessSession s;
    for (const char* ext : {".DAT", ".SET", ".MEM"}) {
      std::ifstream in(samples + "/" + sample.stem + ext, std::ios::binary);
      ASSERT_TRUE(in) << ext;
      s.dir().Write(std::string(sample.stem) + ext,
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::vector<std::vector<std::string>> lines;  // per entry, as stored
    s.Run([&](Platform& p) {
      Modules m;
      InstallOutputModules(m);
      Program prog(p, std::move(m));
      prog.state.CatalogStem = sample.stem;
      prog.state.CatalogName = std::string(sample.stem) + ".DAT";
      prog.state.FormatFileName = std::string(sample.stem) + ".SET";
      prog.format.OpenFormatFile(prog.files(), sample.stem);
      prog.format.LoadLineRules();
      prog.store.OpenEntryFile(prog.files(), sample.stem);
      prog.format.LoadSettings();
      prog.state.Destination = Destination::kDbase;
      prog.state.Activity = Activity::kSearch;
      EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
      std::vector<int> all;
      for (int n = 1; n <= sample.entries; ++n) all.push_back(n);
      OutputEntries(prog, all);
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
      for (int n = 1; n <= sample.entries; ++n) {
        prog.store.ReadEntry(n);
        std::vector<std::string> texts;
        // One field per line that exists (BOOKS has no lines 11 to 20).
        for (int l = 1; l <= kLineCount; ++l)
          if (prog.store.LineWidth(l) > 0) texts.push_back(prog.store.LineText(l));
        lines.push_back(texts);
      }
    });
    const std::string dbf = std::string(sample.stem) + ".DBF";
    ASSERT_TRUE(s.dir().Exists(dbf));
    FileSystem fs(s.dir().path(), Environment{});
    DbaseKit kit(fs, [] { return DbfDate{}; });
    int h = 0;
    ASSERT_EQ(kit.DbfOpen(h, dbf, 3, 0), 0);
    int format = 0, memo = 0, count = 0, fieldCount = 0, length = 0, date = 0;
    ASSERT_EQ(kit.DbfInfo(h, format, memo, count, fieldCount, length, date), 0);
    EXPECT_EQ(format, 3);
    EXPECT_EQ(count, sample.entries);
    ASSERT_EQ(fieldCount, sample.lines);
    std::vector<std::string> names;
    for (int f = 1; f <= fieldCount; ++f) {
      std::string name, type;
      int width = 0, decimals = 0;
      ASSERT_EQ(kit.DbfFieldInfo(h, f, name, type, width, decimals), 0);
      EXPECT_EQ(type, "C") << name;
      EXPECT_FALSE(name.empty()) << f;
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name << " twice";
      names.push_back(name);
    }
    std::string buffer, value;
    for (int n = 1; n <= count; ++n) {
      ASSERT_EQ(kit.DbfReadRecord(h, n, buffer), 0) << n;
      for (int f = 1; f <= fieldCount; ++f) {
        ASSERT_EQ(kit.DbfGetField(h, f, "", value, buffer), 0) << n;
        EXPECT_EQ(value, lines[static_cast<size_t>(n - 1)][static_cast<size_t>(f - 1)]) << n << " field " << f;
      }
    }
    EXPECT_EQ(kit.DbfClose(h, 0), kKitOk);
  }
}

TEST(OutputDbase, EmptyRunKeepsTheHeader) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
  WithOutputProgram(s, {5}, [&](Program& prog) {
    EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
    EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
  });
  const std::string dbf = s.dir().Read("BOOKS.DBF");
  ASSERT_GE(dbf.size(), 129u);
  EXPECT_EQ(U32(dbf, 4), 0u);
}

std::vector<std::string> FieldNames(const std::string& dbf) {
  std::vector<std::string> names;
  for (size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\x0D'; at += 32) {
    std::string name = dbf.substr(at, 11);
    names.push_back(name.substr(0, name.find('\0')));
  }
  return names;
}

// Titles whose field names would be the same: the first keeps its name,
// later ones end in the lowest free digit suffix within 10 characters, and
// the export runs through.
TEST(OutputDbase, SameFieldNamesAreMadeDistinct) {
  struct Case {
    std::string title1, title3, title4;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"LAST NAME", "LAST CONTACT", "QTY", {"LAST", "LAST1", "QTY"}},
      {"PART NO", "PART X", "PART Y", {"PART", "PART1", "PART2"}},
      // The first word cut to 10 characters; the suffix replaces its end.
      {"DESCRIPTIONS", "DESCRIPTION X", "QTY", {"DESCRIPTIO", "DESCRIPTI1", "QTY"}},
      // A suffixed name never takes another line's own name.
      {"PART", "PART", "PART1", {"PART", "PART2", "PART1"}},
      // Without regard to case, as dBase compares them.
      {"Part no", "PART NO", "QTY", {"PART", "PART1", "QTY"}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
    SetLineTitle(s.dir(), 1, c.title1);
    SetLineTitle(s.dir(), 3, c.title3);
    SetLineTitle(s.dir(), 4, c.title4, 4);
    WithOutputProgram(s, {5}, [&](Program& prog) {
      EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
      OutputEntries(prog, {1});
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
    });
    ASSERT_TRUE(s.dir().Exists("BOOKS.DBF")) << c.title1;
    const std::string dbf = s.dir().Read("BOOKS.DBF");
    EXPECT_EQ(FieldNames(dbf), c.names) << c.title1;
    EXPECT_EQ(U32(dbf, 4), 1u) << c.title1;
  }
}

// Titles that give no valid field names: the error box, then the run is
// abandoned (Make Entries, restart at stage D) and no dBase file is left.
TEST(OutputDbase, KitErrorsShowTheErrorBox) {
  struct Case {
    std::string title1, title3;
    std::string row10, row11;
  };
  const std::vector<Case> cases = {
      {"1ST PART", "DESCRIPTION", "dBase problem #: 106", "1ST PART       is not a valid dBase field name."},
      {"PART NO", "PART-NO", "dBase problem #: 106", "PART-NO        is not a valid dBase field name."},
      {" PART", "DESCRIPTION", "dBase problem #: 106", " PART          is not a valid dBase field name."},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
    SetLineTitle(s.dir(), 1, c.title1);
    SetLineTitle(s.dir(), 3, c.title3);
    s.Check([&] {
      EXPECT_EQ(s.Text(9, 10, 27), "Error in using dBase file 1");
      EXPECT_EQ(s.Text(10, 10, static_cast<int>(c.row10.size())), c.row10);
      EXPECT_EQ(s.Text(11, 10, static_cast<int>(c.row11.size())), c.row11);
      EXPECT_EQ(s.Text(12, 10, 16), "Push any key... ");
    });
    s.Press(keys::Enter);
    int stage = 0;
    Activity activity = Activity::kMainScreen;
    WithOutputProgram(s, {5}, [&](Program& prog) {
      stage = CreateDbaseFile(prog).RestartStage();
      activity = prog.state.Activity;
      // A later close of the abandoned run has nothing to do.
      EXPECT_EQ(CloseDbaseFile(prog), CommandOutcome::GoOn()) << c.title1;
    });
    EXPECT_EQ(stage, kStageD) << c.title1;
    EXPECT_EQ(activity, Activity::kMakeEntries) << c.title1;
    EXPECT_TRUE(s.backend().scriptDone()) << c.title1;
    EXPECT_FALSE(s.dir().Exists("BOOKS.DBF")) << c.title1;
  }
}

// A full disk (the file is the host's full device) is not a dBase problem:
// the failure goes to the error trap as a full disk, and no partial file is
// left.
TEST(OutputDbase, AFullDiskIsReportedAsAFullDisk) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
  ASSERT_EQ(::symlink("/dev/full", (s.dir().path() + "/BOOKS.DBF").c_str()), 0);
  int error = 0;
  WithOutputProgram(s, {5}, [&](Program& prog) {
    try {
      CommandOutcome done = CreateDbaseFile(prog);
      if (!done.Restarts()) {
        OutputEntries(prog, {1});
        done = EndOfRunStep(prog);
      }
      if (done.Restarts()) ADD_FAILURE() << "the dBase error box was shown";
    } catch (const RuntimeFailure& f) {
      error = f.error();
    }
  });
  EXPECT_EQ(error, kErrDiskFull);
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_FALSE(s.dir().Exists("BOOKS.DBF"));
}

// Appending with no file open (the run did not create one) is a kit error.
TEST(OutputDbase, AppendWithoutAFileIsAnError) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
  s.Check([&] { EXPECT_EQ(s.Text(10, 10, 20), "dBase problem #: 104"); });
  s.Press(keys::Enter);
  int stage = 0;
  WithOutputProgram(s, {5}, [&](Program& prog) {
    (void)LoadEntry(prog, 1);
    stage = AppendDbaseRecord(prog).RestartStage();
  });
  EXPECT_EQ(stage, kStageD);
}

// A dBase file the program did not write (another program's, or the one
// the catalog was imported from) is replaced only when the user says so;
// one it wrote itself since it started is replaced without asking.
TEST(OutputDbase, AnotherProgramsFileIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* answer;
    bool replaced;
  } cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"x", false}};
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}});
    s.dir().Write("BOOKS.DBF", "not ours");
    s.Check([&] { EXPECT_EQ(s.Text(10, 10, 35), "BOOKS.DBF exists. Replace it (Y/N)?") << c.answer; });
    s.Type(c.answer);
    int stage = 0;
    WithOutputProgram(s, {5}, [&](Program& prog) {
      CommandOutcome done = CreateDbaseFile(prog);
      if (!done.Restarts()) {
        OutputEntries(prog, {1});
        done = EndOfRunStep(prog);
      }
      stage = done.RestartStage();
    });
    EXPECT_TRUE(s.backend().scriptDone()) << c.answer;
    EXPECT_EQ(stage, c.replaced ? 0 : int(kStageD)) << c.answer;
    EXPECT_EQ(s.dir().Read("BOOKS.DBF") == "not ours", !c.replaced) << c.answer;
  }
}

TEST(OutputDbase, AFileWrittenInThisRunIsReplacedWithoutAsking) {
  HeadlessSession s;
  WriteParts(s.dir(), {{"AB-1", "", "BOLT", "12"}, {"CD-2", "", "NUT", "3"}});
  WithOutputProgram(s, {5}, [&](Program& prog) {
    for (const std::vector<int>& entries : {std::vector<int>{1, 2}, std::vector<int>{2}}) {
      EXPECT_EQ(CreateDbaseFile(prog), CommandOutcome::GoOn());
      OutputEntries(prog, entries);
      EXPECT_EQ(EndOfRunStep(prog), CommandOutcome::GoOn());
    }
  });
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_EQ(U32(s.dir().Read("BOOKS.DBF"), 4), 1u);  // the second run's one record
}

}  // namespace
}  // namespace zeb::test
