// Backup and recovery: BU.BAT as written, and what the batch file runs.
#include <gtest/gtest.h>

#include "report/report.h"
#include "report/report_fixture.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

struct Floppies {
  test::TempDir a, b;
  Environment Env(bool withB = true) const {
    Environment env;
    env.Set("ZEB_DRIVE_A", a.path());
    if (withB) env.Set("ZEB_DRIVE_B", b.path());
    return env;
  }
};

void WriteCatalog(HeadlessSession& s) {
  test::WriteSettings(s.dir(), {"", test::NameRecord("CATALOG", 2)});
  test::WriteCatalog(s.dir(), "CATALOG", {10}, {"NAME"}, {2});
}

bool RunBackup(HeadlessSession& s) {
  return s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    MouseReset(p);
    test::DefineFunctionKeys(p);
    test::OpenCatalog(prog, "CATALOG");
    LoadReportFormat(prog);
    BackupAndRecovery(prog);
  });
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST(Backup, BatchLines) {
  EXPECT_EQ(BackupBatchLines('B', "CATALOG.SET", "CATALOG.MEM", "CATALOG.DAT"),
            (std::vector<std::string>{"DEL B:*.LZH", "LHA A B:GOBACKUP CATALOG.SET", "LHA A B:GOBACKUP CATALOG.MEM",
                                      "LHA A B:GOBACKUP CATALOG.DAT", "EXIT"}));
  EXPECT_EQ(BackupBatchLines('a', "C:\\LISTS\\BOOKS.SET", "C:\\LISTS\\BOOKS.MEM", "C:\\LISTS\\BOOKS.DAT")[2],
            "LHA A a:GOBACKUP C:\\LISTS\\BOOKS.MEM");
  EXPECT_EQ(RecoveryBatchLines('B'), (std::vector<std::string>{"LHA E B:GOBACKUP ", "EXIT"}));
}

TEST(Backup, ToDriveBWritesTheBatchFileAndRunsTheArchiver) {
  Floppies f;
  f.b.Write("GOBACKUP.LZH", "old");
  f.b.Write("OTHER.LZH", "old");
  f.b.Write("KEEP.TXT", "keep");
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(7, 10, 58), "This function provides a simple catalog backup system that");
    EXPECT_EQ(s.Text(13, 10, 39), "meg of catalog files.  Push any key... ");
  });
  s.Press(keys::Char(' ')).Check([&] {
    EXPECT_EQ(s.Text(7, 20, 35), "CATALOG BACKUP AND RECOVERY UTILITY");
    EXPECT_EQ(s.Text(10, 10, 52), "Push the letter that specifies what you want to do: ");
    EXPECT_EQ(s.Text(12, 13, 45), "E - Exit       B - Backup        R - Recover ");
  });
  s.Press(keys::Esc);  // any other key: the menu again
  s.Press(keys::Char('b')).Press(keys::Esc).Check([&] {  // Esc is ignored at the drive prompt
    EXPECT_EQ(s.Text(10, 10, 53), "Push the letter for the drive to backup to." + std::string(10, ' '));
    EXPECT_EQ(s.Text(12, 13, 48), "A - floppy drive A        B - floppy drive B    ");
  });
  s.Press(keys::Char('x'));  // ignored too
  s.Press(keys::Char('B'));
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"DEL B:*.LZH", "LHA A B:GOBACKUP CATALOG.SET",
                                          "LHA A B:GOBACKUP CATALOG.MEM", "LHA A B:GOBACKUP CATALOG.DAT", "EXIT"}));
  EXPECT_FALSE(f.b.Exists("GOBACKUP.LZH"));
  EXPECT_FALSE(f.b.Exists("OTHER.LZH"));  // every archive, not only GOBACKUP
  EXPECT_TRUE(f.b.Exists("KEEP.TXT"));
  const std::string archive = s.platform().files().HostPath("B:GOBACKUP");
  EXPECT_EQ(archive, f.b.path() + "/GOBACKUP");
  const std::vector<std::vector<std::string>> runs = {
      {"LHA", "A", archive, "CATALOG.SET"},
      {"LHA", "A", archive, "CATALOG.MEM"},
      {"LHA", "A", archive, "CATALOG.DAT"},
  };
  EXPECT_EQ(s.runner().runs, runs);
}

TEST(Backup, LowerCaseDriveStaysLowerCase) {
  Floppies f;
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  s.Press(keys::Char(' ')).Press(keys::Char('B')).Press(keys::Char('a'));
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"DEL a:*.LZH", "LHA A a:GOBACKUP CATALOG.SET",
                                          "LHA A a:GOBACKUP CATALOG.MEM", "LHA A a:GOBACKUP CATALOG.DAT", "EXIT"}));
  ASSERT_EQ(s.runner().runs.size(), 3u);
  EXPECT_EQ(s.runner().runs[0][2], f.a.path() + "/GOBACKUP");
}

TEST(Recovery, FromDriveBByMouse) {
  Floppies f;
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  s.Check([] {}).Click(5, 5);          // the introduction: any click
  s.Check([] {}).Click(12, 50);        // x = 392: Recover
  s.Check([] {}).Click(12, 60);        // x = 472: ignored
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 10, 56), "Push the letter for the drive to recover from." + std::string(10, ' '));
  });
  s.Check([] {}).Click(12, 40);  // x = 312: drive B
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"LHA E B:GOBACKUP ", "EXIT"}));
  const std::vector<std::vector<std::string>> runs = {{"LHA", "E", f.b.path() + "/GOBACKUP"}};
  EXPECT_EQ(s.runner().runs, runs);
}

TEST(Backup, LeavingWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(HeadlessSession&)> script;
  } cases[] = {
      {"E", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Press(keys::Char('e')); }},
      {"click on E - Exit", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Check([] {}).Click(12, 15); }},
      {"right button at the menu", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Check([] {}).Click(3, 3, 2); }},
      {"right button at the drive prompt",
       [](HeadlessSession& s) { s.Press(keys::Char(' ')).Press(keys::Char('b')).Check([] {}).Click(3, 3, 2); }},
  };
  for (const Case& c : cases) {
    Floppies f;
    HeadlessSession s(f.Env());
    WriteCatalog(s);
    c.script(s);
    EXPECT_TRUE(RunBackup(s)) << c.name;
    EXPECT_FALSE(s.dir().Exists("BU.BAT")) << c.name;
    EXPECT_TRUE(s.runner().runs.empty()) << c.name;
  }
}

TEST(Backup, FailuresAreShownAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    bool mapB;
    int status;
    std::string message;  // empty: no message
  } cases[] = {
      {"archiver not found", true, -1, "The archiver program LHA could not be started."},
      {"archiver error", true, 2, "The archiver program LHA ended with error 2."},
      {"drive not ready", false, 0, "Drive B: is not ready."},
      {"success", true, 0, ""},
  };
  for (const Case& c : cases) {
    Floppies f;
    HeadlessSession s(f.Env(c.mapB));
    WriteCatalog(s);
    s.runner().status = c.status;
    s.Press(keys::Char(' ')).Press(keys::Char('b')).Press(keys::Char('B'));
    if (!c.message.empty()) {
      s.Check([&] {
        EXPECT_EQ(s.Text(9, 10, static_cast<int>(c.message.size())), c.message) << c.name;
        EXPECT_EQ(s.Text(10, 10, 40), "The backup may be missing or incomplete.") << c.name;
        EXPECT_EQ(s.Text(12, 10, 17), " Push any key... ") << c.name;
      });
      s.Press(keys::Enter);
    }
    EXPECT_TRUE(RunBackup(s)) << c.name;
    EXPECT_TRUE(s.dir().Exists("BU.BAT")) << c.name;
  }
}

}  // namespace
}  // namespace zeb
